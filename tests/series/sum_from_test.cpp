// The fast evaluation of long series against plain extended steps, bit for
// bit: every count around each place where the sum passes a power of two or
// the form of the terms changes, random whole counts, partial sums far past
// 2^32 (and, natively, against MPFR), arbitrary partial sums, each set of
// kernels this processor has. Far up the route (series/route.h) sends the terms to
// the plateaus; the tests that name the blocks' forms there force the blocks,
// and each far test checks the route it means to take.

#include "series/sum_from.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "blocks/kernels/choice.h"
#include "blocks/plan.h"
#include "extended/steps.h"
#include "ground/parallel.h"
#include "plateaus/plateaus.h"
#include "series/route.h"
#include "series/suma.h"
#include "step_model/terms.h"
#include "support/bits.h"
#include "support/reference_loop.h"
#include "support/reference_points.h"
#ifdef SUMA_ORACLE
#include "support/oracle.h"
#endif

namespace {

using enum Way;

// The ways the route takes, in order.
std::vector<Way> ways(double s, u64 a, u64 n, const Fraction& u = {}) {
    std::vector<Way> result;
    for (const Stretch& o : plan_route(s, a, n, u, chosen_kernels()).stretches) {
        result.push_back(o.way);
    }
    return result;
}

// Every way falls back to the plain steps where its integers cannot carry a
// step, which keeps every bit and costs only time: so the plain steps that a
// count takes beyond those its route plans are counted here. About one piece
// of 64 where the sum passes a binade's edge among the blocks, and a step or
// two where it does among the plateaus: a few thousand for any count.
TEST(SumFromPlainSteps, OnlyWhereNeeded) {
    const long double counts[] = {18446744073709549568.0L, 1e10L, 1e13L + 0.5L, 4503599627370495.5L};
    // Under Wine, where a far count takes a minute, the first alone: it
    // takes every way.
#ifdef _WIN32
    const std::size_t count = 1;
#else
    const std::size_t count = std::size(counts);
#endif
    for (std::size_t i = 0; i < count; ++i) {
        const long double x = counts[i];
        const ForcedCores forced(1 + i % 2);
        const CountParts parts = split_count(Extended(x));
        u64 in_route = 0;
        for (const Stretch& o : plan_route(0, 1, parts.n, parts.u, chosen_kernels()).stretches) {
            in_route += o.way == plain_steps ? o.n : 0;
        }
        const u64 before = plain_steps_taken();
        suma(x);
        const u64 plain_step_count = plain_steps_taken() - before;
        EXPECT_GE(plain_step_count, in_route) << static_cast<double>(x);
        EXPECT_LE(plain_step_count, in_route + 3000) << static_cast<double>(x) << " on " << 1 + i % 2 << " cores";
    }
}

// The partial sums that the reference pass recorded.
class SumFrom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream file(SUMA_REFERENCE_PASS);
        u64 n;
        std::string suma;
        while (file >> n >> suma) {
            reference_pass_[n] = std::strtod(suma.c_str(), nullptr);
        }
        reference_pass_[0] = 0;
    }

    static double reference_pass(u64 n) {
        const auto i = reference_pass_.find(n);
        if (i == reference_pass_.end()) {
            ADD_FAILURE() << "the reference pass did not record " << n;
            return 0;
        }
        return i->second;
    }

    // Every count in the window around place, each summed from well before it, so
    // that whole blocks, threads and the change itself all take part; with
    // blocks_only, only by the blocks.
    static void window(const reference_points::Place& place, bool blocks_only = false) {
        const u64 start = place.start();
        for (u64 d = place.middle - reference_points::window; d <= place.middle + reference_points::window; ++d) {
            if (blocks_only) {
                ASSERT_EQ(ways(reference_pass(start), start + 1, d - start), std::vector<Way>{blocks}) << d;
            }
            const double s = sum_from(reference_pass(start), start + 1, d - start, Progress{});
            ASSERT_EQ(bits_of(s), bits_of(reference_pass(d)))
                << "count " << d << ": " << place.what << ", at " << place.middle;
        }
    }

    static std::map<u64, double> reference_pass_;
};

