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

long double as_x87(const IntegerTerm& w) {
    return std::ldexp(static_cast<long double>(w.m), w.f);
}

// The first argument of quarters whose odd terms round to an even number of them.
u64 first_even_quarters() {
    return next_form(last_whole_argument + 1);
}

// Arguments where something changes, each with a stretch around it.
std::vector<u64> edges() {
    std::vector<u64> b = {
        1,         last_whole_argument, last_exact_argument, last_exact_argument + 1, first_even_quarters(),
        two_to_32, ~u64{0} - 100};
    for (int e = 2; e < 64; ++e) {
        b.push_back(u64{1} << e);  // a itself a power of two
    }
    // Where a's term passes a power of two: its scale changes.
    for (u64 a = two_to_32; a != 0 && b.size() < 200; a = next_form(a)) {
        b.push_back(a);
    }
    return b;
}

// Arguments to check: around each edge, and spread over every size.
std::vector<u64> arguments() {
    std::vector<u64> w;
    for (u64 b : edges()) {
        const u64 from = b > 300 ? b - 300 : 1;
        for (u64 a = from; a - from < 600 && a != 0; ++a) {  // up to 2^64 - 1 at most
            w.push_back(a);
        }
    }
    std::mt19937_64 rng(32);
    for (int i = 0; i < 400000; ++i) {
        const int significant_bits = 1 + static_cast<int>(rng() % 64);
        const u64 a = rng() >> (64 - significant_bits);
        w.push_back(a == 0 ? 1 : a);
    }
    return w;
}

TEST(Terms, IntegerEmulationMatchesX87Unit) {
    for (u64 a : arguments()) {
        const IntegerTerm w = integer_term(a);
        ASSERT_EQ(as_x87(w), reference_term(static_cast<long double>(a))) << "a = " << a;
        ASSERT_TRUE(w.f == 0 || w.m >> 63 == 1) << "a = " << a;
    }
}

#ifdef SUMA_ORACLE
TEST(Terms, IntegerEmulationMatchesMpfr) {
    const std::vector<u64> a = arguments();
    for (std::size_t i = 0; i < a.size(); i += 7) {
        ASSERT_EQ(as_x87(integer_term(a[i])), oracle_term(a[i])) << "a = " << a[i];
    }
}
#endif

// The exact term t = m * 2^f shifted right by s, and whether bits were lost.
TermValue shift_sticky(const IntegerTerm& w, int s) {
    if (w.f >= s) {
        return {w.m << (w.f - s), false};
    }
    const int o = s - w.f;
    return {w.m >> o, (w.m & ((u64{1} << o) - 1)) != 0};
}

// The forms held by the kernels: v and r != 0 of every argument below 2^32.
TEST(Terms, FormsMatchEmulation) {
    std::vector<u64> a;
    for (u64 b : {u64{1000}, last_whole_argument, last_exact_argument, first_even_quarters(), two_to_32 - 2000}) {
        for (u64 x = b - 999; x <= b + 999 && x < two_to_32; ++x) {
            a.push_back(x);
        }
    }
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        a.push_back(1 + rng() % (two_to_32 - 1));
    }
    for (u64 x : a) {
        const Form form = form_at(x);
        ASSERT_NE(form.shape, Shape::extended) << x;
        const TermValue w = term_value(x, form);
        const TermValue expected = shift_sticky(integer_term(x), form.f);
        ASSERT_EQ(w.v, expected.v) << "a = " << x;
        ASSERT_EQ(w.tail, expected.tail) << "a = " << x;
    }
}

