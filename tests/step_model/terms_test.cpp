// The terms as integers: the integer emulation of (a * a) * 3 - (a + a) against
// the x87 unit (and, natively, against MPFR), and the forms the kernels take
// against that emulation, most densely where the roundings change.

#include "step_model/terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "extended/steps.h"
#include "support/integer_term.h"
#include "support/reference_loop.h"
#ifdef SUMA_ORACLE
#include "support/oracle.h"
#endif

namespace {

long double as_x87(const IntegerTerm& term) {
    return std::ldexp(static_cast<long double>(term.m), term.f);
}

// From here the odd arguments' terms reach 2^65, where the subtraction keeps
// multiples of 4 and its ties round to an even number of quarters.
constexpr u64 odd_terms_to_even_quarters = 3'506'826'112;

// Arguments where something changes, each with a stretch around it.
std::vector<u64> edges() {
    std::vector<u64> result = {
        1,         last_whole_argument, last_exact_argument, last_exact_argument + 1, odd_terms_to_even_quarters,
        two_to_32, ~u64{0} - 100};
    for (int exponent = 2; exponent < 64; ++exponent) {
        result.push_back(u64{1} << exponent);  // a itself a power of two
    }
    // Where a's term passes a power of two: its scale changes (up to the
    // blocks' limit, 2^62, as far as next_form looks).
    for (u64 a = two_to_32; a != 0 && result.size() < 200; a = next_form(a, Fraction{})) {
        result.push_back(a);
    }
    return result;
}

// Arguments to check: around each edge, and spread over every size.
std::vector<u64> arguments() {
    std::vector<u64> result;
    for (u64 edge : edges()) {
        const u64 from = edge > 300 ? edge - 300 : 1;
        for (u64 a = from; a - from < 600 && a != 0; ++a) {  // up to 2^64 - 1 at most
            result.push_back(a);
        }
    }
    std::mt19937_64 rng(32);
    for (int i = 0; i < 400000; ++i) {
        const int significant_bits = 1 + static_cast<int>(rng() % 64);
        const u64 a = rng() >> (64 - significant_bits);
        result.push_back(a == 0 ? 1 : a);
    }
    return result;
}

TEST(Terms, IntegerEmulationMatchesX87Unit) {
    for (u64 a : arguments()) {
        const IntegerTerm term = integer_term(a);
        ASSERT_EQ(as_x87(term), reference_term(static_cast<long double>(a))) << "a = " << a;
        ASSERT_TRUE(term.f == 0 || term.m >> 63 == 1) << "a = " << a;
    }
}

#ifdef SUMA_ORACLE
TEST(Terms, IntegerEmulationMatchesMpfr) {
    const std::vector<u64> list = arguments();
    for (std::size_t i = 0; i < list.size(); i += 7) {
        ASSERT_EQ(as_x87(integer_term(list[i])), oracle_term(list[i])) << "a = " << list[i];
    }
}
#endif

// The exact form: every whole argument up to last_whole_argument, its term
// 3a^2 - 2a as the emulation gives it; the extended form past it.
TEST(Terms, ExactFormMatchesEmulation) {
    std::vector<u64> list;
    for (u64 around : {u64{1000}, u64{1} << 20, last_whole_argument - 999}) {
        for (u64 x = around - 999; x <= around + 999; ++x) {
            list.push_back(x);
        }
    }
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        list.push_back(1 + rng() % last_whole_argument);
    }
    for (u64 x : list) {
        ASSERT_EQ(form_at(x, Fraction{}).shape, Shape::exact) << x;
        const IntegerTerm term = integer_term(x);
        ASSERT_EQ(term.f, 0) << "a = " << x;
        ASSERT_EQ(exact_term(x), term.m) << "a = " << x;
    }
    for (u64 x : {last_whole_argument + 1, last_exact_argument + 1, two_to_32, u64{1} << 40}) {
        EXPECT_EQ(form_at(x, Fraction{}).shape, Shape::extended) << x;
        EXPECT_EQ(form_at(x, Fraction{}).f, integer_term(x).f) << x;
    }
}