std::map<u64, double> SumFrom::reference_pass_;

// Each window by the route the program takes for it: from 1.07e9 or so on the
// plateaus.
TEST_F(SumFrom, EveryCountAroundChanges) {
    const std::vector<reference_points::Place> places = reference_points::places();
    ASSERT_GE(places.size(), 60u);
    for (const reference_points::Place& place : places) {
        window(place);
    }
}

// A sample of the same: three counts at each place. Cheap enough for builds
// that run under an emulator (64-bit Arm), where this and the tables are
// what says the fast evaluation gives the x87 unit's bits.
TEST_F(SumFrom, SampleOfPlaces) {
    for (const reference_points::Place& place : reference_points::places()) {
        const u64 start = place.start();
        for (u64 d : {place.middle - 1, place.middle, place.middle + 1}) {
            const double s = sum_from(reference_pass(start), start + 1, d - start, Progress{});
            ASSERT_EQ(bits_of(s), bits_of(reference_pass(d)))
                << "count " << d << ": " << place.what << ", at " << place.middle;
        }
    }
}

// The places where the x87 unit's roundings of whole terms change, and a
// crossing among them, with each set of kernels, by the blocks alone: past
// the plateaus' start only this reaches the blocks' form of the x87 unit's
// terms for whole arguments.
TEST_F(SumFrom, EveryKernelAroundFormChanges) {
    std::vector<reference_points::Place> places;
    for (const reference_points::Place& place : reference_points::places()) {
        if (place.middle > 2'000'000'000) {
            places.push_back(place);
        }
    }
    const ForcedBlocks blocks_only;
    for (const Kernels* set : processor_kernels()) {
        SCOPED_TRACE(set->name);
        const ForcedKernels forced(set);
        for (const reference_points::Place& place : places) {
            window(place, true);
        }
    }
}

// The same sample on one core and on several, whatever this machine has: the
// blocks and the plateaus' bulk take their parallel ways only with two cores
// or more, and their plain ways with one.
TEST_F(SumFrom, OneCoreAndMany) {
    const std::vector<reference_points::Place> places = reference_points::places();
    for (unsigned cores : {1u, 2u, 3u}) {
        SCOPED_TRACE(cores);
        const ForcedCores forced(cores);
        for (std::size_t i = 0; i < places.size(); i += 7) {
            const reference_points::Place& place = places[i];
            const u64 start = place.start();
            const double s = sum_from(reference_pass(start), start + 1, place.middle - start, Progress{});
            EXPECT_EQ(bits_of(s), bits_of(reference_pass(place.middle)))
                << "count " << place.middle << ": " << place.what;
        }
#ifndef _WIN32  // under Wine, where a count of billions takes half a minute, the sample alone
        const u64 count_value = reference_points::random_counts().back();
        EXPECT_EQ(bits_of(suma(static_cast<long double>(count_value))), bits_of(reference_pass(count_value)))
            << count_value;
#endif
    }
}

// Random whole counts in full. Under Wine, where each takes ten seconds or so,
// every other one.
TEST_F(SumFrom, RandomWholeCounts) {
    const std::vector<u64> counts = reference_points::random_counts();
    for (std::size_t i = 0; i < counts.size(); ++i) {
#ifdef _WIN32
        if (i % 2 != 0) {
            continue;
        }
#endif
        EXPECT_EQ(bits_of(suma(static_cast<long double>(counts[i]))), bits_of(reference_pass(counts[i]))) << counts[i];
    }
}