// A kernel lane steps by S from its first argument; after any number of steps
// its sums are v plus the constants, as the form gives them, but for bit 0,
// which the gains' shift by j drops.
TEST(Terms, LanesFollowValues) {
    for (u64 start :
         {u64{1}, u64{123456789}, last_whole_argument - 500, last_whole_argument + 1, last_exact_argument - 300,
          first_even_quarters() - 1, first_even_quarters(), first_even_quarters() + 1, two_to_32 - 2001}) {
        const Form form = form_at(start);
        const StepConstants c = form_constants(41, form);
        ASSERT_GT(c.j, 0);
        for (u64 S : {u64{2}, u64{4}}) {
            for (u64 lane0 = 0; lane0 < S; ++lane0) {
                Lane p = lane(start + lane0, S, form, c);
                for (u64 a = start + lane0; a < start + 2000; a += S) {
                    if (form_at(a).shape != form.shape || form_at(a).even_quarters != form.even_quarters) {
                        break;  // a block never passes the form's end
                    }
                    const TermValue w = term_value(a, form);
                    ASSERT_EQ(p.upper | 1, (w.v + c.round_up) | 1) << "a = " << a << ", S = " << S;
                    ASSERT_EQ(p.lower | 1, (w.v + c.round_down + w.tail) | 1) << "a = " << a << ", S = " << S;
                    p.upper += p.difference;
                    p.lower += p.difference;
                    p.difference += second_difference(S, form);
                }
            }
        }
    }
}

// The extended terms at their scale, less 2^63; a stretch that passes into
// the next scale, or holds a term of another scale, is refused.
TEST(Terms, FillGivesSignificandWithoutTopBit) {
    std::vector<u64> v(3000);
    for (u64 a : {two_to_32, u64{10'000'000'000}, u64{1} << 40, u64{999'999'999'999'999}, u64{1} << 62}) {
        const Form form = form_at(a);
        ASSERT_EQ(form.shape, Shape::extended);
        ASSERT_TRUE(fill_terms(v.data(), a, v.size(), form.f)) << a;
        for (u64 i = 0; i < v.size(); ++i) {
            const IntegerTerm w = integer_term(a + i);
            ASSERT_EQ(w.f, form.f) << a + i;
            ASSERT_EQ(v[i], w.m - (u64{1} << 63)) << a + i;
        }
    }
    const u64 boundary = next_form(two_to_32);
    EXPECT_FALSE(fill_terms(v.data(), boundary - 10, 20, form_at(boundary - 10).f));
    EXPECT_TRUE(fill_terms(v.data(), boundary, 20, form_at(boundary).f));
    EXPECT_FALSE(fill_terms(v.data(), boundary, 20, form_at(boundary - 1).f));
    // A term whose 64 bits are all set, one scale below the next term's:
    // 2^64 (2^64 - 1), the last before 2^128. At the next scale it is 2^63 -
    // 1/2, which must not pass for 2^63.
    const u64 all_ones = 10'650'232'656'628'343'401u;
    const IntegerTerm w = integer_term(all_ones);
    ASSERT_EQ(w.m, ~u64{0});
    ASSERT_EQ(w.f, 64);
    ASSERT_EQ(form_at(all_ones).f, 64);
    ASSERT_EQ(form_at(all_ones + 1).f, 65);
    EXPECT_TRUE(fill_terms(v.data(), all_ones, 1, 64));
    EXPECT_EQ(v[0], ~u64{0} >> 1);
    EXPECT_FALSE(fill_terms(v.data(), all_ones, 1, 65));
    EXPECT_FALSE(fill_terms(v.data(), all_ones, 2, 65));
    EXPECT_TRUE(fill_terms(v.data(), all_ones + 1, 2, 65));
}

// The form holds from an argument up to the next one that next_form names,
// and changes there.
TEST(Terms, FormChangesWhereNextFormSays) {
    auto equal = [](const Form& x, const Form& y) {
        return x.shape == y.shape && x.even_quarters == y.even_quarters && x.f == y.f;
    };
    std::vector<u64> a = {1,        last_whole_argument, last_whole_argument + 1, first_even_quarters(), two_to_32 - 1,
                          two_to_32};
    for (u64 x = two_to_32; x != 0 && a.size() < 40; x = next_form(x)) {
        a.push_back(x);
    }
    for (u64 x : a) {
        const u64 sum_from = next_form(x);
        if (sum_from == 0) {
            EXPECT_TRUE(equal(form_at(x), form_at(~u64{0}))) << x;
            continue;
        }
        ASSERT_GT(sum_from, x);
        EXPECT_TRUE(equal(form_at(x), form_at(sum_from - 1))) << x;
        EXPECT_FALSE(equal(form_at(x), form_at(sum_from))) << x;
    }
}

}  // namespace