// The constants of a step exist where the form's terms and the binade allow
// the kernels' shift: exact terms in the binades k = 0 to 56, extended ones
// where k - f lies in [12, 63].
TEST(Terms, ConstantsWhereKernelsTakeThem) {
    const Form exact = form_at(1000, Fraction{});
    EXPECT_TRUE(form_constants(0, exact).has_value());
    EXPECT_TRUE(form_constants(k_whole_limit, exact).has_value());
    EXPECT_FALSE(form_constants(k_whole_limit + 1, exact).has_value());
    EXPECT_FALSE(form_constants(-1, exact).has_value());
    const Form extended = form_at(u64{1} << 40, Fraction{});
    EXPECT_FALSE(form_constants(extended.f + K_q - 1, extended).has_value());
    ASSERT_TRUE(form_constants(extended.f + K_q, extended).has_value());
    EXPECT_EQ(form_constants(extended.f + K_q, extended)->j, K_q);
    EXPECT_EQ(form_constants(extended.f + 63, extended)->base_gain, 1u);
    EXPECT_FALSE(form_constants(extended.f + 64, extended).has_value());
}

// The extended terms at their scale, less 2^63; a stretch that passes into
// the next scale, or holds a term of another scale, is refused.
TEST(Terms, FillGivesSignificandWithoutTopBit) {
    std::vector<u64> v(3000);
    for (u64 a : {two_to_32, u64{10'000'000'000}, u64{1} << 40, u64{999'999'999'999'999}, u64{1} << 62}) {
        const Form form = form_at(a, Fraction{});
        ASSERT_EQ(form.shape, Shape::extended);
        ASSERT_TRUE(fill_terms(v.data(), a, v.size(), form.f, Fraction{})) << a;
        for (u64 i = 0; i < v.size(); ++i) {
            const IntegerTerm term = integer_term(a + i);
            ASSERT_EQ(term.f, form.f) << a + i;
            ASSERT_EQ(v[i], term.m - (u64{1} << 63)) << a + i;
        }
    }
    const u64 boundary = next_form(two_to_32, Fraction{});
    EXPECT_FALSE(fill_terms(v.data(), boundary - 10, 20, form_at(boundary - 10, Fraction{}).f, Fraction{}));
    EXPECT_TRUE(fill_terms(v.data(), boundary, 20, form_at(boundary, Fraction{}).f, Fraction{}));
    EXPECT_FALSE(fill_terms(v.data(), boundary, 20, form_at(boundary - 1, Fraction{}).f, Fraction{}));
    // A term whose 64 bits are all set, one scale below the next term's:
    // 2^64 (2^64 - 1), the last before 2^128. At the next scale it is 2^63 -
    // 1/2, which must not pass for 2^63.
    const u64 all_ones = 10'650'232'656'628'343'401u;
    const IntegerTerm term = integer_term(all_ones);
    ASSERT_EQ(term.m, ~u64{0});
    ASSERT_EQ(term.f, 64);
    ASSERT_EQ(form_at(all_ones, Fraction{}).f, 64);
    ASSERT_EQ(form_at(all_ones + 1, Fraction{}).f, 65);
    EXPECT_TRUE(fill_terms(v.data(), all_ones, 1, 64, Fraction{}));
    EXPECT_EQ(v[0], ~u64{0} >> 1);
    EXPECT_FALSE(fill_terms(v.data(), all_ones, 1, 65, Fraction{}));
    EXPECT_FALSE(fill_terms(v.data(), all_ones, 2, 65, Fraction{}));
    EXPECT_TRUE(fill_terms(v.data(), all_ones + 1, 2, 65, Fraction{}));
}

// The form holds from an argument up to the next one that next_form names,
// and changes there.
TEST(Terms, FormChangesWhereNextFormSays) {
    auto equal = [](const Form& left, const Form& right) { return left.shape == right.shape && left.f == right.f; };
    std::vector<u64> list = {1, last_whole_argument, last_whole_argument + 1, two_to_32 - 1, two_to_32};
    for (u64 x = two_to_32; x != 0 && list.size() < 40; x = next_form(x, Fraction{})) {
        list.push_back(x);
    }
    for (u64 x : list) {
        const u64 next = next_form(x, Fraction{});
        if (next == 0) {
            EXPECT_TRUE(equal(form_at(x, Fraction{}), form_at((u64{1} << 62) - 1, Fraction{}))) << x;
            continue;
        }
        ASSERT_GT(next, x);
        EXPECT_TRUE(equal(form_at(x, Fraction{}), form_at(next - 1, Fraction{}))) << x;
        EXPECT_FALSE(equal(form_at(x, Fraction{}), form_at(next, Fraction{}))) << x;
    }
}

}  // namespace
