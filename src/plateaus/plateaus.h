#pragma once

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/progress.h"

// Far up the series, plateau by plateau.
//
// Inside a binade of the partial sum, m * 2^k, a step depends on its term t
// alone (step_model/binade.h): it gains floor((t + h + q) / 2^k), a tie counted up, and
// ties where (t + h + q) mod 2^k <= 2q. A step without a tie adds its gain to
// m; one with a tie adds it and clears bit 0 of m, so that every further tie
// of the same gain g adds g & ~1 to an even m. Both change only where t
// crosses a level (g + 1/2) * 2^k - q or + q. Far up, the terms grow slowly
// against 2^k: from about 1e10 on thousands, and from 1e12 on millions of
// consecutive terms lie between two levels and act alike. Such a run, a
// plateau, is applied to m at once: d steps of gain g add d * g; no matter
// how long it is, it costs a few exact evaluations of the polynomial.
//
// Where a plateau ends. The extended term t lies within eps of the exact
// T = 3x^2 - 2x (step_model/polynomial.h), and T grows strictly with x. So
// every argument whose T lies at least eps inside a plateau's bounds is in
// the plateau, whatever the extended roundings did (step_model/binade.h's
// classifier). The first argument past the bound less eps follows from T
// alone, exactly: T's growth over d terms is a quadratic in d, which the walk
// (plateaus/walk.h) follows from T and its growth at the start, guessing each
// end in doubles and checking it in integers. Only the arguments whose T lies
// within eps of a level, none or a few per level, take the extended term
// itself, which decides their step exactly. Nothing relies on the order of
// the extended terms (from about 2^63.8 on, where (x * x) * 3 rounds alike for
// x and x + 1, some of them stand still for a step).
//
// Where the sum leaves its binade: the step after which m would reach 2^53
// is a plain step, and the sum is taken apart anew.
//
// A binade with many levels is mapped in parts on all cores first (where
// there are two cores or more): its levels do not depend on the sum, and
// each part gives a map of m (step_model/binade.h), applied in order; only
// the last few of its terms, and the step out of it, wait for the sum.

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
// levels passed so far, as step_model/polynomial.h's approx_levels counts
// them, at most budget, and (budget, budget) at the end.
double sum_by_plateaus(double s, u64 a, u64 n, const Fraction& u, const Progress& progress = {}, u64 budget = 0);
