// The route of a series: a table of series, small to far and whole to
// fractional, each with every set of kernels and with none, and the ways the
// route sends their terms; and where the plateaus start, which must not
// depend on where the series ends.

#include "series/route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blocks/kernels/choice.h"
#include "support/reference_loop.h"

namespace {

using enum Way;

const char* name(Way s) {
    return s == plain_steps ? "plain_steps" : s == blocks ? "blocks" : "plateaus";
}

std::string describe(const Route& t) {
    std::string o;
    for (const Stretch& d : t.stretches) {
        o += std::string(name(d.way)) + "(" + std::to_string(d.a) + " +" + std::to_string(d.n) + ") ";
    }
    return o;
}

std::vector<Way> ways(const Route& t) {
    std::vector<Way> w;
    for (const Stretch& d : t.stretches) {
        w.push_back(d.way);
    }
    return w;
}

// What every route must be: its stretches in order, each taking at least one
// term, together every term once, with the budget their sum.
void check_whole(const Route& t, u64 a, u64 n) {
    u64 next_argument = a, budget = 0;
    for (const Stretch& d : t.stretches) {
        ASSERT_EQ(d.a, next_argument) << describe(t);
        ASSERT_GE(d.n, 1u) << describe(t);
        ASSERT_GE(d.weight, 1u) << describe(t);
        ASSERT_GE(d.budget, d.weight) << describe(t);
        next_argument += d.n;
        budget += d.budget;
    }
    EXPECT_EQ(next_argument - a, n) << describe(t);
    EXPECT_EQ(budget, t.budget) << describe(t);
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
    for (const Kernels* j : kernel_sets) {
        for (const Case& p : cases) {
            SCOPED_TRACE(std::string(j == nullptr ? "no kernels" : j->name) + ": " + p.what);
            const Route t = plan_route(p.s, p.a, p.n, p.u, j);
            check_whole(t, p.a, p.n);
            // The scalar kernels are slow enough that the plateaus pay from 3.4e8 on.
            const bool vector = j != nullptr && std::string(j->name) != "scalar";
            if (j == nullptr) {
                EXPECT_EQ(ways(t), p.without_kernels) << describe(t);
            } else if (vector || p.n < 500'000'000) {
                EXPECT_EQ(ways(t), p.with_kernels) << describe(t);
            }
        }
    }
}

// With the blocks forced (for tests), they take every term up to their limit,
// and only the plateaus the terms past it.
TEST(Route, ForcedBlocksReachTheirLimit) {
    const Kernels* j = processor_kernels().back();
    force_blocks(true);
    const Route far = plan_route(sum_before(1'000'000'000'000'000, 0), 1'000'000'000'000'000, 1 << 20, {}, j);
    const Route across_limit = plan_route(sum_before(two_to_62 - 1000, 0), two_to_62 - 1000, 5000, {}, j);
    const Route fractional_part = plan_route(0, 1, 1'000'000'000'000, {1, 2}, j);
    force_blocks(false);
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
    for (const Kernels* j : kernel_sets) {  // fastest first
        SCOPED_TRACE(j == nullptr ? "no kernels" : j->name);
        for (const Fraction& u : {Fraction{}, Fraction{1, 2}}) {
            const auto start = [&](u64 n) {
                for (const Stretch& d : plan_route(0, 1, n, u, j).stretches) {
                    if (d.way == plateaus) {
                        return d.a;
                    }
                }
                return u64{0};
            };
            const u64 p = start(10'000'000'000);
            ASSERT_GT(p, 0u);
            for (u64 n : {u64{20'000'000'000}, u64{1'000'000'000'000}, u64{1'000'000'000'000'000}, ~u64{0}}) {
                EXPECT_EQ(start(n), p) << n;
            }
            // A series that ends past the start, by a term or by far, starts
            // its plateaus there too.
            EXPECT_EQ(start(p), p);
            EXPECT_EQ(start(p + 1'000'000), p);
            EXPECT_LE(p, earlier);
            for (const RangeCase& z : ranges) {
                if (j != nullptr && std::string(j->name) == z.kernels) {
                    EXPECT_GE(static_cast<double>(p), z.from);
                    EXPECT_LE(static_cast<double>(p), z.to);
                }
            }
            if (u.F == 0) {
                earlier = p;
            }
        }
    }
}

}  // namespace
