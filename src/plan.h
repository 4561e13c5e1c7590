#pragma once

#include <cstdint>
#include <vector>

#include "wyrazy.h"

// Where the fast evaluation expects the partial sum to be: the terms cut into
// stretches, each of one form (wyrazy.h) and each either in one binade of the
// sum or around the place where the sum passes a binade's edge.
struct Przedzial {
    u64 a = 0;    // its first argument
    u64 n = 0;    // its terms
    int k = -1;   // the binade the sum is expected in; -1: it may cross an edge here
    Forma forma;  // of all its terms
};

// The stretches of the terms at a0 .. a0 + n - 1 (each plus the fraction u)
// added to the partial sum s, in order. The binades come from the exact sums (the closed form), which the
// rounded ones follow closely: within a margin that grows with the arguments
// the binade is left to be seen. Needs a0 >= 1 and a0 + n <= 2^63.
std::vector<Przedzial> planuj(double s, u64 a0, u64 n, const Ulamek& u = {});

// How many of the terms a0 .. a0 + n - 1 (each plus the fraction u), added to
// the partial sum s, to leave to the blocks before the plateaus (plaskowyz.h)
// take over: the plateaus pay from where the sum's last place, 2^k, spans the
// growth of at least `wyrazow` terms (2^k >= wyrazow * (6x - 2)), judged from
// the exact sums as above.
u64 przed_plaskowyzami(double s, u64 a0, u64 n, double wyrazow, const Ulamek& u = {});

// Roughly how many plateaus (plaskowyz.h) the walk takes over the terms at
// a0 + od .. a0 + n - 1, the terms from a0 on added to the partial sum s: one
// for each level of the sum's binades that they pass, and one more for its
// ties where those span a term or more. Judged from the exact sums.
double plaskowyzow(double s, u64 a0, u64 od, u64 n, const Ulamek& u = {});
