// The blocks' plan against the exact sums written out in long double: its
// stretches cover every term once, in order, each of one form, and each one
// that names a binade holds terms that the exact sum before them puts in it;
// the sum's edges fall in the stretches that name none.

#include "blocks/plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/reference_loop.h"

namespace {

struct PlanCase {
    const char* what;
    u64 a0;
    u64 n;
    Fraction u{};
};

// The binade k of the exact partial sum before the term at a (the terms from
// 1 + u up to a - 1 + u), as the series reaches it: 0 below 2^53 with whole
// terms, else floor(log2) - 52.
int exact_binade(u64 a, const Fraction& u) {
    const long double s = sum_before(a, reference_argument(0, u));
    if (u.F == 0 && s < 0x1p53L) {
        return 0;
    }
    return std::ilogb(s) - 52;
}

TEST(Plan, StretchesCoverTermsInFormAndBinade) {
    const PlanCase cases[] = {
        {"from 1, whole", 1, 3'000'000},
        {"around 2^53, whole", 200'000, 20'000},
        {"up to the exact form's end", 2'399'000'000, 2'000'000},
        {"past 2^32, where the terms change scale", 4'294'000'000, 3'000'000},
        {"half, from 4096", 4096, 1'000'000, {1, 1}},
        {"26 bits at 1.2e8", 123'456'789, 2'000'000, {0x1f7ced9, 26}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double s = static_cast<double>(sum_before(c.a0, reference_argument(0, c.u)));
        const std::vector<Interval> plan = plan_intervals(s, c.a0, c.n, c.u);
        ASSERT_FALSE(plan.empty());
        u64 next = c.a0;
        int crossings = 0;
        for (const Interval& stretch : plan) {
            ASSERT_EQ(stretch.a, next) << "a gap or an overlap";
            ASSERT_GE(stretch.n, 1u);
            next = stretch.a + stretch.n;
            const u64 last = stretch.a + stretch.n - 1;
            const Form first_form = form_at(stretch.a, c.u), last_form = form_at(last, c.u);
            EXPECT_EQ(stretch.form.shape, first_form.shape) << stretch.a;
            EXPECT_EQ(stretch.form.f, first_form.f) << stretch.a;
            EXPECT_EQ(last_form.shape, first_form.shape) << "one form to " << last;
            EXPECT_EQ(last_form.f, first_form.f) << "one scale to " << last;
            if (stretch.k) {
                EXPECT_EQ(exact_binade(stretch.a, c.u), *stretch.k) << "at " << stretch.a;
                EXPECT_EQ(exact_binade(last + 1, c.u), *stretch.k) << "after " << last;
            } else {
                ++crossings;
                EXPECT_NE(exact_binade(stretch.a, c.u), exact_binade(last + 1, c.u))
                    << "no edge between " << stretch.a << " and " << last;
            }
        }
        EXPECT_EQ(next, c.a0 + c.n);
        // A stretch that names no binade where, and only where, the sum passes an edge.
        EXPECT_EQ(crossings > 0, exact_binade(c.a0, c.u) != exact_binade(c.a0 + c.n, c.u));
    }
}

// A sum so close below an edge that the first term may cross it: the first
// stretch names no binade and begins at the first term, not before it.
TEST(Plan, SumAtAnEdgeStartsAtTheFirstTerm) {
    for (const double s : {std::nextafter(0x1p97, 0.0), 0x1p97 - 0x1p60, 0x1p97}) {
        const u64 a0 = u64{1} << 33, n = u64{1} << 20;
        const std::vector<Interval> plan = plan_intervals(s, a0, n, Fraction{});
        ASSERT_FALSE(plan.empty());
        EXPECT_EQ(plan.front().a, a0) << s;
        u64 next = a0;
        for (const Interval& stretch : plan) {
            ASSERT_EQ(stretch.a, next) << "a gap or an overlap, " << s;
            next = stretch.a + stretch.n;
        }
        EXPECT_EQ(next, a0 + n) << s;
    }
}

}  // namespace
