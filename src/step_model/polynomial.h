#pragma once

#include <algorithm>
#include <cmath>

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/wide_integers.h"
#include "step_model/widths.h"

// The polynomial of the series, T(x) = 3x^2 - 2x: exact at the arguments of
// one series, the bound on how far the x87 unit's rounded terms stray from
// it, and estimates in doubles. Every unit that follows T takes it from here;
// only the blocks' exact form computes its whole terms 3a^2 - 2a in 64 bits
// itself (step_model/terms.h, blocks/run.h).
//
// In units 2^-2F an argument a + ph * 2^-F is B = a * 2^F + ph, and its term
// the whole number T = B (3B - 2^(F+1)): 128 bits hold it for B below 2^62,
// 192 bits for every B below 2^64 (step_model/widths.h). The x87 unit's term
// t of an argument x >= 2, whose last place is 2^f, is a whole number of
// units too, and lies within 2.25 * 2^f of T: so within eps = 3 * 2^f, the
// margin that every way following T instead of the x87 unit's terms leaves
// around each threshold, taking the x87 unit's own term within it. The
// proof, rounding by rounding: docs/design.md, section 3.

// The last places of the x87 unit's term that bound how far it lies from T:
// 3 * 2^place units for a term whose last place is 2^place units, rounded up
// to a whole unit (so at least 1, where that last place is below a unit).
template <class N>
constexpr N eps(int place) {
    return place >= 0 ? 3 * pow2<N>(place) : N(place == -1 ? 2 : 1);
}

// eps for every term below a value of `bits` bits (in units): such a term,
// rounded up at most to the next power of two, has its last place at most
// 2^(bits - 63).
template <class N>
constexpr N eps_below(int bits) {
    return eps<N>(bits - 63);
}

// T's growth from B to the next argument, B + 2^F, in units 2^-2F:
// dT = (6B + 2^F) 2^F.
template <class N>
N growth_per_term(u64 B, int F) {
    return (N(multiply(B, 6)) + (N(1) << F)) << F;
}

// T's growth over d terms from an argument where it grows by dT to the next:
// d dT + 3d(d - 1) 2^2F, exactly (T is a quadratic, its second difference
// 6 * 2^2F), in N bits, which must hold it.
template <class N>
N growth_over(const N& dT, u64 d, int F) {
    return dT * d + (N(multiply(d, d - 1)) * 3 << (2 * F));
}

// T(B0 + d 2^F) - T(B0) in units 2^-2F, for B0 + d 2^F below 2^62, where 128
// bits hold T, and so its growth.
inline U128 exact_growth(u64 B0, int F, u64 d) {
    return growth_over(growth_per_term<U128>(B0, F), d, F);
}

// The polynomial at the arguments a + ph * 2^-F of one series. Its exact
// values take arguments whose B = a * 2^F + ph is below 2^64, as every
// argument of a series is (ground/fraction.h).
class Polynomial {
public:
    explicit Polynomial(const Fraction& u);

    // a * 2^F + ph, for arguments whose B is below 2^64.
    u64 B(u64 a) const {
        SUMA_CHECK(a <= (~u64{0} - u_.ph) >> u_.F);
        return (a << u_.F) + u_.ph;
    }

    // T at a in units 2^-2F, in N bits: U128 for B below 2^62 (T below
    // 3 * 2^124), U192 for any.
    template <class N>
    N T(u64 a) const {
        // The second factor is positive (the argument is at least 1) and
        // below 3 * 2^64; for B below 2^62 it fits 64 bits.
        const u64 B_a = B(a);
        SUMA_REQUIRE(N::bits >= 192 || B_a < (u64{1} << B_bits_128));
        const U128 factor = multiply(B_a, 3) - (U128(2) << u_.F);
        const N low_part = N(multiply(B_a, factor.low()));
        return factor.high() == 0 ? low_part : low_part + (N(multiply(B_a, factor.high())) << 64);
    }

    // The argument a, roughly.
    double x(u64 a) const { return static_cast<double>(a) + phi_; }

    // The arguments' fraction.
    const Fraction& fraction() const { return u_; }

private:
    Fraction u_;
    double phi_;  // ph * 2^-F, roughly
};

// Estimates in doubles, for what only chooses a way, weighs progress or makes
// a first guess (they decide no bit).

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
