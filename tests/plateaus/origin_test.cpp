// The walk's three parts taken apart, against T itself in 256-bit integers:
// the state (plateaus/origin.h) after every step and every move of the
// origin, the end of the region each term lies in (plateaus/region_end.h)
// against a scan of the exact terms, and the runs (plateaus/region_runs.h)
// against the same plateaus applied one exact term at a time.

#include "plateaus/origin.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <random>

#include "plateaus/region_end.h"
#include "plateaus/region_runs.h"
#include "support/big_integers.h"

namespace {

struct OriginCase {
    const char* what;
    u64 a0;
    Fraction u;
    int K;      // the binade's unit 2^K
    u64 count;  // terms from a0
    bool runs;  // whether runs take regions here (not where a term passes many levels)
};

// Each K puts several terms on a level or several levels on a term, so that
// regions of both kinds hold terms, some runs go far and some stop at once.
const OriginCase cases[] = {
    {"whole, ten terms a level", 1'000'000, {}, 26, 3000, true},
    {"whole, a level a term", 1'000'000, {}, 22, 3000, true},
    {"whole, levels of their own", 1'000'000, {}, 17, 1500, false},
    {"eighths, ten terms a level", 300'000, {5, 3}, 30, 3000, true},
    {"whole, across 2^15 of the gain", 2'418'582, {}, 29, 6000, true},
};

// What a random window is called: it is in no table, and reaches what it
// happens to.
const char* const random_case = "a random window";

// The same in 128 bits: T's growth past what 64 bits hold.
const OriginCase wide_cases[] = {
    {"26 bits, ten terms a level", 123'456'789, {0x1f7ced9, 26}, 86, 3000, true},
    {"26 bits, a level a term", 123'456'789, {0x1f7ced9, 26}, 82, 3000, true},
};

template <class Int>
Int from_big(const Big& x);
template <>
u64 from_big<u64>(const Big& x) {
    return u64{x.w[0]} | u64{x.w[1]} << 32;
}
template <>
U128 from_big<U128>(const Big& x) {
    return U128(u64{x.w[2]} | u64{x.w[3]} << 32, u64{x.w[0]} | u64{x.w[1]} << 32);
}

Big big_of(u64 x) {
    return Big::z(x);
}
Big big_of(const U128& x) {
    return Big::z(x.low()) + Big::z(x.high()).shifted_left(64);
}

// Where the exact term at a0 + d stands: floor((T + h + q) / 2^K) and the rest.
struct Exact {
    const OriginCase& c;
    Big h_plus_q = Big::pow2(c.K - 1) + Big::pow2(c.K - K_q);

    Big shifted(u64 d) const { return exact_term_big(c.a0 + d, c.u.ph, c.u.F) + h_plus_q; }
    u64 gain(u64 d) const { return from_big<u64>(shifted(d).shifted_right(c.K)); }
    Big L(u64 d) const { return shifted(d).modulo(c.K); }
    // Whether it ties, by the exact classifier (margin 0).
    bool ties(u64 d) const {
        const Big two_q = Big::pow2(c.K - K_q + 1);
        return L(d) <= two_q;
    }
    // T's growth from the term at a0 to the next.
    Big growth(u64 d) const {
        return exact_term_big(c.a0 + d + 1, c.u.ph, c.u.F) - exact_term_big(c.a0 + d, c.u.ph, c.u.F);
    }
};

template <class Int>
void expect_state(const Exact& exact, u64 a_origin, const Origin<Int>& origin, const Position<Int>& at) {
    const u64 d = a_origin - exact.c.a0 + at.d;
    ASSERT_EQ(origin.argument(at), exact.c.a0 + d);
    ASSERT_EQ(origin.gain(at), exact.gain(d)) << "at d = " << d;
    ASSERT_TRUE(big_of(at.L) == exact.L(d)) << "L at d = " << d;
    ASSERT_TRUE(big_of(origin.growth_to_next(at)) == exact.growth(d)) << "growth at d = " << d;
}

// The value after the terms [from, to) one at a time, each by its exact
// gain and tie; none where one leaves the binade.
std::optional<u64> stepped_one_by_one(const Exact& exact, u64 value, u64 from, u64 to) {
    for (u64 d = from; d < to; ++d) {
        u64 next = 0;
        if (!plateau_in_binade(value, exact.gain(d), exact.ties(d), 1, next)) {
            return std::nullopt;
        }
        value = next;
    }
    return value;
}

template <class Int>
void check_walk_by_parts(const OriginCase& c) {
    SCOPED_TRACE(c.what);
    const Exact exact{c};
    const Thresholds<Int> thresholds(c.K);
    const Int L0 = from_big<Int>(exact.L(0));
    const Int dT0 = from_big<Int>(exact.growth(0));
    Origin<Int> origin(thresholds, c.a0, c.count, exact.gain(0), L0, dT0, c.u.F);
    u64 a_origin = c.a0;  // the origin's argument
    Position<Int> at = origin.start();
    u64 ends_checked = 0, runs_taken = 0;
    const u64 value = u64{1} << 50;
    for (u64 step = 0; a_origin - c.a0 + at.d + 1 < c.count; ++step) {
        expect_state(exact, a_origin, origin, at);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
        const u64 d = a_origin - c.a0 + at.d;  // from the case's a0
        const Standing standing = origin.standing(at);
        if (standing != Standing::uncertain) {
            // The region's end: the first term past its bound, by a scan.
            const Int& bound = standing == Standing::tie ? origin.regions().tie_to : origin.regions().no_tie_to;
            const Big Z = Big::z(origin.gain(at)).shifted_left(c.K) + big_of(bound);
            const u64 left = origin.count() - at.d;
            // d = count is the term past the walk's last; past it, every
            // term left lies in the region.
            u64 past = d + 1;
            while (past <= c.count && exact.shifted(past) <= Z) {
                ++past;
            }
            const RegionEnd<Int> end = region_end_slowly(origin, at, standing, left);
            if (end.kind != RegionEnd<Int>::move_origin) {
                ++ends_checked;
                if (past > c.count) {
                    EXPECT_EQ(end.kind, RegionEnd<Int>::rest) << "at d = " << d;
                } else {
                    EXPECT_EQ(end.kind, RegionEnd<Int>::past) << "at d = " << d;
                    EXPECT_EQ(a_origin - c.a0 + end.D, past) << "at d = " << d;
                    EXPECT_EQ(end.terms, past - d);
                    const RegionEnd<Int> quick = region_end_quickly(origin, at, standing, left);
                    if (quick.kind != RegionEnd<Int>::missed) {
                        EXPECT_EQ(quick.D, end.D);
                        EXPECT_TRUE(quick.W == end.W);
                    }
                    // Stepped there, the position is the exact state.
                    Position<Int> there = at;
                    if (origin.step_to(there, end.D, end.W) == Stepped::same_width) {
                        expect_state(exact, a_origin, origin, there);
                    }
                }
            }
            // The runs from here: their state and value as one term at a time.
            if (step % 7 == 0) {
                for (const bool level : {true, false}) {
                    if (level && !(standing == Standing::no_tie && origin.level_runs_pay())) {
                        continue;
                    }
                    const RegionRun<Int> run =
                        level ? level_run(origin, at, value) : region_run(origin, at, standing, value, true);
                    if (run.regions == 0) {
                        continue;
                    }
                    ++runs_taken;
                    expect_state(exact, a_origin, origin, run.at);
                    const std::optional<u64> expected = stepped_one_by_one(exact, value, d, d + run.at.d - at.d);
                    ASSERT_TRUE(expected.has_value()) << "a run past the binade, from d = " << d;
                    EXPECT_EQ(run.value, *expected) << (level ? "level" : "region") << " run from d = " << d;
                }
            }
        }
        if (!origin.can_step_one(at)) {
            a_origin += at.d;
            origin = Origin<Int>::moved(origin, at);
            at = origin.start();
        }
        const Stepped stepped = origin.step_one(at);
        ASSERT_NE(stepped, Stepped::gain_too_large);
        if (stepped == Stepped::wider_gain) {
            a_origin += at.d;
            origin = Origin<Int>::moved(origin, at);
            at = origin.start();
        }
    }
    // Each case of the tables reaches what it is there for.
    if (c.what != random_case) {
        EXPECT_GT(ends_checked, c.count / 4);
        EXPECT_EQ(runs_taken > 0, c.runs);
    }
}

TEST(WalkByParts, SixtyFourBitsAgainstExactTerms) {
    for (const OriginCase& c : cases) {
        check_walk_by_parts<u64>(c);
    }
}

// Seeded random windows in 64 bits, whole and fractional, each in a binade
// where a term passes from half a level to sixteen levels to the next, so
// that the state steps one level, two, or many at once, in the runs and out.
TEST(WalkByParts, RandomWindowsAgainstExactTerms) {
    std::mt19937_64 random(2026'12'20);
    for (int i = 0; i < 40; ++i) {
        const int F = random() % 2 == 0 ? 0 : 1 + static_cast<int>(random() % 12);
        const Fraction u{F == 0 ? 0 : (random() % (u64{1} << F)) | 1, F};
        const u64 a0 = 100'000 + random() % 10'000'000;
        // dT is about 6 a0 2^2F units: its bits, less 4 to plus 1.
        const int growth_bits = std::ilogb(6.0 * static_cast<double>(a0)) + 2 * F;
        const int K = growth_bits - 4 + static_cast<int>(random() % 6);
        const OriginCase c{random_case, a0, u, K, 2000, false};
        SCOPED_TRACE(testing::Message() << "a0 = " << a0 << ", u = " << u.ph << " * 2^-" << F << ", K = " << K);
        check_walk_by_parts<u64>(c);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(WalkByParts, OneHundredTwentyEightBitsAgainstExactTerms) {
    for (const OriginCase& c : wide_cases) {
        check_walk_by_parts<U128>(c);
    }
}

// The origin moves where the gain gains a bit: the case that crosses a power
// of two of the gain moves, and its state there is the exact one (above).
TEST(WalkByParts, OriginMovesWhereTheGainGainsABit) {
    const OriginCase& c = cases[4];
    const Exact exact{c};
    u64 crossings = 0;
    for (u64 d = 1; d < c.count; ++d) {
        crossings += std::bit_width(exact.gain(d)) != std::bit_width(exact.gain(d - 1));
    }
    ASSERT_GE(crossings, 1u) << "the case no longer crosses a power of two of the gain";
    const Thresholds<u64> thresholds(c.K);
    Origin<u64> origin(thresholds, c.a0, c.count, exact.gain(0), from_big<u64>(exact.L(0)),
                       from_big<u64>(exact.growth(0)), c.u.F);
    Position<u64> at = origin.start();
    u64 wider = 0;
    for (u64 d = 0; d + 1 < c.count; ++d) {
        if (origin.step_one(at) == Stepped::wider_gain) {
            ++wider;
            origin = Origin<u64>::moved(origin, at);
            at = origin.start();
        }
    }
    EXPECT_EQ(wider, crossings);
}

}  // namespace
