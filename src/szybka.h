#pragma once

#include <cstdint>

#include "raport.h"
#include "wyrazy.h"

// The partial sum after the terms at a, a + 1, ..., a + n - 1 (each plus the
// fraction u, none by default) have been added one by one to the partial sum
// s, each step rounded as the series rounds it: bit for bit what
// petla(s, a + u, n) gives. Whole blocks of terms are summed in integer
// arithmetic on all cores (binada.h, wyrazy.h, wielomian.h, jadra.h) up to
// where plateaus of equal gains pay (plan.h), and the plateaus take the rest
// (plaskowyz.h); where the integers cannot carry the sum, and on a processor
// where no kernel pays off (wybor.h), the plain steps do. Reports progress to
// postep, in a measure of work that grows about evenly with the time taken.
double dalej(double s, std::uint64_t a, std::uint64_t n, const Postep& postep, const Ulamek& u = {});
