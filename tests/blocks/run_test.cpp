// The runs' lanes: an exact run's lanes, stepped by their recurrence, hold
// each term's sums with the step's constants, for every stride a vector
// kernel takes; the terms themselves from the tests' own integer emulation.

#include "blocks/run.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/integer_term.h"

namespace {

// The constants a step adds before the shift by k, from the step's thresholds
// themselves (step_model/binade.h): h + q, a tie counted up, and h - q - 1,
// down, with h = 2^(k-1) and q = 2^(k-12), or 0 below k = 12; none at k = 0,
// where every step is exact.
struct Added {
    u64 up = 0, down = 0;
};
Added added(int k) {
    if (k == 0) {
        return {};
    }
    const u64 h = u64{1} << (k - 1), q = k >= 12 ? u64{1} << (k - 12) : 0;
    return {h + q, h - q - 1};
}

TEST(ExactRun, LanesFollowTerms) {
    for (const u64 start : {u64{1}, u64{123'456'789}, last_whole_argument - 4000}) {
        for (const int k : {0, 1, 13, 41, k_whole_limit}) {
            const std::optional<StepConstants> c = form_constants(k, form_at(start, Fraction{}));
            ASSERT_TRUE(c.has_value()) << k;
            const Added expected = added(k);
            const ExactRun run(start, 4001, *c);
            for (const u64 S : {u64{2}, u64{4}, u64{8}}) {
                for (u64 lane0 = 0; lane0 < S; ++lane0) {
                    Lane lane = run.lane(lane0, S);
                    for (u64 a = start + lane0; a < start + run.n; a += S) {
                        const IntegerTerm t = integer_term(a);
                        ASSERT_EQ(t.f, 0);
                        ASSERT_EQ(lane.upper, t.m + expected.up) << "a = " << a << ", S = " << S << ", k = " << k;
                        ASSERT_EQ(lane.lower, t.m + expected.down) << "a = " << a << ", S = " << S << ", k = " << k;
                        lane.upper += lane.difference;
                        lane.lower += lane.difference;
                        lane.difference += run.second_difference(S);
                    }
                }
            }
            // The largest upper value is the last term's.
            EXPECT_EQ(run.largest_upper(), integer_term(start + run.n - 1).m + expected.up);
        }
    }
}

}  // namespace
