// The binary searches, against a plain scan, and the fraction's last argument
// below a power of two, against the definition written out in 128 bits.

#include "ground/search.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ground/fraction.h"
#include "ground/wide_integers.h"

namespace {

// The first d in [lo, hi) where holds(d), by looking at each: hi where none.
template <class Predicate>
u64 scan(u64 lo, u64 hi, Predicate holds) {
    for (u64 d = lo; d < hi; ++d) {
        if (holds(d)) {
            return d;
        }
    }
    return hi;
}

// Every edge of every short range, from every guess, inside it and outside,
// with the search's call count bounded as promised.
TEST(Search, FirstTrueMatchesScan) {
    for (u64 lo = 0; lo < 6; ++lo) {
        for (u64 hi = lo; hi < lo + 40; ++hi) {
            for (u64 edge = lo; edge <= hi + 1; ++edge) {
                int calls = 0;
                const auto holds = [&](u64 d) {
                    ++calls;
                    return d >= edge;
                };
                const u64 expected = scan(lo, hi, [&](u64 d) { return d >= edge; });
                calls = 0;
                EXPECT_EQ(first_true(lo, hi, holds), expected) << lo << " " << hi << " " << edge;
                EXPECT_LE(calls, 7);
                for (u64 guess = 0; guess <= hi + 2; ++guess) {
                    EXPECT_EQ(first_true_from(lo, hi, guess, holds), expected)
                        << lo << " " << hi << " " << edge << " from " << guess;
                }
            }
        }
    }
}

// Far ranges, the whole of 64 bits included: from a guess the search takes
// about twice the bits of its error, not of the range.
TEST(Search, FirstTrueFromFarRanges) {
    std::mt19937_64 rng(9);
    for (int i = 0; i < 2000; ++i) {
        const u64 edge = rng() >> (rng() % 64);
        const u64 error = rng() >> (rng() % 63 + 1) >> 20;
        const u64 guess = (rng() & 1) ? edge + error : edge - std::min(edge, error);
        int calls = 0;
        const auto holds = [&](u64 d) {
            ++calls;
            return d >= edge;
        };
        ASSERT_EQ(first_true(0, ~u64{0}, holds), edge);
        calls = 0;
        ASSERT_EQ(first_true_from(0, ~u64{0}, guess, holds), edge) << edge << " from " << guess;
        EXPECT_LE(calls, 2 * std::bit_width(error + 1) + 4) << edge << " from " << guess;
    }
}

// The last a with a * 2^F + ph below 2^b, as that inequality reads in 128
// bits: it holds there and fails at a + 1 (or a is 0 where even 1 fails).
TEST(Fraction, LastBelowIsLastArgument) {
    struct Case {
        Fraction u;
        int bits;
    };
    const Case cases[] = {
        {{}, 64},      {{}, 62},      {{}, 1},       {{1, 1}, 64}, {{1, 1}, 62}, {{3, 2}, 62}, {{0x5a5a5, 20}, 62},
        {{1, 61}, 62}, {{1, 62}, 62}, {{1, 62}, 64}, {{1, 63}, 64}};
    for (const Case& c : cases) {
        const u64 a = last_below(c.u, c.bits);
        const auto B = [&](u64 x) { return (U128(x) << c.u.F) + U128(c.u.ph); };
        const U128 limit = U128(1) << c.bits;
        if (a > 0) {
            EXPECT_LT(B(a), limit) << c.u.ph << " / 2^" << c.u.F << ", 2^" << c.bits;
        }
        if (a < ~u64{0}) {
            EXPECT_FALSE(B(a + 1) < limit && a + 1 >= 1) << c.u.ph << " / 2^" << c.u.F << ", 2^" << c.bits;
        }
    }
}

}  // namespace
