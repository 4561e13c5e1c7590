// The route of a series: a table of series, small to far and whole to
// fractional, each with every set of kernels and with none, and the ways the
// route sends their terms; and where the plateaus start, which must not
// depend on where the series ends.

#include "series/route.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <string>
#include <vector>

#include "blocks/kernels/choice.h"
#include "support/reference_loop.h"

namespace {

using enum Way;

const char* name(Way way) {
    return way == plain_steps ? "plain_steps" : way == blocks ? "blocks" : "plateaus";
}

std::string describe(const Route& route) {
    std::string o;
    for (const Stretch& stretch : route.stretches) {
        o += std::string(name(stretch.way)) + "(" + std::to_string(stretch.a) + " +" + std::to_string(stretch.n) + ") ";
    }
    return o;
}

std::vector<Way> ways(const Route& route) {
    std::vector<Way> result;
    for (const Stretch& stretch : route.stretches) {
        result.push_back(stretch.way);
    }
    return result;
}

// What every route must be: its stretches in order, each taking at least one
// term, together every term once, with the budget their sum.
void check_whole(const Route& route, u64 a, u64 n) {
    u64 next_argument = a, budget = 0;
    for (const Stretch& stretch : route.stretches) {
        ASSERT_EQ(stretch.a, next_argument) << describe(route);
        ASSERT_GE(stretch.n, 1u) << describe(route);
        ASSERT_GE(stretch.weight, 1u) << describe(route);
        ASSERT_GE(stretch.budget, stretch.weight) << describe(route);
        next_argument += stretch.n;
        budget += stretch.budget;
    }
    EXPECT_EQ(next_argument - a, n) << describe(route);
    EXPECT_EQ(budget, route.budget) << describe(route);
}

constexpr u64 two_to_62 = u64{1} << 62;

struct Case {
    const char* what;
    double s;
    u64 a, n;
    Fraction u;
    std::vector<Way> with_kernels;     // with any set of vector kernels
    std::vector<Way> without_kernels;  // with none (plain steps in their place)
};

TEST(Route, EverySeriesEveryKernels) {
    const Case cases[] = {
        {"small, whole", 0, 1, 5000, {}, {blocks}, {plain_steps}},
        {"1e8, whole", 0, 1, 100'000'000, {}, {blocks}, {plain_steps}},
        {"1e12, past 2^32", 0, 1, 1'000'000'000'000, {}, {blocks, plateaus}, {plain_steps, plateaus}},
        {"2^64 - 1, the longest", 0, 1, ~u64{0}, {}, {blocks, plateaus}, {plain_steps, plateaus}},
        {"1e8 + 0.5", 0, 1, 100'000'000, {1, 1}, {plain_steps, blocks}, {plain_steps}},
        {"1e12 + 0.25", 0, 1, 1'000'000'000'000, {1, 2}, {plain_steps, blocks, plateaus}, {plain_steps, plateaus}},
        {"a fraction of 63 bits: neither blocks nor plateaus", 0, 1, 3'000'000, {1, 63}, {plain_steps}, {plain_steps}},
        {"a fraction of 40 bits past the blocks' limit",
         sum_before(u64{1} << 22, 0.5),
         (u64{1} << 22) + 5,
         1'000'000,
         {u64{1} << 39, 40},
         {plain_steps},
         {plain_steps}},
        {"far up, from the series' own sum",
         sum_before(1'000'000'000'000'000, 0),
         1'000'000'000'000'000,
         1 << 20,
         {},
         {plateaus},
         {plateaus}},
        {"from a sum the plateaus do not pay against", 0, 1'000'000'000'000, 10'000, {}, {blocks}, {plain_steps}},
        {"past the blocks' limit", sum_before(two_to_62 - 1000, 0), two_to_62 - 1000, 5000, {}, {plateaus}, {plateaus}},
    };
    std::vector<const Kernels*> kernel_sets = processor_kernels();
    kernel_sets.push_back(nullptr);
    for (const Kernels* set : kernel_sets) {
        for (const Case& test_case : cases) {
            SCOPED_TRACE(std::string(set == nullptr ? "no kernels" : set->name) + ": " + test_case.what);
            const Route route = plan_route(test_case.s, test_case.a, test_case.n, test_case.u, set);
            check_whole(route, test_case.a, test_case.n);
            // The scalar kernels are slow enough that the plateaus pay from 3.4e8 on.
            const bool vector = set != nullptr && std::string(set->name) != "scalar";
            if (set == nullptr) {
                EXPECT_EQ(ways(route), test_case.without_kernels) << describe(route);
            } else if (vector || test_case.n < 500'000'000) {
                EXPECT_EQ(ways(route), test_case.with_kernels) << describe(route);
            }
        }
    }
}

// With the blocks forced (for tests), they take every term up to their limit,
// and only the plateaus the terms past it.
TEST(Route, ForcedBlocksReachTheirLimit) {
    const Kernels* kernels = processor_kernels().back();
    std::optional<ForcedBlocks> forced(std::in_place);
    const Route far = plan_route(sum_before(1'000'000'000'000'000, 0), 1'000'000'000'000'000, 1 << 20, {}, kernels);
    const Route across_limit = plan_route(sum_before(two_to_62 - 1000, 0), two_to_62 - 1000, 5000, {}, kernels);
    const Route fractional_part = plan_route(0, 1, 1'000'000'000'000, {1, 2}, kernels);
    forced.reset();
    EXPECT_EQ(ways(far), std::vector<Way>{blocks}) << describe(far);
    ASSERT_EQ(ways(across_limit), (std::vector<Way>{blocks, plateaus})) << describe(across_limit);
    EXPECT_EQ(across_limit.stretches[1].a, two_to_62) << describe(across_limit);
    EXPECT_EQ(ways(fractional_part), (std::vector<Way>{plain_steps, blocks})) << describe(fractional_part);
}

// Where the plateaus start, for a whole series from 1 and for one with a
// fraction: the same for every count past it, later with faster kernels, and
// in the range the speeds of the kernels put it.
TEST(Route, PlateausStartAtSamePlaceForEveryCount) {
    struct RangeCase {
        const char* kernels;
        double from, to;
    };
    const RangeCase ranges[] = {
        {"avx512", 8e8, 1.5e9}, {"avx2", 8e8, 1.5e9}, {"sse2", 5e8, 1e9}, {"neon", 5e8, 1e9}, {"scalar", 2.5e8, 5e8}};
    std::vector<const Kernels*> kernel_sets = processor_kernels();
    kernel_sets.push_back(nullptr);
    u64 earlier = ~u64{0};
    for (const Kernels* set : kernel_sets) {  // fastest first
        SCOPED_TRACE(set == nullptr ? "no kernels" : set->name);
        for (const Fraction& u : {Fraction{}, Fraction{1, 2}}) {
            const auto start = [&](u64 n) {
                for (const Stretch& stretch : plan_route(0, 1, n, u, set).stretches) {
                    if (stretch.way == plateaus) {
                        return stretch.a;
                    }
                }
                return u64{0};
            };
            const u64 first = start(10'000'000'000);
            ASSERT_GT(first, 0u);
            for (u64 n : {u64{20'000'000'000}, u64{1'000'000'000'000}, u64{1'000'000'000'000'000}, ~u64{0}}) {
                EXPECT_EQ(start(n), first) << n;
            }
            // A series that ends past the start, by a term or by far, starts
            // its plateaus there too.
            EXPECT_EQ(start(first), first);
            EXPECT_EQ(start(first + 1'000'000), first);
            EXPECT_LE(first, earlier);
            for (const RangeCase& range : ranges) {
                if (set != nullptr && std::string(set->name) == range.kernels) {
                    EXPECT_GE(static_cast<double>(first), range.from);
                    EXPECT_LE(static_cast<double>(first), range.to);
                }
            }
            if (u.F == 0) {
                earlier = first;
            }
        }
    }
}

}  // namespace
