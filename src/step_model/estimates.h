#pragma once

#include <algorithm>
#include <cmath>

#include "ground/platform.h"

// The series estimated in doubles: T, its growth and its inverse, the sum of
// a stretch of terms, where a partial sum reaches a bound and which binades
// it passes. For what only chooses a way, weighs progress or makes a first
// guess: no estimate decides a bit (the exact values are
// step_model/polynomial.h's).

// T(x).
inline double approx_term(double x) {
    return 3 * x * x - 2 * x;
}

// (T(x + d) - T(x)) / d = 6x + 3d - 2: T's mean growth a term over the d
// terms from x (its growth at x + d/2; 6x - 2 at x itself, for d = 0).
inline double approx_mean_growth(double x, double d) {
    return 6 * x + 3 * d - 2;
}

// T(x + d) - T(x) = 6xd + 3d^2 - 2d: T's growth over d terms.
inline double approx_growth(double x, double d) {
    return approx_mean_growth(x, d) * d;
}

// The levels of the binade whose last place is 2^k that T passes over the d
// terms from x: its growth in units of 2^k. Where the plateaus pay, and how
// much work they have, comes from this alone.
inline double approx_levels(double x, double d, int k) {
    return approx_growth(x, d) / std::ldexp(1.0, k);
}

// The sum of the count terms at x, x + 1, ..., x + count - 1, written with
// n = count as n T(x) + (6x - 2) n(n - 1)/2 + 3 n(n - 1)(2n - 1)/6, all parts
// positive, so that nothing cancels even where the sum is small against T(x).
inline double approx_sum(double x, double count) {
    return count * approx_term(x) + (6 * x - 2) * (count * (count - 1) / 2) + count * (count - 1) * (2 * count - 1) / 2;
}

// The d >= 0 at which T has grown by W (W >= 0), T(x + d) - T(x) = W: the
// root of 3d^2 + b d = W, b = 6x - 2, given b and r = 1/b, to within
// series_terms of a term or series_share of itself, whichever is looser. The
// series w (1 - y + 2y^2), with its argument w = W r and y = 3 w r, where its
// error, about 5 y^3 w, is that small; else the root itself, in the form
// without cancellation (2W / (b + sqrt(b^2 + 12W))).
// The walk's guesses at the plateaus' ends, and every estimate of where T
// reaches a value, come from here; the walk's cheap guesses take the series
// alone, where inverse_growth_series_limit says it serves.
//
// The two bounds on the series' error: a 32nd of a term keeps a guess, the
// root rounded down plus 1, right or one off where the root lies that close
// to a whole number (the walk checks it and its neighbours); 2^-40 of itself
// keeps the doubles' own roundings (2^-53 a step) far below it.
inline constexpr double series_terms = 0x1p-5;
inline constexpr double series_share = 0x1p-40;
inline double inverse_growth_series(double w, double three_r) {
    const double y = three_r * w;
    return w * (1 - y + 2 * y * y);
}
// The same bound solved for w, for a caller that takes many guesses for one
// b: the series serves for every w = W r up to this (5 (3rw)^3 w below
// series_terms, or 5 (3rw)^3 below series_share; a hundredth inside, for the
// roundings of the solving).
inline double inverse_growth_series_limit(double r) {
    const double r3 = 27 * r * r * r;
    return 0.99 * std::max(std::pow(series_terms / (5 * r3), 0.25), std::cbrt(series_share / (5 * r3)));
}
inline double inverse_growth(double b, double r, double W) {
    const double w = W * r, y = 3 * r * w, series_error = 5 * y * y * y;
    return series_error * w < series_terms || series_error < series_share ? inverse_growth_series(w, 3 * r)
                                                                          : 2 * W / (b + std::sqrt(b * b + 12 * W));
}
inline double inverse_growth(double x, double W) {
    const double b = 6 * x - 2;
    return inverse_growth(b, 1 / b, W);
}

// Where a partial sum reaches a bound: the first d in [from, to) at which s
// plus the d terms at x .. x + d - 1, plus d * per_term, reaches bound; to
// where none does. The one estimate of where the sum passes a binade's edge,
// for the blocks' plan, the route and the plateaus.
u64 reaches(double s, double x, u64 from, u64 to, double bound, double per_term = 0);

// The binades the estimated partial sum passes through: s plus the terms at
// x, x + 1, ..., over the d in [from, to), from the binade k on (the binade k
// ends at 2^(53 + k)). For each binade in turn, visit(first, sure_end, end, k)
// with the stretch [first, end) of d that comes with the sum in it: up to
// sure_end the sum stays below the edge less share of it, from sure_end on it
// may cross (with share = 0, at end - 1 only), and from end on it has
// crossed. Stops where visit returns false. The one walk over the binades,
// for the blocks' plan and the route.
template <class Visit>
void for_each_binade(double s, double x, u64 from, u64 to, int k, double share, Visit visit) {
    for (; from < to; ++k) {
        const double edge = std::ldexp(1.0, 53 + k);
        const u64 sure = reaches(s, x, from, to, edge * (1 - share));
        const u64 end = reaches(s, x, sure, to, edge * (1 + share));
        // The sum before term d is s plus d terms: from term sure - 1 on, it may cross.
        const u64 sure_end = sure <= from ? from : sure == to ? to : sure - 1;
        if (end > from && !visit(from, sure_end, end, k)) {
            return;
        }
        from = std::max(from, end);
    }
}
