#pragma once

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/progress.h"

// Far up the series, plateau by plateau.
//
// Inside a binade of the partial sum a step depends on its term alone
// (step_model/binade.h), and its gain and tie change only where the term
// crosses a level. Far up, thousands to millions of consecutive terms lie
// between two levels and act alike: such a run, a plateau, is applied to m at
// once, however long it is. Where each ends follows from the exact T, which
// lies within eps of every extended term (step_model/polynomial.h); only a
// term whose T lies within eps of a level takes its extended term, which
// decides it exactly. The walk (plateaus/walk.h) does it within one binade;
// the step after which m would reach 2^53 is a plain step, and the sum is
// taken apart anew. A binade with many levels is walked in parts into maps
// on all cores first (its levels do not depend on the sum), the maps applied
// in order. Why that is exact: docs/design.md, section 6.

// The last argument the plateaus take: a * 2^F + ph below 2^64, where the
// exact terms fit 192 bits (0 where there is none). With F = 63 that would
// be the argument 1 + phi alone, and the walk starts at 2 (the bound on
// |t - T| of step_model/polynomial.h): none.
inline u64 last_plateau_argument(const Fraction& u) {
    return u.F > 62 ? 0 : last_below(u, 64);
}

// The partial sum after the terms at a .. a + n - 1 (each plus the fraction
// u) have been added to s one by one, bit for bit as plain_loop gives it. Fast
// wherever many terms lie between two levels of the sum's binade; correct
// anywhere (a >= 1, every argument up to last_plateau_argument(u)). Reports
// progress after each binade, and each part of one mapped on all cores: the
// levels passed so far, as step_model/estimates.h's approx_levels counts
// them, at most budget (at least 1 where there is progress to report), and
// (budget, budget) at the end.
double sum_by_plateaus(double s, u64 a, u64 n, const Fraction& u, const Progress& progress, u64 budget);

// The same, with no progress reported.
inline double sum_by_plateaus(double s, u64 a, u64 n, const Fraction& u) {
    return sum_by_plateaus(s, a, n, u, {}, 0);
}
