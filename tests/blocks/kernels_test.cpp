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
    std::vector<Block> b;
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
            const u64 end = next_form(a);
            b.push_back({a, end == 0 ? n : std::min(n, end - a)});
        }
    }
    return b;
}

// The map of the block by the kernels j, for the binade k.
Map map(const Kernels& j, const Block& b, int k) {
    Map w;
    const Form form = form_at(b.a);
    const std::optional<StepConstants> c = form_constants(k, form);
    if (!c) {
        w.ready = false;
        return w;
    }
    if (form.shape == Shape::exact) {
        map_with(j, w, ExactRun(b.a, b.n, *c));
    } else {
        std::vector<u64> v(b.n);
        EXPECT_TRUE(fill_terms(v.data(), b.a, b.n, form.f));
        map_with(j, w, v.data(), b.n, *c);
    }
    return w;
}

std::string describe(const Kernels& j, const Block& b, double s) {
    return std::string(j.name) + ": a = " + std::to_string(b.a) + ", n = " + std::to_string(b.n) +
           ", s = " + std::to_string(s);
}

TEST(Kernels, MapsMatchPlainSteps) {
    const std::vector<const Kernels*> kernels = processor_kernels();
    ASSERT_FALSE(kernels.empty());
    std::mt19937_64 rng(3);
    int checked = 0;
    for (const Block& b : blocks()) {
        // Partial sums such as the series reaches here, in their binade, with
        // both parities of m, and one near the binade's top.
        const double plain_sum = sum_before(b.a);
        const int k = std::max(0, std::ilogb(plain_sum) - 52);
        std::vector<double> sums;
        for (int i = 0; i < 3; ++i) {
            const u64 m = (u64{1} << 52) + rng() % (u64{1} << 51);
            sums.push_back(std::ldexp(static_cast<double>(m | (i & 1)), k));
        }
        sums.push_back(std::ldexp(static_cast<double>(two_to_53 - 3), k));
        const Map reference_map = map(*kernels.back(), b, k);
        for (const Kernels* j : kernels) {
            const Map w = map(*j, b, k);
            ASSERT_EQ(w.ready, reference_map.ready) << describe(*j, b, 0);
            if (w.ready) {
                ASSERT_EQ(w.tie, reference_map.tie) << describe(*j, b, 0);
                ASSERT_EQ(w.P, reference_map.P) << describe(*j, b, 0);
                ASSERT_EQ(w.R, reference_map.R) << describe(*j, b, 0);
            }
#if SUMA_LONG_DOUBLE_X87  // the reference loop is the x87 unit's
            for (double s : sums) {
                const double expected = reference_loop(s, static_cast<long double>(b.a), b.n);
                double z = s;
                if (apply_map(w, z, split_sum(s))) {
                    ++checked;
                    ASSERT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(expected)) << describe(*j, b, s);
                } else if (w.ready) {
                    // Refused only where the sum leaves its binade.
                    ASSERT_GE(expected, std::ldexp(1.0, 53 + k)) << describe(*j, b, s);
                }
            }
#endif
        }
    }
#if SUMA_LONG_DOUBLE_X87
    EXPECT_GT(checked, 500);
#endif
}

// Both ways a tie can go: kernels step each 64-term piece with a tie one by
// one, so a block with many ties must still agree with the plain steps.
TEST(Kernels, StretchesWithTiesGoStepByStep) {
    for (const Kernels* j : processor_kernels()) {
        // Around 2^53 the sum is 2^53 + even numbers only: k = 1 with ties at
        // every odd term's half.
        const Block b{208000, 4096};
        const double s = std::ldexp(static_cast<double>((u64{1} << 52) + 12345), 1);
        const Map w = map(*j, b, 1);
        double z = s;
        ASSERT_TRUE(apply_map(w, z, split_sum(s))) << j->name;
        EXPECT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(reference_loop(s, b.a, b.n))) << j->name;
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
                Block b{a - offset, 140};
                const u64 end = next_form(b.a);
                if (form_at(b.a).shape != form_at(a).shape || (end != 0 && end < b.a + b.n)) {
                    continue;  // a block lies in one form
                }
                for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                    const double s = std::ldexp(static_cast<double>(m), o.k);
                    const double expected = reference_loop(s, static_cast<long double>(b.a), b.n);
                    for (const Kernels* j : processor_kernels()) {
                        double z = s;
                        ASSERT_TRUE(apply_map(map(*j, b, o.k), z, split_sum(s))) << describe(*j, b, s);
                        ASSERT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(expected)) << describe(*j, b, s);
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
        Lane p;
        p.upper = i + 1 == n ? upper_ : 0;
        return p;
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
    for (const Case& p : cases) {
        EXPECT_EQ(within_contract(TestRun(p.n, p.j, p.base_gain, p.upper)), p.within_contract)
            << "n = " << p.n << ", j = " << p.j << ", base_gain = " << p.base_gain << ", upper = " << p.upper;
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
    for (const Kernels* j : processor_kernels()) {
        Map w;
        map_with(*j, w, TestRun(100, 0, 0, two_to_53));
        EXPECT_FALSE(w.ready) << j->name;
        StepConstants c;
        const std::vector<u64> v(100, two_to_53);
        Map z;
        map_with(*j, z, v.data(), v.size(), c);
        EXPECT_FALSE(z.ready) << j->name;
    }
}

TEST(Kernels, ChoiceIsOneOfAvailable) {
    const std::vector<const Kernels*> available = processor_kernels();
    const Kernels* chosen = chosen_kernels();
    if (chosen != nullptr) {
        EXPECT_EQ(chosen, available.front());
    }
    force_kernels(available.back());
    EXPECT_EQ(chosen_kernels(), available.back());
    force_kernels(nullptr);
    EXPECT_EQ(chosen_kernels(), chosen);
}

}  // namespace