// Far past 2^32, from partial sums such as the series reaches there (the
// closed form), or just below the top of their binade, so that the sum passes
// into the next one: by the plateaus, as the program takes them, and by the
// blocks, forced, with each set of kernels.
TEST(SumFromFarPast2To32, MatchesPlainLoop) {
    struct Case {
        u64 a;
        std::vector<Way> blocks_forced;
    };
    const std::vector<Way> blocks_alone = {blocks};
    const Case cases[] = {
        {two_to_32 + 12345, blocks_alone},
        {next_form(two_to_32, Fraction{}) - 70000, blocks_alone},
        {(u64{1} << 33) - 5000, blocks_alone},
        {10'000'000'000, blocks_alone},
        {100'000'000'000 - 3000, blocks_alone},
        {123'456'789'012, blocks_alone},
        {1'000'000'000'000 - 7000, blocks_alone},
        // the terms' scale changes within the run
        {next_form(10'000'000'000, Fraction{}) - 500'000, blocks_alone},
        {next_form(1'000'000'000'000, Fraction{}) - 500'000, blocks_alone},
        {u64{1} << 40, blocks_alone},
        {1'000'000'000'000'000, blocks_alone},
        {(u64{1} << 53) - 500'000, blocks_alone},
        {(u64{1} << 53) + 5, blocks_alone},
        // the blocks' limit, where the exact terms outgrow 128 bits, within
        // the run, and past it
        {(u64{1} << 62) - 300'000, {blocks, plateaus}},
        {(u64{1} << 63) - (u64{1} << 20) - 800, {plateaus}},
    };
    const u64 n = (u64{1} << 20) + 777;
    for (const Case& test_case : cases) {
        const double plain_sum = sum_before(test_case.a);
        const long double gain = reference_closed_form(static_cast<long double>(test_case.a + n / 2)) -
                                 reference_closed_form(static_cast<long double>(test_case.a - 1));
        const int exponent = std::ilogb(plain_sum);
        // Below 2^(exponent + 1) by about the terms of half the stretch.
        const double below_edge = std::floor(static_cast<double>(std::ldexp(1.0L, exponent + 1) - gain));
        for (double s : {plain_sum, below_edge}) {
            const double expected = reference_loop(s, static_cast<long double>(test_case.a), n);
            ASSERT_EQ(ways(s, test_case.a, n), std::vector<Way>{plateaus}) << test_case.a;
            ASSERT_EQ(bits_of(sum_from(s, test_case.a, n, Progress{})), bits_of(expected))
                << "a = " << test_case.a << ", s = " << s;
            const ForcedBlocks blocks_only;
            for (const Kernels* set : processor_kernels()) {
                const ForcedKernels forced(set);
                ASSERT_EQ(ways(s, test_case.a, n), test_case.blocks_forced) << test_case.a;
                ASSERT_EQ(bits_of(sum_from(s, test_case.a, n, Progress{})), bits_of(expected))
                    << set->name << ", by the blocks: a = " << test_case.a << ", s = " << s;
            }
        }
    }
}

// The blocks with a plan that puts each edge of two binades 2^-12 of the sum
// later than the sums reach it: the blocks past the edge are met in another
// binade than planned and mapped anew, as a plan with its own margin never
// makes them, and every bit stays the plain steps'.
TEST(SumFromBlocks, PlanAgainstTheSumsStillExact) {
    const u64 n = (u64{1} << 20) + 777;
    const ForcedBlocks blocks_only;
    const ForcedPlanMargin late_edges(-0x1p-12);
    for (const u64 a : {two_to_32 + 12345, u64{10'000'000'000}, u64{123'456'789'012}, u64{1} << 50}) {
        const double plain_sum = sum_before(a);
        const long double gain = reference_closed_form(static_cast<long double>(a + n / 2)) -
                                 reference_closed_form(static_cast<long double>(a - 1));
        // Below the top of its binade by about the terms of half the stretch.
        const double below_edge = std::floor(static_cast<double>(std::ldexp(1.0L, std::ilogb(plain_sum) + 1) - gain));
        for (const double s : {plain_sum, below_edge}) {
            ASSERT_EQ(bits_of(sum_from(s, a, n, Progress{})),
                      bits_of(reference_loop(s, static_cast<long double>(a), n)))
                << "a = " << a << ", s = " << s;
        }
    }
}

#ifdef SUMA_ORACLE
TEST(SumFromFarPast2To32, MatchesOracle) {
    for (u64 a : {two_to_32 - 3000, u64{30'000'000'000}, u64{1} << 45}) {
        const u64 n = 20000;
        const double s = sum_before(a);
        const double expected = oracle_steps(s, a, n);
        EXPECT_EQ(ways(s, a, n), std::vector<Way>{plateaus}) << "a = " << a;
        EXPECT_EQ(bits_of(sum_from(s, a, n, Progress{})), bits_of(expected)) << "a = " << a;
        const ForcedBlocks blocks_only;
        EXPECT_EQ(ways(s, a, n), std::vector<Way>{blocks}) << "a = " << a;
        EXPECT_EQ(bits_of(sum_from(s, a, n, Progress{})), bits_of(expected)) << "by the blocks, a = " << a;
    }
}
#endif

// From partial sums no series of whole counts passes through: just below the
// top of a binade in every binade, with odd and even m, at every term size,
// and from sums the integers cannot carry.
TEST(SumFromAnySum, MatchesPlainLoop) {
    std::mt19937_64 rng(7);
    for (int k = 0; k <= 60; ++k) {
        for (int i = 0; i < 4; ++i) {
            const u64 m = two_to_53 - 1 - rng() % (u64{1} << (20 + i * 8));
            const double s = std::ldexp(static_cast<double>(m), k);
            const u64 a = 1 + rng() % 6'000'000'000;
            const u64 n = 1 + rng() % (1u << 17);
            ASSERT_EQ(bits_of(sum_from(s, a, n, Progress{})),
                      bits_of(reference_loop(s, static_cast<long double>(a), n)))
                << "s = " << s << ", a = " << a << ", n = " << n;
        }
    }
    const double others[] = {
        0.5, 12345.25, 0x1p200, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -3};
    for (double s : others) {
        EXPECT_EQ(bits_of(sum_from(s, 1000, 5000, Progress{})), bits_of(reference_loop(s, 1000, 5000))) << s;
        EXPECT_EQ(bits_of(sum_from(s, 5'000'000'000, 5000, Progress{})),
                  bits_of(reference_loop(s, 5'000'000'000, 5000)))
            << s;
    }
}

// A sum that is not finite stays what its first step makes it, however
// many terms are left: the series and the blocks, with each kernel set, take
// that one step (the plateaus' own test says the same of them).
TEST(SumFromAnySum, NotFiniteTakesOneStepInEveryWay) {
    const double not_finite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
    for (const double s : not_finite) {
        const double expected = reference_loop(s, 1e9L, 1);
        EXPECT_EQ(bits_of(sum_from(s, 1'000'000'000, u64{1} << 61, Progress{})), bits_of(expected)) << s;
        for (const Kernels* set : processor_kernels()) {
            EXPECT_EQ(bits_of(sum_by_blocks(s, 1'000'000'000, u64{1} << 40, {}, *set, Progress{})), bits_of(expected))
                << s << ", " << set->name;
        }
    }
}

// Random partial series, seeded: whole arguments, and fractional ones of any
// width from 1 to 61 bits, from 2 to past 2^62, sums from the series' own there and from just below the top of
// a binade, one core to three, every kernel set this processor has, against
// the x87 unit's plain steps, and every fourth natively against MPFR too.
// Whatever way the route sends them (the blocks, the plateaus, plain steps),
// every bit agrees.
TEST(SumFromRandom, PartialSeriesMatchPlainSteps) {
    std::mt19937_64 random(2026'12'19);
    const std::vector<const Kernels*> sets = processor_kernels();
    for (int i = 0; i < 400; ++i) {
        // Half of them whole; 61 bits leave the argument one bit above the point.
        const int F = random() % 2 == 0 ? 0 : 1 + static_cast<int>(random() % 61);
        const Fraction u{F == 0 ? 0 : (random() % (u64{1} << F)) | 1, F};
        // a on a log scale, its argument exact in long double (a below
        // 2^(63 - F)) and within the plateaus' limit.
        const int bits = 1 + static_cast<int>(random() % static_cast<u64>(62 - F));
        const u64 a = std::max<u64>(2, (u64{1} << bits) + random() % (u64{1} << bits));
        const u64 n = 1 + random() % (u64{1} << (6 + random() % 9));
        // Every argument exact in long double, as a series' arguments are.
        if (a > last_plateau_argument(u) - n || a + n > (u64{1} << (63 - F))) {
            continue;
        }
        const long double x = reference_argument(a, u);
        double s = sum_before(a, x - static_cast<long double>(a));
        if (random() % 3 == 0) {
            // Just below the top of s's binade.
            int e = 0;
            std::frexp(s, &e);
            s = std::ldexp(static_cast<double>(two_to_53 - 1 - random() % 4096), e - 53);
        }
        const ForcedCores cores(1 + static_cast<unsigned>(random() % 3));
        const ForcedKernels kernels(sets[random() % sets.size()]);
        const double result = sum_from(s, a, n, Progress{}, u);
        SCOPED_TRACE(testing::Message() << "s = " << s << ", a = " << a << ", u = " << u.ph << " * 2^-" << F
                                        << ", n = " << n);
        ASSERT_EQ(bits_of(result), bits_of(reference_loop(s, x, n)));
#ifdef SUMA_ORACLE
        if (i % 4 == 0) {
            ASSERT_EQ(bits_of(result), bits_of(oracle_steps_from(s, x, n)));
        }
#endif
    }
}

// Fractional counts, each fraction all the way: 1, 2, 26 and 52 bits (a
// double from 1e8 on has at most 26; only below 2 does it have 52, and a long
// double can have more), a fraction just above 0 and just below 1, counts
// whose first terms take the plain steps, and the 10^9 terms of 1e9 + 0.5.
TEST(SumFromFractional, MatchesPlainLoop) {
    struct Case {
        long double x;
        bool long_run;  // 10^8 plain steps and more: too slow under an emulator
    };
    const Case cases[] = {
        {4000.5L, false},
        {1234567.25L, false},
        {3000000.75L, false},
        {9999999.5L, false},
        {100'000'000.5L, true},
        {30'000'000.25L, false},
        {static_cast<long double>(123456789.123), true},
        {static_cast<long double>(1e8 + 0x1p-26), true},
        {static_cast<long double>(1e8 - 0x1p-26), true},
        {1.0L + 0x1p-52L, false},
        {1'000'000.0L + 0x1p-40L, false},
        {5000.0L + 0x1p-52L, false},
        {1'000'000'000.5L, true},
    };
    for (const Case& test_case : cases) {
#ifdef _WIN32
        if (test_case.long_run) {
            continue;  // natively only: under Wine the plain steps alone take minutes
            // (26 bits of fraction there: SumFromFractional.FarMatchesPlainLoop and the margin's windows)
        }
#endif
        const auto n = static_cast<u64>(test_case.x);
        EXPECT_EQ(bits_of(suma(test_case.x)),
                  bits_of(reference_loop(0, test_case.x - static_cast<long double>(n - 1), n)))
            << test_case.x;
    }
}

// Fractional arguments far up, from sums such as the series reaches there and
// from just below the top of their binade: across 2^51 with their half,
// across a change of the terms' scale, and 26 bits at 1.2e8; by the route the
// program takes, and by the blocks, forced, with each set of kernels.
TEST(SumFromFractional, FarMatchesPlainLoop) {
    struct Case {
        u64 a;
        Fraction u;
        Way way;  // of the program's own route
    };
    const Case cases[] = {
        {(u64{1} << 51) - 500'000, {1, 1}, plateaus},
        {next_form(500'000'000, {1, 2}) - 400'000, {1, 2}, blocks},
        {(u64{1} << 40) + 3, {3, 2}, plateaus},
        {123'456'000, {static_cast<u64>(0.123 * (1 << 26)), 26}, blocks},
        {77'777'777, {(u64{1} << 26) - 1, 26}, blocks},
    };
    const u64 n = (u64{1} << 20) + 777;
    for (const Case& test_case : cases) {
        const long double phi = reference_argument(0, test_case.u);
        const double plain_sum = sum_before(test_case.a, phi);
        const int exponent = std::ilogb(plain_sum);
        const double below_edge = std::ldexp(1.0, exponent + 1) - (sum_before(test_case.a + n / 2, phi) - plain_sum);
        for (double s : {plain_sum, below_edge}) {
            const double expected = reference_loop(s, reference_argument(test_case.a, test_case.u), n);
            ASSERT_EQ(ways(s, test_case.a, n, test_case.u), std::vector<Way>{test_case.way}) << test_case.a;
            ASSERT_EQ(bits_of(sum_from(s, test_case.a, n, Progress{}, test_case.u)), bits_of(expected))
                << "a = " << test_case.a << " + " << phi << ", s = " << s;
            const ForcedBlocks blocks_only;
            for (const Kernels* set : processor_kernels()) {
                const ForcedKernels forced(set);
                ASSERT_EQ(ways(s, test_case.a, n, test_case.u), std::vector<Way>{blocks}) << test_case.a;
                ASSERT_EQ(bits_of(sum_from(s, test_case.a, n, Progress{}, test_case.u)), bits_of(expected))
                    << set->name << ", by the blocks: a = " << test_case.a << " + " << phi << ", s = " << s;
            }
        }
    }
}

#ifdef SUMA_ORACLE
TEST(SumFromFractional, MatchesOracle) {
    for (const Fraction& u : {Fraction{1, 1}, Fraction{0x2345678, 26}}) {
        for (u64 a : {u64{50'000'000}, u64{1} << 45}) {
            const u64 n = 20000;
            const double s = sum_before(a, reference_argument(0, u));
            EXPECT_EQ(bits_of(sum_from(s, a, n, Progress{}, u)),
                      bits_of(oracle_steps_from(s, reference_argument(a, u), n)))
                << "a = " << a << ", F = " << u.F;
        }
    }
}
#endif

// Progress goes up to the whole and changes no bit, on one thread and on all,
// with whole terms, past 2^32 and fractional ones.
TEST(SumFromProgress, GrowsToWholeAndKeepsResult) {
    const double past_2_to_32 = sum_before(two_to_32 + 1);
    struct Case {
        double s;
        u64 a, n;
        Fraction u;
    };
    for (const Case& test_case : {Case{0, 1, 300000, {}}, Case{0, 1, 5000000, {}},
                                  Case{past_2_to_32, two_to_32 + 1, 3000000, {}}, Case{0, 1, 3000000, {1, 1}}}) {
        std::vector<std::pair<u64, u64>> reports;
        const double result = sum_from(
            test_case.s, test_case.a, test_case.n, [&](u64 done, u64 total) { reports.emplace_back(done, total); },
            test_case.u);
        EXPECT_EQ(bits_of(result), bits_of(sum_from(test_case.s, test_case.a, test_case.n, Progress{}, test_case.u)));
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << test_case.n;
        // One whole throughout, reached at the end.
        const u64 whole = reports.back().second;
        EXPECT_EQ(reports.back().first, whole) << test_case.n;
        EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [&](const auto& report) {
            return report.second == whole;
        })) << test_case.n;
    }
}

}  // namespace

// A call outside a unit's stated range stops the program with the broken
// condition in every build, release too, rather than give a wrong sum.
TEST(SumFromEntry, OutsideItsRangeStopsInEveryBuild) {
#if defined(_WIN32)
    GTEST_SKIP() << "no death tests in the Windows build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(sum_from(1.0, 0, 5, Progress{}), "broken assumption: a >= 1");
    // The last argument past 2^64 - 1: the route's arguments would wrap.
    EXPECT_DEATH(sum_from(1e30, ~u64{0} - 9, 100, Progress{}),
                 "broken assumption: arguments_within\\(a, n, ~u64\\{0\\}\\)");
    EXPECT_DEATH(sum_from(1.0, 2, 5, Progress{}, Fraction(3, 1)), "broken assumption: .*ph >> F");
    EXPECT_DEATH(last_below(Fraction(), 65), "broken assumption: .*bits <= 64");
    // Progress to report, and no budget to report it in.
    EXPECT_DEATH(sum_by_plateaus(
                     1e30, 1'000'000'000'000, 10, Fraction(), [](u64, u64) {}, 0),
                 "broken assumption: !progress \\|\\| budget >= 1");
#endif
}
