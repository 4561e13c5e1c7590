#pragma once

#include <cstdint>
#include <vector>

#include "jadra/jadra.h"
#include "ulamek.h"

// The route of a series: which stretches of its terms go to which of the
// three ways of summing them, and what each weighs in the progress reports.
//
//   kroki       the plain extended steps, one by one (krok.h);
//   bloki       blocks of 2^16 terms mapped by the kernels on all cores
//               (bloki.h);
//   plaskowyze  runs of terms with equal gains, taken at once (plaskowyz.h).
//
// A route only ever costs time, never a bit: every way guards its own bits
// and takes the plain steps where its integers cannot carry a step. So the
// route is judged from estimates alone, in doubles, and does no arithmetic
// of the series.

enum class Sposob {
    kroki,
    bloki,
    plaskowyze,
};

struct Odcinek {
    Sposob sposob = Sposob::kroki;
    u64 a = 0;       // its first argument (plus the fraction)
    u64 n = 0;       // its terms, at least 1
    u64 waga = 1;    // progress units of one term, or, for the plateaus, of one plateau
    u64 budzet = 0;  // progress units of the whole stretch
};

struct Trasa {
    std::vector<Odcinek> odcinki;  // in order; together they take every term once
    u64 budzet = 0;                // progress units of all of them
};

// The route of the terms at a .. a + n - 1 (each plus the fraction u), added
// to the partial sum s, with the kernels jadra (nullptr: none pays here).
//
// In this order, each part possibly empty:
//   1. fractional arguments below 4096: plain steps (from a sum that may
//      still be 0, which the blocks cannot take apart);
//   2. the blocks, up to where the plateaus pay against them, and within the
//      blocks' own limit (ostatni_blokow);
//   3. plain steps, up to where the plateaus pay against those;
//   4. the plateaus, up to their own limit (ostatni_plaskowyzow);
//   5. plain steps for the rest.
// A term of the blocks weighs 1 in the progress; a plain step and a plateau
// as much as they cost in terms of the blocks (jadra.h).
Trasa trasa(double s, u64 a, u64 n, const Ulamek& u, const Jadra* jadra);

// How many of the terms at a .. a + n - 1 come before the plateaus pay
// against a way that takes `wyrazow` terms in the time the plateaus take
// for one level. Judged binade by binade of the sum (from the exact sums,
// which the rounded ones follow closely enough for this): within the binade
// of last place 2^k the levels number about the term's growth over it
// divided by 2^k, so the plateaus pay where 2^k >= wyrazow * (the term's mean
// growth over the binade): where a level spans at least wyrazow terms.
// That mean grows about 1.26 times a binade while 2^k doubles: once the
// plateaus pay they pay in every later binade, and where they start does not
// depend on where the series ends.
u64 przed_plaskowyzami(double s, u64 a, u64 n, double wyrazow, const Ulamek& u = {});

// Roughly how many plateaus the walk takes over the terms at a0 + od .. a0 +
// n - 1, the terms from a0 on added to the partial sum s: one for each level
// of the sum's binades that they pass, and one more for its ties where those
// span a term or more. Judged from the exact sums, for progress alone.
double plaskowyzow(double s, u64 a0, u64 od, u64 n, const Ulamek& u = {});

// For tests: with true, the blocks take every term they can, past where the
// plateaus would pay, so that tests reach them through dalej (dalej.h) far
// up. Not to be called while a series is being summed.
void wymus_bloki(bool tak);
