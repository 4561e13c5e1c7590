// The walk itself, within one binade: a table of windows, each walked into the
// sum and into a map, against the x87 unit's plain steps one by one. The
// windows reach the walk's 64-bit integers and its 128- and 192-bit ones,
// regions longer than a 64-bit origin reaches, the gain's width in bits
// changing inside a window (in level runs and in region runs), terms with
// levels of their own, the sum leaving its binade inside a plateau, and terms
// too large for the binade at all.

#include "plateaus/walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "step_model/estimates.h"
#include "support/reference_loop.h"

namespace {

constexpr u64 two_to_62 = u64{1} << 62;

// Under Wine the x87 unit is emulated and the plain steps are slow.
#ifdef _WIN32
constexpr u64 shorter = 6;
#else
constexpr u64 shorter = 0;
#endif

struct WalkCase {
    const char* name;
    const char* what;
    u64 a;         // the first argument
    u64 n;         // terms walked
    int k;         // the binade's last place 2^k
    u64 m;         // the sum m * 2^k the walk starts from
    Fraction u{};  // the arguments' fraction
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.what;
}

// The binade of the exact partial sum before a, as the series reaches it there.
int series_binade(u64 a, const Fraction& u = {}) {
    return std::ilogb(sum_before(a, reference_argument(0, u))) - 52;
}

// The argument at which T first reaches 2^bits (whole arguments, roughly).
u64 where_term_reaches(int bits) {
    return static_cast<u64>(std::sqrt(std::ldexp(1.0L, bits) / 3));
}

// What the plain steps do from m * 2^k: the steps that keep the sum in its
// binade, at most n, and the sum's m after them.
struct Plain {
    u64 taken = 0;
    u64 m = 0;
};

Plain plain_steps(const WalkCase& c, u64 m) {
    const double top = std::ldexp(1.0, 53 + c.k);
    double s = std::ldexp(static_cast<double>(m), c.k);
    long double x = reference_argument(c.a, c.u);
    Plain plain;
    for (; plain.taken < c.n; ++plain.taken, x += 1) {
        const double next = reference_loop(s, x, 1);
        if (next >= top) {
            break;
        }
        s = next;
    }
    plain.m = static_cast<u64>(std::ldexp(s, -c.k));
    return plain;
}

// The walk of c in N bits, into the sum and into a map.
template <class N>
void walk_and_compare(const WalkCase& c) {
    const Polynomial polynomial(c.u);
    const Thresholds<N> thresholds(K_of_binade(c.k, c.u.F));
    const Plain expected = plain_steps(c, c.m);

    ToSum sum(c.m);
    EXPECT_EQ(walk_binade(sum, thresholds, c.a, c.n, polynomial), expected.taken) << "into the sum";
    EXPECT_EQ(sum.m(), expected.m) << "into the sum";

    // The map of every term, where they all keep the sum in its binade: from
    // m of either parity, and from the top of the binade, where it must refuse.
    ToMap map;
    const u64 mapped = walk_binade(map, thresholds, c.a, c.n, polynomial);
    if (expected.taken < c.n) {
        return;  // from this m the terms leave the binade: the map may not exist
    }
    ASSERT_EQ(mapped, c.n) << "into the map";
    ASSERT_TRUE(map.map.ready);
    const Binade top{true, c.k, two_to_53 - 1};
    for (const u64 m : {c.m, c.m + 1, top.m}) {
        const Plain plain = plain_steps(c, m);
        double s = join_sum(m, c.k);
        const bool applied = apply_map(map.map, s, Binade{true, c.k, m});
        EXPECT_EQ(applied, plain.taken == c.n) << "the map from m = " << m;
        if (applied) {
            EXPECT_EQ(static_cast<u64>(std::ldexp(s, -c.k)), plain.m) << "the map from m = " << m;
        }
    }
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, MatchesPlainSteps) {
    WalkCase c = GetParam();
    c.n >>= shorter;
    // The walk's own width: 128 bits while B stays below 2^62, else 192.
    const u64 last_B = ((c.a + c.n - 1) << c.u.F) + c.u.ph;
    if (c.a + c.n - 1 <= (two_to_62 - 1 - c.u.ph) >> c.u.F && last_B < two_to_62 && K_of_binade(c.k, c.u.F) < 127) {
        walk_and_compare<U128>(c);
    }
    walk_and_compare<U192>(c);
}

const u64 m0 = (u64{1} << 52) + 12'345;
const u64 three_e9 = 3'000'000'000;
// Where T reaches 2^68: at k = 48 its gain passes 2^20, at k = 62 it passes 64.
const u64 gain_edge = where_term_reaches(68);
// Where T reaches 2^125: at k = 126 (a 2^126 unit) its gain goes from 0 to 1.
const u64 gain_one = where_term_reaches(125);

INSTANTIATE_TEST_SUITE_P(
    Stretches, Walk,
    ::testing::Values(
        WalkCase{"Bits64SeriesBinade", "64 bits, the series' own binade at 3e9", three_e9, u64{1} << 22,
                 series_binade(three_e9), m0},
        WalkCase{"Bits64PastOriginReach", "64 bits, K = 62: regions longer than an origin's reach", 180'000'000'000,
                 u64{1} << 23, 62, m0},
        WalkCase{"Bits64GainPasses2To20", "64 bits, the gain passes 2^20", gain_edge - (u64{1} << 20), u64{1} << 21, 48,
                 m0},
        WalkCase{"Bits64GainPasses64", "64 bits, the gain passes 64", gain_edge - (u64{1} << 20), u64{1} << 21, 62, m0},
        // About 74 terms a level, a term's growth 28 times the tie region's
        // width: the levels go in runs, and the gain's width changes under one.
        WalkCase{"Bits64LevelRunsPassGain2To20", "64 bits, level runs across the gain's passing 2^20",
                 where_term_reaches(56) - (u64{1} << 16), u64{1} << 17, 36, m0},
        WalkCase{"Bits64LevelsOfTheirOwn", "64 bits, terms with levels of their own", three_e9, 100, 20, u64{1} << 52},
        WalkCase{"Bits64SumLeavesInsidePlateau", "64 bits, the sum leaves its binade inside a plateau", three_e9,
                 u64{1} << 22, series_binade(three_e9), two_to_53 - (u64{1} << 30)},
        WalkCase{"GainsTooLarge", "every term's gain 2^53 or more: none taken", 1'000'000'000'000, 1000, 28,
                 u64{1} << 52},
        WalkCase{"Bits128At1e15", "128 bits at 1e15", 1'000'000'000'000'000, u64{1} << 22,
                 series_binade(1'000'000'000'000'000), m0},
        WalkCase{"Bits128GainZeroToOne", "128 bits, K = 126: the gain goes from 0 to 1", gain_one - (u64{1} << 20),
                 u64{1} << 21, 126, m0},
        WalkCase{"Bits128K125", "128 bits, K = 125", gain_one, u64{1} << 22, 125, m0},
        // Near 2^62 and 2^64 the series' own binades lie where its sum stands
        // still (K of 131 and more): the walk takes binades with gains of
        // about 2^26 to 2^32 there, and of 2^46, with levels a few thousand
        // terms apart, where the sum leaves early.
        WalkCase{"Bits128EndsAtItsLastArgument", "128 bits up to the last argument they hold, 2^62 - 1",
                 two_to_62 - (u64{1} << 20), u64{1} << 20, 94, m0},
        WalkCase{"Bits192Past2To62", "192 bits, past 2^62", two_to_62 + 99, u64{1} << 22, 100, m0},
        WalkCase{"Bits192Past2To62ManyLevels", "192 bits, past 2^62, levels a few thousand terms apart", two_to_62 + 99,
                 u64{1} << 16, 80, m0},
        WalkCase{"Bits192Below2To64", "192 bits, the last arguments below 2^64", ~u64{0} - (u64{1} << 22) + 1,
                 u64{1} << 22, 104, m0},
        WalkCase{"Fraction20Bits",
                 "20 bits of fraction at 1e9",
                 1'000'000'000,
                 u64{1} << 22,
                 series_binade(1'000'000'000, {0x5a5a5, 20}),
                 m0,
                 {0x5a5a5, 20}},
        WalkCase{"Fraction18Bits",
                 "18 bits of fraction at 3e9",
                 three_e9,
                 u64{1} << 22,
                 series_binade(three_e9, {0x2a3c1, 18}),
                 m0,
                 {0x2a3c1, 18}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Terms too near a level to tell, which the walk hands to the extended term:
// at 3e9 in the binade k = 24 their gains have 41 bits and the margin is 12
// units, so a term stands within it of a region's bound about once in 3e5
// terms. Sought from 3e9 with the exact T mod 2^24 (3a^2 - 2a, wrapping in 64
// bits, is right modulo 2^24): the first term in each band, below the tie
// region, around its top and at the level's top, with a window around it
// in which each term passes a thousand levels.
TEST(Walk, TermsTooNearALevel) {
    constexpr int k = 24;
    constexpr u64 unit = u64{1} << k, h = unit / 2, q = u64{1} << (k - 12), e = 12;
    struct Band {
        const char* what;
        u64 from, to;  // L in [from, to)
    };
    const Band bands[] = {{"below the tie region", 0, e},
                          {"around the tie region's top", 2 * q - e, 2 * q + 1 + e},
                          {"at the level's top", unit - 1 - e, unit}};
    for (const Band& band : bands) {
        SCOPED_TRACE(band.what);
        u64 a = three_e9;
        for (;; ++a) {
            const u64 L = (3 * a * a - 2 * a + h + q) & (unit - 1);
            if (L >= band.from && L < band.to) {
                break;
            }
        }
        ASSERT_LT(a, three_e9 + 100'000'000);
        walk_and_compare<U128>(WalkCase{"", "", a - 50, 2000 >> shorter, k, u64{1} << 52});
    }
}

// Random windows, seeded, where the runs take most levels: a term grows by
// 0.3 to 100 times the tie region's width (region runs below 8 times, level
// runs above), whole and fractional, from m anywhere in the binade, a few to a
// few dozen levels each, into the sum and a map.
TEST(WalkRandom, WindowsOfRunsMatchPlainSteps) {
    std::mt19937_64 random(1219);
    std::uniform_real_distribution<double> log_ratio(std::log(0.3), std::log(100.0));
    const Fraction fractions[] = {{}, {}, {1, 1}, {3, 2}, {0x1f7ced9, 26}};
    int ran = 0;
    for (int i = 0; i < (400 >> shorter / 2); ++i) {
        const Fraction u = fractions[random() % std::size(fractions)];
        // From 2^24 to 2^61 (B below 2^62): far up, a term's margin eps is a
        // good share of its growth, and terms too near a level are common.
        const int bits = 24 + static_cast<int>(random() % static_cast<u64>(37 - u.F));
        const u64 a = (u64{1} << bits) + random() % (u64{1} << (bits - 4));
        // The tie region is 2^(K - 11) units wide, a term grows by about
        // 6x 2^2F of them: K from the ratio wanted between the two.
        const double growth = 6.0 * static_cast<double>(a) * std::ldexp(1.0, 2 * u.F);
        const int K = static_cast<int>(std::lround(std::log2(growth / std::exp(log_ratio(random))))) + 11;
        const int k = K - 2 * u.F;
        const double terms_per_level = std::ldexp(1.0, K) / growth;
        const u64 n = std::max<u64>(1, static_cast<u64>(terms_per_level * static_cast<double>(3 + random() % 30)));
        const u64 m = two_to_53 / 2 + random() % (two_to_53 / 2);
        if (K < K_q || n > (u64{1} << 18) || K >= 127) {
            continue;
        }
        const WalkCase c{"random", "random", a, n, k, m, u};
        SCOPED_TRACE(testing::Message() << "a = " << a << ", u = " << u.ph << " * 2^-" << u.F << ", n = " << n
                                        << ", k = " << k << ", m = " << m);
        walk_and_compare<U128>(c);
        ++ran;
    }
    EXPECT_GE(ran, (400 >> shorter / 2) / 2);
}

// Outside its integers' widths the walk stops, in every build, rather than
// walk arguments whose B has wrapped: past 2^64 in 192 bits (a = 2^63 with
// one fraction bit), past 2^62 in 128.
TEST(WalkEntry, OutsideItsWidthsStopsInEveryBuild) {
#if defined(_WIN32)
    GTEST_SKIP() << "no death tests in the Windows build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Polynomial half(Fraction(1, 1));
    ToSum sum(u64{1} << 52);
    EXPECT_DEATH(walk_binade(sum, Thresholds<U192>(128), u64{1} << 63, 1000, half),
                 "broken assumption: arguments_within\\(a, n, last\\)");
    EXPECT_DEATH(walk_binade(sum, Thresholds<U128>(100), (u64{1} << 61) - 10, 1000, half),
                 "broken assumption: arguments_within\\(a, n, last\\)");
#endif
}

}  // namespace
