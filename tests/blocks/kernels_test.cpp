// Every set of kernels this processor has, called directly, also those that the
// choice of instruction set passes over: the maps they make for blocks of every
// form give, applied to a partial sum, what the plain extended steps give, and
// every set makes the very same map. Where there is no x87 unit (64-bit Arm)
// the maps of the sets against each other, the plain steps being the tables'.

#include "blocks/kernels/kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "blocks/kernels/choice.h"
#include "extended/steps.h"
#include "support/reference_loop.h"

namespace {

struct Block {
    u64 a;
    u64 n;
};

// Blocks in both forms: exact terms, and the x87 unit's terms at several
// scales, where 3a^2 starts to round, where odd terms start to round to an
// even number of quarters, and where a * a does.
std::vector<Block> blocks() {
    std::vector<Block> list;
    std::mt19937_64 rng(11);
    const u64 starts[] = {1000,
                          50'000'000,
                          last_whole_argument - 7000,
                          last_whole_argument + 1,
                          last_exact_argument - 77,
                          3'000'000'001,
                          3'506'826'112,
                          4'294'000'000,
                          two_to_32,
                          10'000'000'003,
                          u64{1} << 40,
                          999'999'999'999'999};
    for (u64 a : starts) {
        for (u64 n : {u64{1}, u64{63}, u64{64}, u64{65}, u64{1000}, u64{5000} + rng() % 3000}) {
            // A block lies in one form.
            const u64 end = next_form(a, Fraction{});
            list.push_back({a, end == 0 ? n : std::min(n, end - a)});
        }
    }
    return list;
}

// The map of the block by the kernels, for the binade k.
Map map_of(const Kernels& kernels, const Block& block, int k) {
    Map map;
    const Form form = form_at(block.a, Fraction{});
    const std::optional<StepConstants> c = form_constants(k, form);
    if (!c) {
        map.ready = false;
        return map;
    }
    if (form.shape == Shape::exact) {
        map_with(kernels, map, ExactRun(block.a, block.n, *c));
    } else {
        std::vector<u64> v(block.n);
        EXPECT_TRUE(fill_terms(v.data(), block.a, block.n, form.f, Fraction{}));
        map_with(kernels, map, v.data(), block.n, *c);
    }
    return map;
}

std::string describe(const Kernels& kernels, const Block& block, double s) {
    return std::string(kernels.name) + ": a = " + std::to_string(block.a) + ", n = " + std::to_string(block.n) +
           ", s = " + std::to_string(s);
}

TEST(Kernels, MapsMatchPlainSteps) {
    const std::vector<const Kernels*> kernels = processor_kernels();
    ASSERT_FALSE(kernels.empty());
    std::mt19937_64 rng(3);
    [[maybe_unused]] int checked = 0;  // counted against the x87 unit's loop alone
    for (const Block& block : blocks()) {
        // Partial sums such as the series reaches here, in their binade, with
        // both parities of m, and one near the binade's top.
        const double plain_sum = sum_before(block.a);
        const int k = std::max(0, std::ilogb(plain_sum) - 52);
        std::vector<double> sums;
        for (int i = 0; i < 3; ++i) {
            const u64 m = (u64{1} << 52) + rng() % (u64{1} << 51);
            sums.push_back(std::ldexp(static_cast<double>(m | (i & 1)), k));
        }
        sums.push_back(std::ldexp(static_cast<double>(two_to_53 - 3), k));
        const Map reference_map = map_of(*kernels.back(), block, k);
        for (const Kernels* set : kernels) {
            const Map map = map_of(*set, block, k);
            ASSERT_EQ(map.ready, reference_map.ready) << describe(*set, block, 0);
            if (map.ready) {
                ASSERT_EQ(map.tie, reference_map.tie) << describe(*set, block, 0);
                ASSERT_EQ(map.P, reference_map.P) << describe(*set, block, 0);
                ASSERT_EQ(map.R, reference_map.R) << describe(*set, block, 0);
            }
#if SUMA_LONG_DOUBLE_X87  // the reference loop is the x87 unit's
            for (double s : sums) {
                const double expected = reference_loop(s, static_cast<long double>(block.a), block.n);
                double result = s;
                if (apply_map(map, result, split_sum(s, Fraction{}))) {
                    ++checked;
                    ASSERT_EQ(std::bit_cast<u64>(result), std::bit_cast<u64>(expected)) << describe(*set, block, s);
                } else if (map.ready) {
                    // Refused only where the sum leaves its binade.
                    ASSERT_GE(expected, std::ldexp(1.0, 53 + k)) << describe(*set, block, s);
                }
            }
#endif
        }
    }
#if SUMA_LONG_DOUBLE_X87
    EXPECT_GT(checked, 500);
#endif
}

// Both ways a tie can go: kernels settle each 64-term piece with a tie group
// by group, and step a group with a tie one by one, so a block with many
// ties, several in a piece, must still agree with the plain steps.
TEST(Kernels, StretchesWithTiesGoStepByStep) {
    for (const Kernels* set : processor_kernels()) {
        // Around 2^53 the sum is 2^53 + even numbers only: k = 1 with ties at
        // every odd term's half.
        const Block block{208000, 4096};
        const double s = std::ldexp(static_cast<double>((u64{1} << 52) + 12345), 1);
        const Map map = map_of(*set, block, 1);
        double result = s;
        ASSERT_TRUE(apply_map(map, result, split_sum(s, Fraction{}))) << set->name;
        EXPECT_EQ(std::bit_cast<u64>(result), std::bit_cast<u64>(reference_loop(s, block.a, block.n))) << set->name;
    }
}

// Where the low bits of a term fall right at the edges of the two thresholds
// (step_model/binade.h), its last bits decide, as the x87 unit rounded them
// at its scale. Such terms are rare, so they are sought out: every
// argument of a stretch whose term's low k bits lie within 8 of h - q or
// h + q, with the blocks around it (vector pieces and a tail) summed from
// binades where those bits count, with both parities of m.
TEST(Kernels, TermsAtRoundingThresholds) {
    struct RegionCase {
        u64 from;
        int k;
    };
    // 140 terms of up to 2^66 fit in a binade from 2^74 on.
    const RegionCase regions[] = {
        {2'300'000'000, 22}, {3'000'000'000, 22}, {3'506'826'112, 22}, {4'000'000'000, 22}, {10'000'000'000, 26}};
    for (const RegionCase& o : regions) {
        const long double magnitude = std::ldexp(1.0L, o.k);
        const long double h = magnitude / 2, q = std::ldexp(1.0L, o.k - 12);
        std::vector<u64> hits;
        for (u64 a = o.from; a < o.from + (u64{1} << 23) && hits.size() < 40; ++a) {
            const long double L = std::fmod(reference_term(static_cast<long double>(a)), magnitude);
            if (std::fabs(L - (h - q)) <= 8 || std::fabs(L - (h + q)) <= 8) {
                hits.push_back(a);
            }
        }
        ASSERT_GE(hits.size(), 8u) << o.from;
        for (u64 a : hits) {
            for (u64 offset : {u64{3}, u64{70}}) {
                Block block{a - offset, 140};
                const u64 end = next_form(block.a, Fraction{});
                if (form_at(block.a, Fraction{}).shape != form_at(a, Fraction{}).shape ||
                    (end != 0 && end < block.a + block.n)) {
                    continue;  // a block lies in one form
                }
                for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                    const double s = std::ldexp(static_cast<double>(m), o.k);
                    const double expected = reference_loop(s, static_cast<long double>(block.a), block.n);
                    for (const Kernels* set : processor_kernels()) {
                        double result = s;
                        ASSERT_TRUE(apply_map(map_of(*set, block, o.k), result, split_sum(s, Fraction{})))
                            << describe(*set, block, s);
                        ASSERT_EQ(std::bit_cast<u64>(result), std::bit_cast<u64>(expected)) << describe(*set, block, s);
                    }
                }
            }
        }
    }
}

// A run that says what its last term's bounds are, and nothing else.
class TestRun : public Run {
public:
    TestRun(u64 n_, int j_, u64 base_gain_, u64 upper) : upper_(upper) {
        n = n_;
        j = j_;
        base_gain = base_gain_;
    }
    Lane lane(u64 i, u64) const override {
        Lane lane;
        lane.upper = i + 1 == n ? upper_ : 0;
        return lane;
    }
    u64 second_difference(u64) const override { return 0; }
    u64 largest_upper() const override { return upper_; }
    void step_by_step(Map&, u64, u64) const override {}

private:
    u64 upper_;
};

// The kernels' contract at its edges: the largest gain, base_gain included,
// must stay below 2^53, and the shift must be a lane's.
TEST(Kernels, ContractAtEdges) {
    struct Case {
        u64 n;
        int j;
        u64 base_gain;
        u64 upper;
        bool within_contract;
    };
    const u64 largest = two_to_53 - 1;
    const Case cases[] = {
        {100, 0, 0, largest, true},
        {100, 0, 0, two_to_53, false},
        {100, 10, 0, (largest << 10) | 1023, true},
        {100, 10, 0, two_to_53 << 10, false},
        {100, 10, 5, (largest - 5) << 10, true},
        {100, 10, 5, (largest - 4) << 10, false},
        {100, 0, largest, 0, true},
        {100, 0, two_to_53, 0, false},
        {100, 63, 0, ~u64{0}, true},
        {100, 64, 0, 0, false},
        {100, -1, 0, 0, false},
        {0, 0, 0, 0, false},
    };
    for (const Case& test_case : cases) {
        EXPECT_EQ(within_contract(TestRun(test_case.n, test_case.j, test_case.base_gain, test_case.upper)),
                  test_case.within_contract)
            << "n = " << test_case.n << ", j = " << test_case.j << ", base_gain = " << test_case.base_gain
            << ", upper = " << test_case.upper;
    }
    // A buffer by its largest term, wherever that is.
    StepConstants c;
    c.j = 10;
    c.round_up = 511;
    std::vector<u64> v(64, 1000);
    v[17] = (largest << 10) - 511;
    EXPECT_TRUE(within_contract(v.data(), v.size(), c));
    v[17] += 1024;
    EXPECT_FALSE(within_contract(v.data(), v.size(), c));
}

// Through the one way in, a run whose gains reach 2^53 leaves the map not
// ready, and no kernel is called: from every set alike.
TEST(Kernels, MapRefusesOutsideContract) {
    for (const Kernels* set : processor_kernels()) {
        Map run_map;
        map_with(*set, run_map, TestRun(100, 0, 0, two_to_53));
        EXPECT_FALSE(run_map.ready) << set->name;
        StepConstants c;
        const std::vector<u64> v(100, two_to_53);
        Map buffer_map;
        map_with(*set, buffer_map, v.data(), v.size(), c);
        EXPECT_FALSE(buffer_map.ready) << set->name;
    }
}

TEST(Kernels, ChoiceIsOneOfAvailable) {
    const std::vector<const Kernels*> available = processor_kernels();
    const Kernels* chosen = chosen_kernels();
    if (chosen != nullptr) {
        EXPECT_EQ(chosen, available.front());
    }
    {
        const ForcedKernels forced(available.back());
        EXPECT_EQ(chosen_kernels(), available.back());
    }
    EXPECT_EQ(chosen_kernels(), chosen);
}

}  // namespace
