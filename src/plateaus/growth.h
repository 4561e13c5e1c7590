#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ground/platform.h"
#include "ground/search.h"
#include "ground/wide_integers.h"
#include "step_model/estimates.h"
#include "step_model/polynomial.h"

// T's growth from an origin a0 of the walk (plateaus/walk.h),
//   W(d) = T(a0 + d) - T(a0) = d dT0 + 3d(d - 1) 2^2F   (in units 2^-2F),
// and where it first passes a bound Z: guessed in doubles (Guess), checked
// exactly in integers (Growth, first_past). A guess only proposes; the walk
// takes no end that first_past does not accept.

// A value as a double, roughly: for the guesses alone. A u64 that the walk
// guesses from lies below 2^63 (Growth<u64>, below), where the signed
// conversion (one instruction) is exact to a rounding; wider integers take
// ground/wide_integers.h's approximate.
inline double approximately(u64 value) {
    return static_cast<double>(static_cast<std::int64_t>(value));
}
template <class N>
double approximately(const N& value) {
    return approximate(value);
}

// ---- The guess, in doubles --------------------------------------------------------
//
// The first d with W(d) > Z lies just past the root of W(d) = Z, that is of
// 3d^2 + b d = Z 2^-2F with b = dT0 2^-2F - 3 (at least 10: a >= 2).
// step_model/estimates.h's inverse_growth solves it: by its series where that
// serves (up to series_limit: a few multiplications and additions), else by
// the root itself. A guess only proposes; the check below accepts it or
// searches.
class Guess {
public:
    Guess() = default;  // none yet: set with its origin
    Guess(double dT0, int F)
        : scale_(std::ldexp(1.0, -2 * F)),
          b_(dT0 * scale_ - 3),
          r_scale_(scale_ / b_),
          three_r_(3 / b_),
          series_limit_(inverse_growth_series_limit(1 / b_)) {}

    // The series' argument for Z, w = Z 2^-2F / b, and whether it serves there.
    double w(double Z) const { return Z * r_scale_; }
    bool serves(double w) const { return w <= series_limit_; }
    // The first d with W(d) > Z from the series at w: the root rounded down,
    // plus 1. w is at least 0 and serves, so the root lies below the series'
    // limit, under 2^51 for every b the walk meets (b below 6 * 2^64, where
    // the limit's cube-root term is b (2^-40 / 135)^(1/3)): the conversion to
    // int64 takes it exactly.
    // Should the argument above ever fail, the guess is 0, which every
    // caller takes for none (a d past Z is at least 1), never an undefined
    // conversion: checked in every build, a branch that is never taken.
    u64 by_series(double w) const {
        const double root = inverse_growth_series(w, three_r_);
        if (!(root >= 0 && root < 0x1p51)) {
            return 0;
        }
        return static_cast<u64>(static_cast<std::int64_t>(root)) + 1;
    }
    // The same from the root itself, for any Z (at least 0), roughly.
    double by_root(double Z) const { return inverse_growth(b_, 1 / b_, Z * scale_) + 1; }

private:
    double scale_ = 0;    // 2^-2F
    double b_ = 0;        // dT0 2^-2F - 3
    double r_scale_ = 0;  // 2^-2F / b
    double three_r_ = 0;  // 3 / b
    double series_limit_ = 0;
};

// A guess as a d in [lo, hi].
inline u64 clamped(double guess, u64 lo, u64 hi) {
    if (!(guess > static_cast<double>(lo))) {  // NaN too
        return lo;
    }
    if (guess >= static_cast<double>(hi)) {
        return hi;
    }
    return std::clamp(static_cast<u64>(guess), lo, hi);
}

// ---- The exact check, in integers -------------------------------------------------
//
// W(d) = d dT0 + 3d(d - 1) 2^2F exactly, in the walk's integers Int, for
// every d up to d_max, below which no value wraps: the bound is found, and
// checked, where W is computed.
template <class Int>
class Growth {
public:
    // In the bits of N itself (Int is N here, U128 or U192), which hold T at
    // every argument up to the one past the walk's last (the caller's bound
    // on B and K): W(d) < T(a0 + d) for every d up to count, so d_max is
    // count, and the guess where W nears 2^62 that the 64-bit growth starts
    // its search from goes unused.
    Growth() = default;  // none yet: set with its origin
    Growth(const Int& dT0, int F, u64 count, double) : dT0_(dT0), second_(Int(6) << (2 * F)), F_(F), d_max_(count) {}

