// The step model on its own: the classifier of a term against a level at its
// edges, each answer checked against the roundings themselves (the sum and
// the term added in extended and rounded to double, for every term within
// the margin and for both parities of m); the constants of the kernels and
// the bounds G+ and G-; the tie algebra against steps taken one by one.

#include "step_model/binade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extended/extended.h"
#include "support/reference_loop.h"

namespace {

// s + t in extended, rounded to double: by the x87 unit where long double is
// its format, else by the model, which the model's own tests hold against
// the unit.
double extended_sum_to_double(double s, u64 t) {
#if SUMA_LONG_DOUBLE_X87
    return reference_to_double(static_cast<long double>(s) + static_cast<long double>(t));
#else
    return to_double(model::operator+(Extended(s), Extended(t)));
#endif
}

// What one step with the term t does to m * 2^K (units of 1, so the terms
// are whole), found by rounding: s + t in extended, then to double.
struct StepResult {
    u64 round_up;    // the gain, a tie counted up
    u64 round_down;  // the gain, a tie counted down
};

StepResult step_by_roundings(int K, u64 t) {
    u64 gains[2];
    for (u64 parity : {u64{0}, u64{1}}) {
        const u64 m = (u64{1} << 52) + 1000 + parity;  // far from the binade's top
        const double s = std::ldexp(static_cast<double>(m), K);
        const double after = extended_sum_to_double(s, t);
        gains[parity] = static_cast<u64>(std::ldexp(after, -K)) - m;
    }
    return {std::max(gains[0], gains[1]), std::min(gains[0], gains[1])};
}

// The classifier's answer as the roundings give it: every term within e of T
// ties at one gain, none ties at one gain, or they differ.
Standing by_roundings(int K, U128 T, u64 e) {
    const u64 t0 = T.low();
    const StepResult first_true = step_by_roundings(K, t0 - e);
    for (u64 t = t0 - e; t <= t0 + e; ++t) {
        const StepResult result = step_by_roundings(K, t);
        if (result.round_up != first_true.round_up || result.round_down != first_true.round_down) {
            return Standing::uncertain;
        }
    }
    return first_true.round_up != first_true.round_down ? Standing::tie : Standing::no_tie;
}

std::string name(Standing standing) {
    return standing == Standing::tie ? "tie" : standing == Standing::no_tie ? "no_tie" : "uncertain";
}

// Every edge of the classifier, e - 1, e, 2q - e, 2q, 2q + e, 2^K - e and
// their neighbours, in binades with and without q (K < 12: the extended sum
// rounds nothing), for margins from 0 (exact terms) up.
TEST(Binade, ClassifierAtEdgesMatchesRoundings) {
    int checked = 0;
    for (int K : {8, 12, 13, 16}) {
        const Thresholds<U128> thresholds(K);
        const u64 two_q = (thresholds.q + thresholds.q).low(), unit = thresholds.unit.low();
        for (u64 e : {u64{0}, u64{1}, u64{2}, u64{3}, u64{6}}) {
            if (2 * e + two_q + 2 > unit / 4) {
                continue;
            }
            std::vector<u64> edges;
            for (u64 edge : {e, two_q - e, two_q, two_q + e, unit - e}) {
                for (u64 offset : {u64{0}, u64{1}, u64{2}}) {
                    edges.push_back(edge + offset - 1);  // edge - 1, edge, edge + 1
                }
            }
            for (u64 L : edges) {
                if (L >= unit) {
                    continue;  // below 0, or 2^K and past it
                }
                // T with that L, some levels up: g * 2^K + L - h - q.
                const U128 T = U128(7) * unit + U128(L) - thresholds.h - thresholds.q;
                ASSERT_EQ(thresholds.above_level(T), U128(L));
                const Standing expected = by_roundings(K, T, e);
                const Standing standing = thresholds.standing(U128(L), U128(e));
                EXPECT_EQ(name(standing), name(expected)) << "K = " << K << ", e = " << e << ", L = " << L;
                // Where it is sure, the gain is floor((T + h + q) / 2^K), and the
                // bounds of the kernels agree exactly there.
                const u64 G_up = ((T + thresholds.round_up(U128(e))) >> K).low();
                const u64 G_down = ((T + thresholds.round_down(U128(e))) >> K).low();
                EXPECT_EQ(G_up == G_down, standing == Standing::no_tie)
                    << "K = " << K << ", e = " << e << ", L = " << L;
                for (u64 t = T.low() - e; t <= T.low() + e; ++t) {
                    const StepResult result = step_by_roundings(K, t);
                    EXPECT_GE(G_up, result.round_up) << "K = " << K << ", t = " << t;
                    EXPECT_LE(G_down, result.round_down) << "K = " << K << ", t = " << t;
                    if (standing != Standing::uncertain) {
                        EXPECT_EQ(result.round_up, thresholds.gain(T).low()) << "K = " << K << ", t = " << t;
                    }
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 150);
}

// From where T stands, room reaches the last T still in the same region.
// A region's upper bound, where the walk's regions end, lies in the region,
// and one past it does not.
TEST(Binade, RegionEndsAtItsBound) {
    const Thresholds<U128> thresholds(14);
    for (u64 e : {u64{0}, u64{3}}) {
        for (u64 L = 0; L < thresholds.unit.low(); ++L) {
            const Standing standing = thresholds.standing(U128(L), U128(e));
            if (standing == Standing::uncertain) {
                continue;
            }
            const Regions<U128> regions = thresholds.regions(U128(e));
            const U128 end = standing == Standing::tie ? regions.tie_to : regions.no_tie_to;
            ASSERT_EQ(name(thresholds.standing(end, U128(e))), name(standing)) << "L = " << L << ", e = " << e;
            ASSERT_NE(name(thresholds.standing(end + U128(1), U128(e))), name(standing))
                << "L = " << L << ", e = " << e;
        }
    }
}

// The kernels' constants are the bounds with margin 0: with them the gain
// rounded up and down of every whole term, as the roundings give it.
TEST(Binade, ConstantsMatchRoundings) {
    std::mt19937_64 rng(7);
    for (int K : {1, 5, 11, 12, 20}) {
        const StepConstants c = step_constants(K, 0, false);
        for (int i = 0; i < 3000; ++i) {
            const u64 t = rng() % (u64{1} << (K + 8));
            const StepResult result = step_by_roundings(K, t);
            ASSERT_EQ((t + c.round_up) >> c.j, result.round_up) << "K = " << K << ", t = " << t;
            ASSERT_EQ((t + c.round_down) >> c.j, result.round_down) << "K = " << K << ", t = " << t;
        }
    }
}

// A map made of steps, and plateaus of one gain, give what the steps give
// one by one: m += g, and after a tie bit 0 cleared. A plateau of no steps
// leaves m as it is, and one that would reach 2^53 is refused.
TEST(Binade, TieAlgebraMatchesStepByStep) {
    std::mt19937_64 rng(9);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        Map map;
        std::vector<std::pair<u64, bool>> plain_steps;
        const int count = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) {
            const u64 g = rng() % 1000;
            const bool tie = rng() % 3 == 0;
            const u64 d = 1 + rng() % 4;
            for (u64 repeat = 0; repeat < d; ++repeat) {
                plain_steps.push_back({g, tie});
            }
            // d steps of one gain: the first, then d - 1 of further_gain.
            add_step(map, g, tie);
            add_without_ties(map, (d - 1) * further_gain(g, tie));
        }
        for (u64 m0 : {(u64{1} << 52) + 10, (u64{1} << 52) + 11}) {
            u64 m = m0;
            u64 by_algebra = m0;
            u64 by_plateaus = m0;
            for (std::size_t i = 0; i < plain_steps.size();) {
                const auto [g, tie] = plain_steps[i];
                u64 d = 0;
                while (i + d < plain_steps.size() && plain_steps[i + d] == plain_steps[i]) {
                    ++d;
                }
                u64 after = 0;
                ASSERT_TRUE(plateau_in_binade(by_plateaus, g + 1, !tie, 0, after)) << attempt;
                EXPECT_EQ(after, by_plateaus) << attempt;
                ASSERT_TRUE(plateau_in_binade(by_plateaus, g, tie, d, after)) << attempt;
                by_plateaus = after;
                i += d;
            }
            for (const auto& [g, tie] : plain_steps) {
                m = (m + g) & ~static_cast<u64>(tie);
            }
            // The same through the algebra: a step that repeats the one before
            // adds further_gain.
            for (std::size_t i = 0; i < plain_steps.size(); ++i) {
                const auto& [g, tie] = plain_steps[i];
                const bool repeated = i > 0 && plain_steps[i - 1] == plain_steps[i];
                by_algebra = repeated ? by_algebra + further_gain(g, tie) : after_first(by_algebra, g, tie);
            }
            double s = std::ldexp(static_cast<double>(m0), 3);
            ASSERT_TRUE(apply_map(map, s, split_sum(s, Fraction{})));
            EXPECT_EQ(s, std::ldexp(static_cast<double>(m), 3)) << attempt;
            EXPECT_EQ(by_algebra, m) << attempt;
            EXPECT_EQ(by_plateaus, m) << attempt;
            u64 after = 0;
            EXPECT_FALSE(plateau_in_binade(m, (u64{1} << 53) - m, false, 1, after));
            for (const bool tie : {false, true}) {
                EXPECT_FALSE(plateau_in_binade(m, 2, tie, u64{1} << 52, after));
                EXPECT_FALSE(plateau_in_binade(m, u64{1} << 40, tie, u64{1} << 40, after));  // would wrap
            }
        }
    }
}

// A sum is taken apart where its m has all 53 bits; not a subnormal one.
TEST(Binade, SplitSumOnlyWithFullM) {
    EXPECT_TRUE(split_sum(0x1p-1000, false).ok);
    EXPECT_EQ(split_sum(0x1p-1000, false).m, u64{1} << 52);
    EXPECT_TRUE(split_sum(0x1p-1022, false).ok);
    EXPECT_FALSE(split_sum(0x1p-1030, false).ok);
    EXPECT_FALSE(split_sum(0x1p-1074, false).ok);
    EXPECT_FALSE(split_sum(0x1p-1030, true).ok);
    EXPECT_TRUE(split_sum(12345, true).ok);
    EXPECT_FALSE(split_sum(12345.5, true).ok);
}

}  // namespace
