// Runs of terms that the kernels follow by the exact polynomial, against the
// plain extended steps: the terms that matter are those whose exact value lies
// within a few units of the last place of a threshold (step_model/binade.h), where the
// x87 unit's roundings can carry the term to the other side. Random terms
// almost never come that close, so they are sought out, whole and fractional,
// in binades where the thresholds are fine enough to find many.

#include "blocks/polynomial_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/kernels/choice.h"
#include "blocks/kernels/kernels.h"
#include "extended/steps.h"
#include "support/big_integers.h"
#include "support/bits.h"
#include "support/far_windows.h"
#include "support/reference_loop.h"

namespace {

struct RegionCase {
    const char* what;
    u64 from;    // the first argument searched
    Fraction u;  // the arguments' fraction
};

TEST(PolynomialRun, TermsAtThresholdsMatchPlainSteps) {
    const RegionCase regions[] = {
        {"past 2^32", two_to_32 + 1000, {}},
        {"1e10", 10'000'000'000, {}},
        {"1e12", 1'000'000'000'000, {}},
        {"2^45", u64{1} << 45, {}},
        {"half, 1e8", 100'000'000, {1, 1}},
        {"three quarters, 1e9", 1'000'000'000, {3, 2}},
        {"26 bits, 123456789.123", 123'456'789, {static_cast<u64>(0.123 * (1 << 26)), 26}},
        {"half, below 2^51", 1'987'654'321'012'345, {1, 1}},
    };
    const std::vector<const Kernels*> kernels = processor_kernels();
    constexpr u64 length = 300;
    int crossings = 0;  // terms that the x87 unit puts on the other side of an edge than T
    for (const RegionCase& o : regions) {
        SCOPED_TRACE(o.what);
        // A binade where the sum holds hundreds of these terms and the
        // thresholds lie 2^22 of their last places apart.
        const int f = form_at(o.from, o.u).f;
        const int k = f + 22;
        // In units 2^-2F, and finer where the terms' last place is finer still.
        const int place = f + 2 * o.u.F;
        const int scale = std::max(0, -place);
        const int K = k + 2 * o.u.F + scale;
        const Big h = Big::pow2(K - 1), q = Big::pow2(K - 12);
        const Big edges[] = {h - q, h + q};
        const Big near = Big::pow2(std::max(0, place) + scale + 2);
        std::vector<u64> hits;
        for (u64 a = o.from; a < o.from + (u64{1} << 22) && hits.size() < 24; ++a) {
            const Big L = exact_term_big(a, o.u.ph, o.u.F).shifted_left(scale).modulo(K);
            for (const Big& edge : edges) {
                const Big distance = L < edge ? edge - L : L - edge;
                if (distance <= near) {
                    hits.push_back(a);
                    const Big Lt = x87_term_big(reference_argument(a, o.u), o.u.F).shifted_left(scale).modulo(K);
                    crossings += (L < edge) != (Lt < edge) || (edge < L) != (edge < Lt);
                }
            }
        }
        ASSERT_GE(hits.size(), 4u);
        for (u64 a : hits) {
            for (u64 before : {u64{3}, u64{200}}) {
                const u64 from = a - before;
                const Form form = form_at(from, o.u);
                const u64 end = next_form(from, o.u);
                if (end != 0 && end < from + length) {
                    continue;  // a run lies in one form
                }
                const PolynomialRun run(from, length, k, form);
                ASSERT_TRUE(run.ready()) << from;
                ASSERT_EQ(run.n, length) << from;
                for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                    const double s = std::ldexp(static_cast<double>(m), k);
                    const double expected = reference_loop(s, reference_argument(from, o.u), length);
                    Map reference_map;
                    map_with(*kernels.back(), reference_map, run);
                    for (const Kernels* set : kernels) {
                        Map map;
                        map_with(*set, map, run);
                        ASSERT_TRUE(map.ready == reference_map.ready && map.tie == reference_map.tie &&
                                    map.P == reference_map.P && map.R == reference_map.R)
                            << set->name << ": a map unlike the scalar one, from " << from;
                        double result = s;
                        ASSERT_TRUE(apply_map(map, result, split_sum(s, o.u))) << set->name << ", " << from;
                        ASSERT_EQ(bits_of(result), bits_of(expected))
                            << set->name << ": from " << from << ", m = " << m << ", near " << a;
                    }
                }
            }
        }
    }
    // Without such terms the search would not have tested the bounds at all.
    EXPECT_GE(crossings, 4) << crossings;
}

// The margin of 3 last places at its edge: terms whose extended value lies
// more than 2 of its last places from T (far_windows.h's margin arguments), in a
// binade with a threshold between the two that lies more than 2 places from
// T too. A run bounds each term's gain from T, 3 places around it; with 2 it
// would vouch for T's gain here, not the term's. So each term's bounds, as
// the run's lanes hold them, must hold the term's own gains rounded up and
// down, and may agree only where those do.
TEST(PolynomialRun, ThreePlacesOfMarginSufficeTwoDoNot) {
    int checked = 0;
    for (const MarginArgument& ma : margin_arguments) {
        const Fraction u{ma.ph, ma.F};
        const Big T = exact_term_big(ma.a, ma.ph, ma.F);
        const Big t = x87_term_big(reference_argument(ma.a, u), ma.F);
        // The run ends at the argument: the next terms pass a power of two,
        // where their scale, and so the form, changes.
        const u64 from = ma.a + 1 - shortest_run;
        const Form form = form_at(from, u);
        ASSERT_GT(next_form(from, u), ma.a) << ma.a;
        const int place = form.f + 2 * ma.F;  // the terms' last place, in units 2^-2F
        ASSERT_LT(Big::z(2).shifted_left(place), T < t ? t - T : T - t) << ma.a;
        for (int K = place + 13; K < place + 45; ++K) {
            // A threshold between T and t (they step apart), at least 2
            // places from T on its side.
            const Big c = Big::pow2(K - 1) + Big::pow2(K - 12), two_q = Big::pow2(K - 11);
            auto step = [&](const Big& term) {
                return std::pair((term + c).shifted_right(K), (term + c).modulo(K) <= two_q);
            };
            const Big L = (T + c).modulo(K), m2 = Big::z(2).shifted_left(place), unit = Big::pow2(K);
            const bool sure_with_two = (m2 <= L && L + m2 <= two_q) || (two_q + Big::z(1) + m2 <= L && L + m2 < unit);
            if (step(T) == step(t) || !sure_with_two) {
                continue;
            }
            const PolynomialRun run(from, shortest_run, K - 2 * ma.F, form);
            if (!run.ready()) {
                continue;
            }
            for (u64 i = 0; i < run.n; ++i) {
                const Big ti = x87_term_big(reference_argument(from + i, u), ma.F);
                const u64 round_up = (ti + c).shifted_right(K).w[0] | static_cast<u64>((ti + c).shifted_right(K).w[1])
                                                                          << 32;
                const bool tie = (ti + c).modulo(K) <= two_q;
                const Lane lane = run.lane(i, 2);
                const u64 G_up = (lane.upper >> run.j) + run.base_gain, G_down = (lane.lower >> run.j) + run.base_gain;
                ASSERT_GE(G_up, round_up) << ma.a << ", term " << i << ", K = " << K;
                ASSERT_LE(G_down, round_up - tie) << ma.a << ", term " << i << ", K = " << K;
                if (G_up == G_down) {
                    EXPECT_FALSE(tie) << "the run vouches for a tie at " << from + i << ", K = " << K;
                    EXPECT_EQ(G_up, round_up) << "the run vouches for T's gain at " << from + i << ", K = " << K;
                }
            }
            ++checked;
            break;
        }
    }
    EXPECT_GE(checked, 4);
}

// A run's lanes, stepped as the kernels step them (blocks/kernels/
// vector_kernel.inc's RunLanes: each lane every S-th term, by its difference
// and the second difference), bound the exact values at every term: lower at
// most (T + round_down(eps)) less base_gain 2^K, in units 2^sh and rounded
// down, upper at least (T + round_up(eps)) less the same. Where the lanes drop
// low bits (sh > 0), each floored difference takes a little off, which the
// upper lane's E makes good: without it the upper lane falls below after a
// few steps. T from 256-bit integers, apart from the run's 128-bit growth.
TEST(PolynomialRun, SteppedLanesBoundTheExactValues) {
    struct Case {
        const char* what;
        u64 a;
        Fraction u;
        int k_from, k_to;  // binades around the series' own there
    };
    const Case cases[] = {
        {"26 bits of fraction, 123456789.123", 123'456'789, {0x1f7ced9, 26}, 26, 32},
        {"half, 1e8", 100'000'000, {1, 1}, 24, 30},
        {"whole, 3e9", 3'000'000'000, {}, 36, 42},
        {"a quarter, 1e11", 100'000'000'000, {1, 2}, 46, 52},
        // Whole, where the lanes drop more bits than the second difference
        // 6S^2 has: its floor loses a part at every step, and the lanes fall
        // behind quadratically.
        {"whole, 1e12", 1'000'000'000'000, {}, 64, 72},
    };
    int dropping_bits = 0;  // runs whose lanes drop low bits
    for (const Case& c : cases) {
        const Form form = form_at(c.a, c.u);
        for (int k = c.k_from; k <= c.k_to; ++k) {
            const PolynomialRun run(c.a, 4096, k, form);
            if (!run.ready()) {
                continue;
            }
            const int K = K_of_binade(k, c.u.F), sh = K - run.j;
            dropping_bits += sh > 0;
            const Thresholds<U128> thresholds(K);
            const U128 e = eps<U128>(form.f + 2 * c.u.F);
            const auto big = [](const U128& x) { return Big::z(x.low()) + Big::z(x.high()).shifted_left(64); };
            const Big base = Big::z(run.base_gain).shifted_left(K);
            const Big up = big(thresholds.round_up(e)), down = big(thresholds.round_down(e));
            for (const u64 S : {u64{2}, u64{4}, u64{8}}) {
                const u64 second = run.second_difference(S);
                for (u64 first = 0; first < S; ++first) {
                    Lane lane = run.lane(first, S);
                    for (u64 i = first; i < run.n; i += S) {
                        const Big T = exact_term_big(c.a + i, c.u.ph, c.u.F);
                        ASSERT_TRUE(Big::z(lane.lower) <= (T + down - base).shifted_right(sh))
                            << c.what << ", k = " << k << ", S = " << S << ", term " << i;
                        ASSERT_TRUE((T + up - base).shifted_right(sh) <= Big::z(lane.upper))
                            << c.what << ", k = " << k << ", S = " << S << ", term " << i;
                        lane.upper += lane.difference;
                        lane.lower += lane.difference;
                        lane.difference += second;
                    }
                }
            }
        }
    }
    EXPECT_GE(dropping_bits, 4);
}

// Where a run is there and where it steps aside for the x87 unit's terms:
// forms it does not follow, too few terms, binades where the x87 unit's terms
// have no constants (too fine or too coarse for them), the end of 128 bits.
TEST(PolynomialRun, WhereRunExistsAndWhereNot) {
    struct Case {
        const char* what;
        u64 a, count;
        int k;
        Fraction u;
        bool ready;
    };
    // 1e10: terms near 3e20, last place 2^5; the series' own sum near 1e30
    // has its last place 2^47.
    const Case cases[] = {
        {"1e10, in the series' own binade", 10'000'000'000, 4096, 47, {}, true},
        {"exact terms at 1e9: not of the form", 1'000'000'000, 4096, 40, {}, false},
        {"whole, 3e9: the x87 unit's terms", 3'000'000'000, 4096, 40, {}, true},
        {"255 terms: too few for lanes", 10'000'000'000, 255, 47, {}, false},
        {"k - f = 11: no constants for the x87 unit's terms", 10'000'000'000, 4096, 5 + 11, {}, false},
        {"k - f = 12: the finest they have", 10'000'000'000, 4096, 5 + 12, {}, true},
        {"k - f = 64: too coarse", 10'000'000'000, 4096, 5 + 64, {}, false},
        {"past 2^62: T beyond 128 bits", (u64{1} << 62) - 1000, 4096, 120, {}, false},
        {"26 bits of fraction at 1.2e8", 123'456'789, 4096, 30, {0x1f7ced9, 26}, true},
    };
    for (const Case& test_case : cases) {
        const PolynomialRun run(test_case.a, test_case.count, test_case.k, form_at(test_case.a, test_case.u));
        EXPECT_EQ(run.ready(), test_case.ready) << test_case.what;
        if (run.ready()) {
            EXPECT_GE(run.n, shortest_run) << test_case.what;
            EXPECT_LE(run.n, test_case.count) << test_case.what;
        }
    }
}

// Where the gain barely grows over a run (sums far above its terms), the
// lanes' values stay far below 2^K; their shift must still be a shift that a
// 64-bit lane can make, and the map still that of the plain steps. Near 2^61,
// up to the largest binades whose values 128 bits hold, where a term gains
// about one unit.
TEST(PolynomialRun, ShiftFitsLane) {
    struct Case {
        u64 a;
        int k_from, k_to;
    };
    const std::vector<const Kernels*> kernels = processor_kernels();
    int applied = 0;
    for (const Case& test_case : {Case{1'099'513'029'439, 60, 72}, Case{(u64{1} << 40) + 777, 60, 72},
                                  Case{3'000'000'000'000, 60, 72}, Case{(u64{1} << 61) + 777, 116, 126}}) {
        const u64 a = test_case.a;
        for (int k = test_case.k_from; k <= test_case.k_to; ++k) {
            const PolynomialRun run(a, 4096, k, form_at(a, Fraction{}));
            if (!run.ready()) {
                continue;
            }
            ++applied;
            ASSERT_GE(run.j, 1) << a << ", k = " << k;
            ASSERT_LE(run.j, 63) << a << ", k = " << k;
            const double s = std::ldexp(static_cast<double>((u64{1} << 52) + 12345), k);
            const double expected = reference_loop(s, static_cast<long double>(a), run.n);
            for (const Kernels* set : kernels) {
                Map map;
                map_with(*set, map, run);
                double result = s;
                ASSERT_TRUE(apply_map(map, result, split_sum(s, Fraction{})))
                    << set->name << ", " << a << ", k = " << k;
                ASSERT_EQ(bits_of(result), bits_of(expected)) << set->name << ", " << a << ", k = " << k;
            }
        }
    }
    EXPECT_GE(applied, 28);
}

}  // namespace