    u64 d_max() const { return d_max_; }
    Int W(u64 d) const { return growth_over(dT0_, d, F_); }
    // W(d + 1) - W(d): T's growth from the d-th argument after a0 to the next.
    Int per_term(u64 d) const { return dT0_ + second_ * d; }

private:
    Int dT0_{};
    Int second_{};  // 6 * 2^2F: T's second difference
    int F_ = 0;
    u64 d_max_ = 0;
};

// In 64 bits: d_max is the last d up to count with W(d) < 2^62
// (growth_bits_64), found once for
// each origin with 128-bit products from a guess. Below it both parts of W(d),
// d dT0 and d (d - 1) A with A = 3 * 2^2F, lie below 2^62, so that each is a
// 64-bit multiplication and their sum does not wrap; and every Z the walk
// forms, below W(d) + 2^K, lies below 2^63, as a signed conversion to double
// takes it. The caller keeps every growth of a term below 2^62 (so W(1) = dT0
// does: d_max >= 1), which also bounds 2^2F (dT0 >= 13 * 2^2F for a >= 2).
inline constexpr int growth_bits_64 = 62;

template <>
class Growth<u64> {
public:
    Growth() = default;  // none yet: set with its origin
    Growth(u64 dT0, int F, u64 count, double guess) : dT0_(dT0), A_(u64{3} << (2 * F)) {
        SUMA_CHECK(2 * F <= 58 && dT0 < (u64{1} << growth_bits_64) && count >= 1);
        d_max_ = first_true_from(1, count + 1, clamped(guess, 1, count), [&](u64 d) { return !below_2_62(d); }) - 1;
        SUMA_CHECK(d_max_ >= 1);
    }

    u64 d_max() const { return d_max_; }
    u64 W(u64 d) const {
        SUMA_CHECK(d <= d_max_);
        return d * dT0_ + d * ((d - 1) * A_);
    }
    // W(d + 1) - W(d), itself a growth of a term: below 2^62.
    u64 per_term(u64 d) const { return dT0_ + 2 * A_ * d; }

private:
    bool below_2_62(u64 d) const {
        const U128 linear = multiply(d, dT0_), dd = multiply(d, d - 1);
        if (linear.high() != 0 || dd.high() != 0) {
            return false;
        }
        const U128 quadratic = multiply(dd.low(), A_);
        return quadratic.high() == 0 && ((linear.low() | quadratic.low()) >> growth_bits_64) == 0 &&
               ((linear.low() + quadratic.low()) >> growth_bits_64) == 0;
    }

    u64 dT0_ = 0;
    u64 A_ = 0;
    u64 d_max_ = 0;
};

// Whether D is the first d with W(d) > Z, given W_D = W(D): W(D) > Z >= W(D - 1).
template <class Int>
bool first_past(const Growth<Int>& growth, const Int& Z, u64 D, const Int& W_D) {
    return Z < W_D && !(Z < W_D - growth.per_term(D - 1));
}

// The first d past Z from the series' guess alone: true, with D and W(D),
// where the series serves at Z, its guess lies in (after, up_to] and checks
// exactly at once (first_past); false else, for the caller's slower ways.
// The walk's one quick guess and check, inline in each of its loops; up_to
// is at most d_max.
template <class Int>
[[gnu::always_inline]] inline bool quick_first_past(const Guess& guess, const Growth<Int>& growth, const Int& Z,
                                                    u64 after, u64 up_to, u64& D, Int& W_D) {
    const double w = guess.w(approximately(Z));
    if (!guess.serves(w)) {
        return false;
    }
    D = guess.by_series(w);
    if (!(D > after && D <= up_to)) {
        return false;
    }
    W_D = growth.W(D);
    return first_past(growth, Z, D, W_D);
}
