// T's growth from an origin, as the walk guesses and checks it, against T
// itself in 256-bit integers: W(d) exact up to d_max and d_max where the
// 64-bit values end, first_past true at the first d past a bound alone, and
// the guesses next to it.

#include "plateaus/growth.h"

#include <gtest/gtest.h>

#include <random>

#include "support/big_integers.h"

namespace {

struct Origin {
    const char* what;
    u64 a0;
    Fraction u;
    u64 count;  // terms from a0 that the walk may take
};

// Whole and fractional origins, from where the walk starts to where 64 bits
// end after a few or many terms.
const Origin origins[] = {
    {"whole, 1e9", 1'000'000'000, {}, u64{1} << 40},      {"whole, 3e9, few terms", 3'000'000'000, {}, 1000},
    {"whole, 2^40", u64{1} << 40, {}, u64{1} << 40},      {"half, 1e8", 100'000'000, {1, 1}, u64{1} << 40},
    {"12 bits, 1e5", 100'000, {0x123, 12}, u64{1} << 40}, {"a quarter, 2^45", u64{1} << 45, {1, 2}, u64{1} << 40},
};

// Origins whose growth 64 bits cannot hold: the walk's wider integers, 128
// bits for B below 2^62 (step_model/widths.h).
const Origin wide_origins[] = {
    {"26 bits, 123456789.123", 123'456'789, {0x1f7ced9, 26}, u64{1} << 35},  // B below 2^62
    {"whole, near 2^62", (u64{1} << 62) - (u64{1} << 41), {}, u64{1} << 40},
};

// W(d) from T itself.
Big exact_W(const Origin& o, u64 d) {
    return exact_term_big(o.a0 + d, o.u.ph, o.u.F) - exact_term_big(o.a0, o.u.ph, o.u.F);
}

U128 wide_dT0_of(const Origin& o) {
    return growth_per_term<U128>(Polynomial(o.u).B(o.a0), o.u.F);
}

u64 dT0_of(const Origin& o) {
    const U128 dT0 = wide_dT0_of(o);
    EXPECT_TRUE(dT0 < U128(u64{1} << 62) && 2 * o.u.F <= 58) << o.what << ": not a 64-bit origin";
    return low_word(dT0);
}

Big big(const U128& x) {
    return Big::z(x.low()) + Big::z(x.high()).shifted_left(64);
}

// The first d in [lo, hi] with W(d) > Z, by bisection on the exact W.
u64 exact_first_past(const Origin& o, const Big& Z, u64 lo, u64 hi) {
    while (lo < hi) {
        const u64 mid = lo + (hi - lo) / 2;
        if (Z < exact_W(o, mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// In 64 bits, W is exact for every d up to d_max, which is the last d up to
// count with W(d) below 2^62, whatever guess the search starts from.
TEST(Growth, SixtyFourBitsExactUpToWhereTheyEnd) {
    const Big limit = Big::pow2(62);
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.what);
        const u64 dT0 = dT0_of(o);
        const Guess guess(static_cast<double>(dT0), o.u.F);
        for (const double start : {guess.by_root(0x1p62), 1.0, 1e30}) {
            const Growth<u64> growth(dT0, o.u.F, o.count, start);
            const u64 d_max = growth.d_max();
            ASSERT_GE(d_max, 1u);
            EXPECT_TRUE(exact_W(o, d_max) < limit);
            if (d_max < o.count) {
                EXPECT_TRUE(limit <= exact_W(o, d_max + 1)) << d_max;
            }
            for (const u64 d : {u64{1}, u64{2}, d_max / 3, d_max - 1, d_max}) {
                if (d >= 1) {
                    EXPECT_TRUE(Big::z(growth.W(d)) == exact_W(o, d)) << d;
                    EXPECT_TRUE(Big::z(growth.per_term(d)) == exact_W(o, d + 1) - exact_W(o, d)) << d;
                }
            }
        }
    }
}

// In the wider integers W holds for every d the walk takes.
TEST(Growth, WideExact) {
    for (const Origin& o : wide_origins) {
        SCOPED_TRACE(o.what);
        const U128 dT0 = wide_dT0_of(o);
        const Growth<U128> growth(dT0, o.u.F, o.count, 0);
        for (const u64 d : {u64{1}, u64{2}, u64{12345}, o.count / 3, o.count}) {
            EXPECT_TRUE(big(growth.W(d)) == exact_W(o, d)) << d;
            EXPECT_TRUE(big(growth.per_term(d)) == exact_W(o, d + 1) - exact_W(o, d)) << d;
        }
    }
}

// first_past accepts the first d past Z and no other; the guess, by the
// series where it serves and by the root elsewhere, lands within a term of
// it, and the series' on it nearly always.
TEST(Growth, FirstPastAndTheGuessAtRandomBounds) {
    std::mt19937_64 random(31);
    int by_series = 0, exact_by_series = 0;
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.what);
        const u64 dT0 = dT0_of(o);
        const Guess guess(static_cast<double>(dT0), o.u.F);
        const Growth<u64> growth(dT0, o.u.F, o.count, guess.by_root(0x1p62));
        const u64 d_max = growth.d_max();
        for (int i = 0; i < 300; ++i) {
            // A bound below W(d_max), at every scale from one term on.
            const u64 top = growth.W(d_max) - 1;
            const u64 Z = i % 2 == 0 ? random() % top : top >> (random() % 60);
            const u64 D = exact_first_past(o, Big::z(Z), 1, d_max);
            ASSERT_TRUE(first_past(growth, Z, D, growth.W(D))) << Z;
            if (D > 1) {
                EXPECT_FALSE(first_past(growth, Z, D - 1, growth.W(D - 1))) << Z;
            }
            if (D < d_max) {
                EXPECT_FALSE(first_past(growth, Z, D + 1, growth.W(D + 1))) << Z;
            }
            const double w = guess.w(approximately(Z));
            const double guessed = guess.serves(w) ? static_cast<double>(guess.by_series(w)) : guess.by_root(Z);
            by_series += guess.serves(w);
            exact_by_series += guess.serves(w) && guessed == static_cast<double>(D);
            EXPECT_LE(std::abs(guessed - static_cast<double>(D)), 1.0 + 1e-9 * static_cast<double>(D))
                << Z << (guess.serves(w) ? " by the series" : " by the root");
        }
    }
    // The series' guess is the first d past Z itself nearly always (1282 of
    // 1286 when this was written): the walk's quick round rests on that.
    EXPECT_GE(by_series, 300);
    EXPECT_GE(exact_by_series, by_series * 99 / 100);
}

}  // namespace
