// The polynomial unit against the tests' own exact integers (big_integers.h): the
// exact terms at the edges of their widths, their growth, eps, the end of a
// plateau, and the bound of 2.25 last places between the x87 unit's terms and
// the exact ones, on terms drawn from every size.

#include "step_model/polynomial.h"
#include "step_model/estimates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/big_integers.h"

namespace {

Big as_big(U128 x) {
    return Big::z(x.high()).shifted_left(64) + Big::z(x.low());
}

Big as_big(U192 x) {
    return Big::z(x.high()).shifted_left(128) + as_big(x.low());
}

constexpr u64 two_to_62 = u64{1} << 62;

struct Argument {
    u64 a;
    Fraction u;
};

// Arguments at the edges: the least, where B passes 2^32, the last of 128
// bits (B just below 2^62) and the first past it, the last below 2^64; whole,
// half, 26 bits and 62 bits of fraction.
const Argument edge_cases[] = {
    {1, {}},
    {2, {}},
    {u64{1} << 32, {}},
    {two_to_62 - 1, {}},
    {two_to_62, {}},
    {u64{1} << 63, {}},
    {~u64{0}, {}},
    {1, {1, 1}},
    {(two_to_62 >> 1) - 1, {1, 1}},
    {(~u64{0}) >> 1, {1, 1}},
    {123'456'789, {0x1f7ced9, 26}},
    {(u64{1} << 36) - 1, {(u64{1} << 26) - 1, 26}},
    {1, {two_to_62 - 1, 62}},
    {3, {u64{1} << 61, 62}},
};

TEST(Polynomial, ExactTermsAtEdges) {
    for (const Argument& x : edge_cases) {
        const Polynomial polynomial(x.u);
        const Big expected_value = exact_term_big(x.a, x.u.ph, x.u.F);
        const std::string what = std::to_string(x.a) + ", F = " + std::to_string(x.u.F);
        EXPECT_EQ(as_big(polynomial.T<U192>(x.a)), expected_value) << what;
        if (polynomial.B(x.a) < two_to_62) {
            EXPECT_EQ(as_big(polynomial.T<U128>(x.a)), expected_value) << what;
        }
    }
}

TEST(Polynomial, GrowthIsDifferenceOfTerms) {
    int checked = 0;
    for (const Argument& x : edge_cases) {
        for (u64 d : {u64{0}, u64{1}, u64{2}, u64{63}, u64{1} << 16, u64{1} << 16 | 7}) {
            const u64 B0 = Polynomial(x.u).B(x.a);
            if (B0 >= two_to_62 || (d << x.u.F) >> x.u.F != d || (d << x.u.F) >= two_to_62 - B0) {
                continue;  // past the growth's range
            }
            EXPECT_EQ(as_big(exact_growth(B0, x.u.F, d)),
                      exact_term_big(x.a + d, x.u.ph, x.u.F) - exact_term_big(x.a, x.u.ph, x.u.F))
                << x.a << " + " << d << ", F = " << x.u.F;
            ++checked;
        }
    }
    EXPECT_GE(checked, 30);
}

TEST(Polynomial, EpsIsThreeLastPlacesRoundedUp) {
    struct Case {
        int place;
        u64 eps;
    };
    for (const Case& test_case :
         {Case{-5, 1}, Case{-2, 1}, Case{-1, 2}, Case{0, 3}, Case{1, 6}, Case{40, 3 * (u64{1} << 40)}}) {
        EXPECT_EQ(eps<U128>(test_case.place), U128(test_case.eps)) << test_case.place;
    }
    // Below 2^64 units, a term's last place is at most 2^1 (rounded up to 2^64).
    EXPECT_EQ(eps_below<U128>(64), U128(6));
    EXPECT_EQ(eps_below<U192>(125), U192(3) << 62);
    EXPECT_EQ(eps_below<U128>(10), U128(1));
}

// The x87 unit's term lies within 2.25 of its last places of the exact T,
// for terms drawn at every size, whole and fractional: what every eps rests
// on. And both are whole numbers of units 2^-2F.
TEST(Polynomial, X87TermWithinTwoAndQuarterLastPlaces) {
    std::mt19937_64 rng(9);
    int near_bound = 0;  // terms more than 1.5 last places off
    for (int i = 0; i < 300'000; ++i) {
        const int F = i % 3 == 0 ? 0 : static_cast<int>(rng() % 30);
        const int a_bits = 2 + static_cast<int>(rng() % static_cast<u64>(63 - F));
        const u64 a = std::max<u64>(2, rng() >> (64 - a_bits));
        const Fraction u{F == 0 ? 0 : rng() >> (64 - F), F};
        const long double x = static_cast<long double>(a) + std::ldexp(static_cast<long double>(u.ph), -F);
        const Big T = exact_term_big(a, u.ph, F), t = x87_term_big(x, F);
        // The x87 term's last place 2^place, in units 2^-2F (at least 1 here).
        int exponent = 0;
        std::frexp((x * x) * 3.0L - (x + x), &exponent);
        const int place = exponent - 64 + 2 * F;
        const Big difference = T < t ? t - T : T - t;
        // 4 |t - T| <= 9 * 2^place
        ASSERT_TRUE(difference * Big::z(4) <= Big::z(9).shifted_left(std::max(place, 0)))
            << a << " + " << u.ph << " * 2^-" << F;
        near_bound += place >= 0 && Big::z(3).shifted_left(place) < difference * Big::z(2);
    }
    // The bound is not loose: the x87 unit does come close to it.
    EXPECT_GT(near_bound, 0);
}

// What the walk follows T by, against the tests' own exact terms, whole near
// 2^33, 1e12 and 2^64 and fractional: from T and its growth at an argument,
// T's growth over any number of terms, exactly (growth_over); and the guess at
// where T passes a value (inverse_growth), within a term of it where a
// level's terms are many, and near it however far.
TEST(Polynomial, GrowthAndItsInverse) {
    const Argument cases[] = {
        {(u64{1} << 33) + 5, {}},      {1'000'000'000'000, {}},        {two_to_62 - 3, {}},
        {~u64{0} - 1'000'000, {}},     {123'456'789, {0x2345678, 26}}, {(u64{1} << 40) + 1, {1, 1}},
        {(u64{1} << 59) + 77, {3, 2}},
    };
    std::mt19937_64 rng(16);
    for (const Argument& x : cases) {
        const Polynomial polynomial(x.u);
        const Big Ta = exact_term_big(x.a, x.u.ph, x.u.F);
        const U192 dT = growth_per_term<U192>(polynomial.B(x.a), x.u.F);
        EXPECT_EQ(as_big(dT), exact_term_big(x.a + 1, x.u.ph, x.u.F) - Ta) << x.a;
        // The last argument with a * 2^F + ph below 2^64.
        const u64 last = (~u64{0} - x.u.ph) >> x.u.F;
        const double b = approximate(as_big(dT)) * std::ldexp(1.0, -2 * x.u.F) - 3;
        for (int i = 0; i < 75; ++i) {
            const u64 reach = i < 25 ? 100 : i < 50 ? 1'000'000 : std::min(u64{1} << 60, last - x.a);
            const u64 d = 1 + rng() % reach;
            const Big growth = exact_term_big(x.a + d, x.u.ph, x.u.F) - Ta;
            ASSERT_EQ(as_big(growth_over(dT, d, x.u.F)), growth) << x.a << " + " << d << ", F = " << x.u.F;
            // The root for T's growth over d terms lies at d; close by where
            // d is short against the argument.
            const double root = inverse_growth(b, 1 / b, approximate(growth) * std::ldexp(1.0, -2 * x.u.F));
            const double error = std::fabs(root - static_cast<double>(d));
            if (i < 50) {
                EXPECT_LT(error, 0.5) << x.a << " + " << d << ", F = " << x.u.F;
            } else {
                EXPECT_LT(error, 1e-9 * static_cast<double>(d) + 0.5) << x.a << " + " << d << ", F = " << x.u.F;
            }
        }
    }
}

}  // namespace
