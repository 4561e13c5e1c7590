// The integer model of the x87 extended arithmetic. On x86 the x87 unit itself
// is the reference: millions of drawn operands and tables of the cases where
// rounding is delicate, compared bit for bit, all 80 bits (NaN payloads too).
// Everywhere, also without the unit (64-bit Arm, under an emulator): values
// known exactly, the terms of whole arguments against the program's own
// integer emulation of them, the quick paths against the plain operators, and
// (where long double holds the format) rounding to double against the
// platform's own.

#include "extended/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/integer_term.h"
#include "support/reference_loop.h"

#define X87 SUMA_LONG_DOUBLE_X87

// How gtest prints the values: sign, biased exponent and significand in hex.
void PrintTo(const Extended& x, std::ostream* os) {
    char s[64];
    std::snprintf(s, sizeof s, "%c0x%04x:%016llx", x.sign ? '-' : '+', static_cast<unsigned>(x.exponent),
                  static_cast<unsigned long long>(x.significand));
    *os << s;
}

// The model's own arithmetic, which only the door and these tests name.
using namespace model;

namespace {

constexpr u64 top_bit = u64{1} << 63;

std::string describe(Extended x) {
    std::ostringstream s;
    PrintTo(x, &s);
    return s.str();
}

std::string describe(double d) {
    char s[64];
    std::snprintf(s, sizeof s, "%a (0x%016llx)", d, static_cast<unsigned long long>(std::bit_cast<u64>(d)));
    return s;
}

// All 80 bits alike.
testing::AssertionResult same_bits(Extended model, Extended reference_map) {
    if (model.sign == reference_map.sign && model.exponent == reference_map.exponent &&
        model.significand == reference_map.significand) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "model " << describe(model) << ", expected " << describe(reference_map);
}

// All 64 bits alike (so -0 is not 0, and a NaN's payload counts).
testing::AssertionResult same_bits(double model, double reference_map) {
    if (std::bit_cast<u64>(model) == std::bit_cast<u64>(reference_map)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "model " << describe(model) << ", expected " << describe(reference_map);
}

// m * 2^(e - 63), m's top bit set (e unbiased).
Extended count_value(bool sign, int e, u64 m) {
    return from_fields(sign, static_cast<std::uint16_t>(e + exponent_bias), m);
}

// n * 2^-F exactly (n != 0, the result normal).
Extended fraction(u64 n, int F) {
    Extended x(n);
    x.exponent = static_cast<std::uint16_t>(x.exponent - F);
    return x;
}

// Drawn numbers: plain random bits, and the patterns where rounding and
// alignment are delicate (few significant bits, long runs of ones, values just
// above or below a power of two).
class Random {
public:
    explicit Random(u64 seed) : g_(seed) {}

    u64 significant_bits() { return g_(); }
    u64 below_n(u64 n) { return g_() % n; }
    int between(int from, int to) { return from + static_cast<int>(below_n(static_cast<u64>(to - from + 1))); }
    bool coin() { return (g_() & 1) != 0; }

    // A significand with its integer bit set.
    u64 significand() {
        const u64 r = g_();
        switch (below_n(8)) {
            case 0:
            case 1:
                return top_bit | r;
            case 7:  // a few units from a power of two
                return coin() ? top_bit + below_n(4) : ~u64{0} - below_n(4);
            case 2:  // few significant bits: exact results and ties
                return (top_bit | r) & (~u64{0} << below_n(64));
            case 3:  // just below the next power of two
                return ~u64{0} - (r >> between(1, 63));
            case 4:  // just above a power of two
                return top_bit | (r >> between(1, 63));
            case 5:  // two bits
                return top_bit | u64{1} << below_n(63) | u64{1} << below_n(63);
            default: {  // runs of ones and zeros
                u64 m = top_bit;
                for (int bit = 62; bit >= 0;) {
                    const int length = std::min(bit + 1, between(1, 20));
                    if (coin()) {
                        m |= ((u64{1} << length) - 1) << (bit + 1 - length);
                    }
                    bit -= length;
                }
                return m;
            }
        }
    }

    // A whole number of 1 to 64 bits (at least 1).
    u64 x87_to_integer() {
        const u64 n = significand() >> below_n(64);
        return n == 0 ? 1 : n;
    }

    // A double with a random exponent field in [from, to], either sign.
    double double_bits(int from, int to) {
        const u64 w = static_cast<u64>(between(from, to));
        return std::bit_cast<double>(static_cast<u64>(coin()) << 63 | w << 52 | (significand() << 1 >> 12));
    }

private:
    std::mt19937_64 g_;
};

// Values the unit treats apart: zeros, infinities, NaNs (quiet and
// signalling, with payloads), subnormals, the limits of the range, and the
// patterns it refuses.
std::vector<Extended> special_values() {
    std::vector<Extended> w;
    for (bool sign : {false, true}) {
        const std::vector<Extended> one_sign = {
            from_fields(sign, 0, 0),                               // zero
            from_fields(sign, 0x7fff, top_bit),                    // infinity
            from_fields(sign, 0x7fff, 0xc000000000000000),         // quiet NaN, no payload
            from_fields(sign, 0x7fff, 0xc000000000012345),         // quiet NaN, payload
            from_fields(sign, 0x7fff, 0xe0000000000abcde),         // quiet NaN, larger payload
            from_fields(sign, 0x7fff, 0x8000000000000001),         // signalling NaN
            from_fields(sign, 0x7fff, 0xa000000000000800),         // signalling NaN, payload
            from_fields(sign, 0, 1),                               // smallest subnormal
            from_fields(sign, 0, 0x4000000000000000),              // subnormal
            from_fields(sign, 0, 0x7fffffffffffffff),              // largest subnormal
            from_fields(sign, 1, top_bit),                         // smallest normal
            from_fields(sign, 0x7ffe, ~u64{0}),                    // largest finite
            from_fields(sign, 0x3fff, top_bit),                    // 1
            from_fields(sign, 0x3fff + 1000, 0xc000000000000001),  // a big number
            from_fields(sign, 0, 0x8000000000000000),              // pseudo-denormal (as the smallest normal)
            from_fields(sign, 0x3fff, 0x4000000000000000),         // unnormal
            from_fields(sign, 0x7fff, 0),                          // pseudo-infinity
            from_fields(sign, 0x7fff, 0x4000000000000001),         // pseudo-NaN
        };
        w.insert(w.end(), one_sign.begin(), one_sign.end());
    }
    return w;
}

// ---- Values known exactly: on every platform ------------------------------------------

TEST(Extended, TermsKnownExactly) {
    const struct {
        Extended a;
        Extended term;
    } cases[] = {
        {1, 1},
        {3, 21},
        {2.5, 13.75},
        {0.5, -0.25},
        // a * a = 2^64 + 2^33 + 1 is a tie at 64 bits, to the even 2^64 + 2^33;
        // times 3 exact; less 2^33 + 2 gives 3 * 2^64 + 2^34 - 2, a tie at 66
        // bits, to the even 3 * 2^64 + 2^34. The exact term is one more.
        {(u64{1} << 32) + 1, count_value(false, 65, (u64{3} << 62) + (u64{1} << 32))},
        // 3 * 2^128 - 2^65 is a tie, to the even 3 * 2^128.
        {fraction(1, -64), count_value(false, 129, u64{3} << 62)},
        // a = 2^64 + 2^12: a * a = 2^128 + 2^77 + 2^24 rounds to 2^128 + 2^77,
        // times 3 exact; less 2a = 2^65 + 2^13, just over half a unit (2^66)
        // there: one unit down.
        {fraction((u64{1} << 52) + 1, -12), count_value(false, 129, (u64{3} << 62) + (u64{3} << 11) - 1)},
    };
    for (const auto& p : cases) {
        EXPECT_TRUE(same_bits(model::term(p.a), p.term)) << "a = " << describe(p.a);
        EXPECT_TRUE(same_bits((p.a * p.a) * 3 - (p.a + p.a), p.term)) << "a = " << describe(p.a);
    }
}

Extended operation(Extended x, char op, Extended y) {
    return op == '+' ? x + y : op == '-' ? x - y : x * y;
}

// Operations whose results are known: ties at 64 bits, a sticky bit that
// moves a result off a tie, carries into the next binade, zeros, the ends of
// the range, the invalid operations and the choice between NaNs.
TEST(Extended, OperationsKnownExactly) {
    const Extended one = 1, inf = from_fields(false, 0x7fff, top_bit),
                   indefinite = from_fields(true, 0x7fff, 0xc000000000000000);
    const Extended smallest = from_fields(false, 0, 1), largest_value = from_fields(false, 0x7ffe, ~u64{0});
    const Extended quiet_bit = from_fields(false, 0x7fff, 0xc000000000000005),
                   signal_number = from_fields(false, 0x7fff, 0x8000000000000007);
    const struct {
        const char* what;
        Extended x;
        char op;
        Extended y;
        Extended result;
    } cases[] = {
        {"a tie, to even: down", one, '+', count_value(false, -64, top_bit), one},
        {"a tie, to even: up", count_value(false, 0, top_bit + 1), '+', count_value(false, -64, top_bit),
         count_value(false, 0, top_bit + 2)},
        {"just past a tie, within 128 bits", one, '+', count_value(false, -64, top_bit + 1),
         count_value(false, 0, top_bit + 1)},
        // 1 - (2^-65 + 2^-128): the last bit is shifted out, and only the
        // sticky bit keeps the difference below the tie 1 - 2^-65.
        {"just past a tie, by the sticky bit", one, '-', count_value(false, -65, top_bit + 1),
         count_value(false, -1, ~u64{0})},
        {"far below: no change", one, '-', count_value(false, -200, top_bit), one},
        {"far below: no change, adding", one, '+', count_value(false, -200, top_bit), one},
        {"a carry into the next binade", ~u64{0}, '+', one, count_value(false, 64, top_bit)},
        {"a carry by rounding", ~u64{0}, '+', 0.5, count_value(false, 64, top_bit)},
        {"a product rounded down", ~u64{0}, '*', ~u64{0}, count_value(false, 127, ~u64{0} - 1)},
        {"a product rounded to the nearer", 3, '*', ~u64{0}, count_value(false, 65, (u64{3} << 62) - 1)},
        {"a product tie, to even", (u64{1} << 32) + 1, '*', (u64{1} << 32) + 1,
         count_value(false, 64, top_bit + (u64{1} << 32))},
        {"x - x is +0", 5, '-', 5, 0},
        {"-x + x is +0", -5, '+', 5, 0},
        {"-0 + -0 is -0", -0.0, '+', -0.0, -0.0},
        {"-0 - 0 is -0", -0.0, '-', 0, -0.0},
        {"0 - 0 is +0", 0, '-', 0, 0},
        {"-0 times a positive", -0.0, '*', 3, -0.0},
        {"half the smallest subnormal: a tie, to 0", smallest, '*', 0.5, 0},
        {"one and a half of it: a tie, to 2", from_fields(false, 0, 3), '*', 0.5, from_fields(false, 0, 2)},
        {"a subnormal result, exact", count_value(false, -16382, top_bit), '-', count_value(false, -16382, top_bit + 1),
         from_fields(true, 0, 1)},
        {"the largest finite and half its unit: a tie, up to infinity", largest_value, '+',
         count_value(false, 16383 - 64, top_bit), inf},
        {"the largest finite, less than half its unit", largest_value, '+', count_value(false, 16383 - 65, top_bit),
         largest_value},
        {"the largest finite doubled", largest_value, '*', 2, inf},
        {"inf - inf is invalid", inf, '-', inf, indefinite},
        {"0 * inf is invalid", 0, '*', inf, indefinite},
        {"an unnormal is invalid", 1, '+', from_fields(false, 0x3fff, 0x4000000000000000), indefinite},
        {"a NaN passed on", quiet_bit, '+', 1, quiet_bit},
        {"a signalling NaN comes out quiet", 1, '*', signal_number, from_fields(false, 0x7fff, 0xc000000000000007)},
        {"a quiet NaN over a signalling one", signal_number, '+', quiet_bit, quiet_bit},
        {"the larger significand", quiet_bit, '-', from_fields(true, 0x7fff, 0xc000000000000006),
         from_fields(true, 0x7fff, 0xc000000000000006)},
        {"equal significands: the positive one", -quiet_bit, '*', quiet_bit, quiet_bit},
    };
    for (const auto& p : cases) {
        EXPECT_TRUE(same_bits(operation(p.x, p.op, p.y), p.result)) << p.what;
#if X87
        const long double x = to_long_double(p.x), y = to_long_double(p.y);
        const long double w = p.op == '+' ? x + y : p.op == '-' ? x - y : x * y;
        EXPECT_TRUE(same_bits(Extended(w), p.result)) << p.what << ": the x87 unit";
#endif
    }
}

// Steps whose sum is known: the series' first ones, and sums where the two
// roundings (to 64 bits, then to 53) differ from one rounding to 53 bits.
TEST(Extended, StepsKnownExactly) {
    const double nan_with_payload = std::bit_cast<double>(u64{0x7ff8000000012345});
    const struct {
        const char* what;
        double s;
        Extended a;
        double suma;
    } cases[] = {
        {"first step", 0, 1, 1},
        {"second step", 1, 2, 9},
        {"third step", 9, 3, 30},
        {"negative sum, exact", -100, 3, -79},
        {"exact cancellation gives +0", -21, 3, 0.0},
        {"-0 and a term", -0.0, 3, 21},
        // t = 2048.8466796875: 2^64 + t rounds to 2^64 + 2048 at 64 bits (a
        // unit is 2 there), a tie between doubles, to the even 2^64; one
        // rounding to double would give 2^64 + 4096.
        {"two roundings, down to the even double", 0x1p64, 26.46875, 0x1p64},
        // t = 2047.62...: 2^64 + 4096 + t rounds to 2^64 + 6144 at 64 bits, a
        // tie between doubles, to the even 2^64 + 8192; one rounding to double
        // would give 2^64 + 4096.
        {"two roundings, up to the even double", 0x1.0000000000001p64, 26.4609375, 0x1.0000000000002p64},
        // 2^64 - 2048 + 1045 is past the half of the double unit 2048: up into the next binade.
        {"carry into the next binade", 0x1.fffffffffffffp63, 19, 0x1p64},
        // 2^64 - 2048 + 2047.77...: 2^64 - 0.22... rounds up to 2^64 at 64 bits already.
        {"carry at 64 bits", 0x1.fffffffffffffp63, 26.4619140625, 0x1p64},
        // -2^64 + 2048.84... rounds to -(2^64 - 2049) at 64 bits, then to the nearer double.
        {"negative sum, two roundings", -0x1p64, 26.46875, -0x1.fffffffffffffp63},
        {"infinity", std::numeric_limits<double>::infinity(), 5, std::numeric_limits<double>::infinity()},
        {"-infinity", -std::numeric_limits<double>::infinity(), 5, -std::numeric_limits<double>::infinity()},
        {"NaN keeps its payload", nan_with_payload, 5, nan_with_payload},
        {"the largest double and a small term", DBL_MAX, fraction(1, -64), DBL_MAX},
        // t ~ 3e308: the sum passes the largest double.
        {"overflow to infinity", DBL_MAX, 1e154, std::numeric_limits<double>::infinity()},
        {"-largest double, term past it", -DBL_MAX, 1e155, std::numeric_limits<double>::infinity()},
    };
    for (const auto& p : cases) {
        EXPECT_TRUE(same_bits(model::step(p.s, p.a), p.suma)) << p.what;
        EXPECT_TRUE(same_bits(to_double(model::term(p.a) + p.s), p.suma)) << p.what;
#if X87
        EXPECT_TRUE(same_bits(reference_loop(p.s, to_long_double(p.a), 1), p.suma)) << p.what << ": the x87 unit";
#endif
    }
}

TEST(Extended, ClosedFormKnownExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    // n + 1 = 2^64 + 1 and 2n - 1 = 2^65 - 1 round to 2^64 and 2^65: 2^193 / 2.
    EXPECT_TRUE(same_bits(model::closed_form(fraction(1, -64)), count_value(false, 192, top_bit)));
    EXPECT_TRUE(same_bits(to_double(model::closed_form(fraction(1, -64))), 0x1p192));
    EXPECT_TRUE(same_bits(half(3), 1.5));
    EXPECT_TRUE(same_bits(half(from_fields(true, 0, 1)), -0.0));  // a tie, to even: 0
    EXPECT_TRUE(same_bits(half(from_fields(false, 0, 3)), from_fields(false, 0, 2)));
    // Finite in extended (about 2^3072), infinite as a double.
    const Extended largest = model::closed_form(DBL_MAX);
    EXPECT_FALSE(is_nan(largest));
    EXPECT_GT(largest, Extended(DBL_MAX));
    EXPECT_LT(largest, from_fields(false, 0x7fff, top_bit));
    EXPECT_TRUE(same_bits(to_double(largest), inf));
    EXPECT_TRUE(same_bits(to_double(model::closed_form(inf)), inf));
}

// The kinds of arguments the series takes, and a few it never does.
struct ArgumentKind {
    const char* name;
    std::function<Extended(Random&)> draw;
};

std::vector<ArgumentKind> argument_kinds() {
    return {
        {"whole up to 2^64", [](Random& rng) { return Extended(rng.x87_to_integer()); }},
        {"whole past 2^64", [](Random& rng) { return count_value(false, rng.between(64, 1023), rng.significand()); }},
        {"fractional, 1 to 52 bits",
         [](Random& rng) {
             const int F = rng.between(1, 52);
             const u64 k = rng.x87_to_integer() >> F;  // at most 64 - F bits
             return fraction((k == 0 ? 1 : k) << F | (rng.significant_bits() >> (64 - F)), F);
         }},
        {"64 significant bits, 1 to 2^64",
         [](Random& rng) { return count_value(false, rng.between(0, 63), rng.significand()); }},
        {"anything",
         [](Random& rng) {
             return from_fields(rng.coin(), static_cast<std::uint16_t>(rng.below_n(0x8000)),
                                rng.significand() >> (rng.below_n(8) == 0));
         }},
    };
}

// The quick term and step against the plain operators, on the arguments the
// series takes and on ones it never does (where they must fall back).
TEST(Extended, ShortcutsMatchOperators) {
    Random rng(1);
    std::vector<Extended> arguments = special_values();
    for (const ArgumentKind& r : argument_kinds()) {
        for (int i = 0; i < 100000; ++i) {
            arguments.push_back(r.draw(rng));
        }
    }
    for (const Extended& a : arguments) {
        const Extended t = model::term(a);
        ASSERT_TRUE(same_bits(t, (a * a) * 3 - (a + a))) << "a = " << describe(a);
        double s = rng.coin() ? rng.double_bits(0, 0x7ff) : -to_double(t) * (1 + std::ldexp(rng.between(-8, 8), -50));
        if (std::isnan(s)) {
            s = std::bit_cast<double>(std::bit_cast<u64>(s) | u64{1}
                                                                  << 51);  // quiet: the step keeps a signalling s apart
        }
        ASSERT_TRUE(same_bits(model::step(s, a), to_double(t + s))) << "a = " << describe(a) << ", s = " << describe(s);
    }
}

// The terms of whole arguments against the program's integer emulation of
// them (a separate derivation): around each argument where a rounding starts,
// and drawn.
TEST(Extended, WholeTermsMatchIntegerEmulation) {
    std::vector<u64> arguments;
    for (u64 middle : {u64{1}, u64{2'479'700'524}, u64{3'037'000'499}, u64{1} << 32, u64{1} << 62, (u64{1} << 63) + 1,
                       ~u64{0} - 200}) {
        const u64 from = middle > 200 ? middle - 200 : 1;
        for (u64 a = from; a - from <= 400 && a >= from; ++a) {  // up to 2^64 - 1 at most
            arguments.push_back(a);
        }
    }
    Random rng(2);
    for (int i = 0; i < 300000; ++i) {
        arguments.push_back(rng.x87_to_integer());
    }
    for (u64 a : arguments) {
        const IntegerTerm w = integer_term(a);
        const Extended expected_value = w.f == 0 ? Extended(w.m) : count_value(false, 63 + w.f, w.m);
        ASSERT_TRUE(same_bits(model::term(Extended(a)), expected_value)) << "a = " << a;
    }
}

// Conversions that every platform can state without the unit.
TEST(Extended, ConversionsKnownExactly) {
    EXPECT_TRUE(same_bits(Extended(1.0), count_value(false, 0, top_bit)));
    EXPECT_TRUE(same_bits(Extended(-0.0), from_fields(true, 0, 0)));
    EXPECT_TRUE(same_bits(Extended(0x1p-1074), count_value(false, -1074, top_bit)));
    EXPECT_TRUE(same_bits(Extended(~u64{0}), count_value(false, 63, ~u64{0})));
    EXPECT_TRUE(same_bits(Extended(-5), count_value(true, 2, 0xa000000000000000)));
    EXPECT_TRUE(same_bits(Extended(std::numeric_limits<long long>::min()), count_value(true, 63, top_bit)));
    // A signalling NaN loads quiet, its payload kept.
    EXPECT_TRUE(same_bits(Extended(std::bit_cast<double>(u64{0xfff0000000000001})),
                          from_fields(true, 0x7fff, 0xc000000000000800)));
    EXPECT_EQ(to_u64(count_value(false, 63, ~u64{0})), ~u64{0});
    EXPECT_EQ(to_u64(fraction(7, 1)), 3u);
    EXPECT_EQ(to_u64(Extended(-1)), 0u);
    // To double: the tie 1 + 2^-53 to even, 1 + 3 * 2^-53 up.
    EXPECT_TRUE(same_bits(to_double(count_value(false, 0, top_bit | u64{1} << 10)), 1.0));
    EXPECT_TRUE(same_bits(to_double(count_value(false, 0, top_bit | u64{3} << 10)), 1 + 0x1p-51));
    // The largest extended below the double's overflow threshold, and the tie at it.
    EXPECT_TRUE(same_bits(to_double(count_value(false, 1023, ~u64{0} << 11 | 0x3ff)), DBL_MAX));
    EXPECT_TRUE(
        same_bits(to_double(count_value(false, 1023, ~u64{0} << 11 | 0x400)), std::numeric_limits<double>::infinity()));
    // Half the smallest subnormal double is a tie, to 0; a bit more goes up.
    EXPECT_TRUE(same_bits(to_double(count_value(false, -1075, top_bit)), 0.0));
    EXPECT_TRUE(same_bits(to_double(count_value(false, -1075, top_bit + 1)), 0x1p-1074));
#if LDBL_MANT_DIG >= 64
    const long double l = 0x1.fffffffffffffffep0L;  // 64 significant bits
    EXPECT_TRUE(same_bits(Extended(l), count_value(false, 0, ~u64{0})));
    EXPECT_EQ(to_long_double(Extended(l)), l);
    // A subnormal of the format: one in quad too, and in x87.
    EXPECT_EQ(to_long_double(from_fields(true, 0, u64{1} << 40 | 1)),
              -std::ldexp(static_cast<long double>(u64{1} << 40 | 1), -16445));
#endif
#if LDBL_MANT_DIG == 113
    // Quad has more bits than extended keeps: rounded once, to nearest even.
    EXPECT_TRUE(same_bits(Extended(1 + 0x1p-63L + 0x1p-64L), count_value(false, 0, top_bit + 2)));
    EXPECT_TRUE(same_bits(Extended(1 + 0x1p-64L), count_value(false, 0, top_bit)));
    EXPECT_TRUE(same_bits(Extended(1 + 0x1p-64L + 0x1p-100L), count_value(false, 0, top_bit + 1)));
    EXPECT_TRUE(same_bits(Extended(0x1.ffffffffffffffffp0L), count_value(false, 1, top_bit)));
#endif
}

#if LDBL_MANT_DIG >= 64
// Where long double holds every value of the format (x87, IEEE quad): each
// value there and back unchanged, and rounded to double as the platform
// rounds its long double (once, to nearest even; on Arm in software).
TEST(Extended, MatchesLongDouble) {
    Random rng(10);
    for (int i = 0; i < 300000; ++i) {
        const int w =
            rng.below_n(8) == 0 ? static_cast<int>(rng.below_n(0x7fff)) : exponent_bias + rng.between(-1100, 1100);
        Extended x = from_fields(rng.coin(), static_cast<std::uint16_t>(w), rng.significand());
        if (w == 0) {
            x.significand >>= rng.between(1, 63);  // a subnormal
        }
        const long double l = to_long_double(x);
        ASSERT_TRUE(same_bits(Extended(l), x)) << describe(x);
        ASSERT_TRUE(same_bits(to_double(x), static_cast<double>(l))) << describe(x);
    }
}
#endif

TEST(Extended, ComparisonsKnown) {
    const Extended nan = from_fields(false, 0x7fff, 0xc000000000000000);
    const Extended one = 1, two = 2;
    EXPECT_TRUE(one < two && one <= two && two > one && two >= one && one != two);
    EXPECT_TRUE(Extended(-0.0) == Extended(0.0));
    EXPECT_TRUE(Extended(-3) < Extended(-2));
    // The smallest normal written as a pseudo-denormal is the same number.
    EXPECT_TRUE(from_fields(false, 0, top_bit) == from_fields(false, 1, top_bit));
    EXPECT_FALSE(nan == nan || nan < one || nan <= one || nan > one || nan >= one);
    EXPECT_TRUE(nan != nan);
}

#if X87

// ---- Against the x87 unit ------------------------------------------------------------

// The 80 bits of a long double, taken apart here on their own.
Extended significant_bits(long double v) {
    unsigned char b[10];
    std::memcpy(b, &v, sizeof b);
    u64 m;
    std::memcpy(&m, b, 8);
    return from_fields((b[9] & 0x80) != 0, static_cast<std::uint16_t>((b[9] & 0x7f) << 8 | b[8]), m);
}

long double x87(Extended x) {
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &x.significand, 8);
    b[8] = static_cast<unsigned char>(x.exponent & 0xff);
    b[9] = static_cast<unsigned char>(x.exponent >> 8 | (x.sign ? 0x80 : 0));
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// The unit the tests compare against rounds to 64 bits, to nearest.
TEST(ExtendedMatchesX87, ReferenceUnit) {
    volatile long double one = 1, small = 0x1p-63L, even_smaller = 0x1p-64L;
    EXPECT_NE(one + small, one) << "the x87 unit does not keep 64 bits";
    EXPECT_EQ(one + even_smaller, one) << "the x87 unit does not round to nearest";
    EXPECT_EQ(one + small + even_smaller, one + 2 * small) << "the x87 unit does not round to nearest";
}

// Two operands and every operation of them, both ways round.
void check_operations(Extended x, Extended y, const char* mode) {
    const long double xx = x87(x), xy = x87(y);
    ASSERT_TRUE(same_bits(x + y, significant_bits(xx + xy))) << mode << ": " << describe(x) << " + " << describe(y);
    ASSERT_TRUE(same_bits(y + x, significant_bits(xy + xx))) << mode << ": " << describe(y) << " + " << describe(x);
    ASSERT_TRUE(same_bits(x - y, significant_bits(xx - xy))) << mode << ": " << describe(x) << " - " << describe(y);
    ASSERT_TRUE(same_bits(y - x, significant_bits(xy - xx))) << mode << ": " << describe(y) << " - " << describe(x);
    ASSERT_TRUE(same_bits(x * y, significant_bits(xx * xy))) << mode << ": " << describe(x) << " * " << describe(y);
    ASSERT_TRUE(same_bits(y * x, significant_bits(xy * xx))) << mode << ": " << describe(y) << " * " << describe(x);
}

// Pairs of operands by where their exponents lie: close together with
// significands alike (cancellation), a little apart (alignment with bits
// kept), far apart (sticky bits), anywhere, near the bottom of the range
// (subnormal results) and near its top (overflow).
TEST(ExtendedMatchesX87, OperationsOnRandomValues) {
    using Pair = std::pair<Extended, Extended>;
    const auto pair_of = [](Random& rng, int ex, int d) {
        const Extended x = from_fields(rng.coin(), static_cast<std::uint16_t>(ex), rng.significand());
        const int ey = std::clamp(ex + d, 1, 0x7ffe);
        return Pair{x, from_fields(rng.coin(), static_cast<std::uint16_t>(ey), rng.significand())};
    };
    const struct {
        const char* name;
        std::function<Pair(Random&)> draw;
    } modes[] = {
        {"close, alike",
         [](Random& rng) {
             const u64 m = rng.significand();
             const int w = rng.between(exponent_bias - 100, exponent_bias + 100);
             const int d = rng.between(-1, 1);
             const u64 other = d == 0 ? m ^ (rng.significant_bits() >> rng.between(1, 63)) : m;
             return Pair{from_fields(rng.coin(), static_cast<std::uint16_t>(w), m),
                         from_fields(rng.coin(), static_cast<std::uint16_t>(w + d), other | top_bit)};
         }},
        {"a little apart",
         [&](Random& rng) {
             return pair_of(rng, rng.between(exponent_bias - 1000, exponent_bias + 1000), rng.between(-70, 70));
         }},
        {"far apart",
         [&](Random& rng) {
             return pair_of(rng, rng.between(exponent_bias - 1000, exponent_bias + 1000), rng.between(-300, 300));
         }},
        // Where the smaller operand's last bits fall just past the 64 bits kept
        // (or all of it past 128): the sticky bit decides ties.
        {"apart by about 64 or 128",
         [&](Random& rng) {
             const int d = (rng.coin() ? rng.between(62, 67) : rng.between(126, 130)) * (rng.coin() ? 1 : -1);
             return pair_of(rng, rng.between(exponent_bias - 1000, exponent_bias + 1000), d);
         }},
        {"anywhere", [&](Random& rng) { return pair_of(rng, rng.between(1, 0x7ffe), rng.between(-0x7ffe, 0x7ffe)); }},
        {"bottom of the range", [&](Random& rng) { return pair_of(rng, rng.between(1, 140), rng.between(-70, 70)); }},
        {"top of the range",
         [&](Random& rng) { return pair_of(rng, rng.between(0x7ffe - 3, 0x7ffe), rng.between(-70, 0)); }},
        {"products near the bottom",
         [&](Random& rng) {
             const int ex = rng.between(1, exponent_bias);
             return pair_of(rng, ex, exponent_bias - 2 * ex + rng.between(-70, 3));
         }},
        {"products near the top",
         [&](Random& rng) {
             const int ex = rng.between(exponent_bias, 0x7ffe);
             return pair_of(rng, ex, 0x7fff + exponent_bias - 2 * ex + rng.between(-3, 1));
         }},
        {"subnormal operands",
         [](Random& rng) {
             const Extended x = from_fields(rng.coin(), 0, rng.significand() >> rng.below_n(64));
             return Pair{x, from_fields(rng.coin(), static_cast<std::uint16_t>(rng.between(0, 200)),
                                        rng.significand() >> (rng.coin() ? 0 : 1))};
         }},
        {"special operands",
         [](Random& rng) {
             static const std::vector<Extended> s = special_values();
             const Extended x = s[rng.below_n(s.size())];
             return Pair{x, rng.coin() ? s[rng.below_n(s.size())]
                                       : from_fields(rng.coin(), static_cast<std::uint16_t>(rng.below_n(0x7fff)),
                                                     rng.significand())};
         }},
    };
    Random rng(3);
    for (const auto& r : modes) {
        for (int i = 0; i < 300000; ++i) {
            const auto [x, y] = r.draw(rng);
            check_operations(x, y, r.name);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Every pair of the special values, every operation and comparison.
TEST(ExtendedMatchesX87, SpecialValues) {
    const std::vector<Extended> s = special_values();
    for (const Extended& x : s) {
        const long double xx = x87(x);
        EXPECT_TRUE(same_bits(-x, significant_bits(-xx))) << "-" << describe(x);
        EXPECT_TRUE(same_bits(to_double(x), static_cast<double>(xx))) << describe(x);
        EXPECT_EQ(is_nan(x), std::isnan(xx)) << describe(x);
        for (const Extended& y : s) {
            check_operations(x, y, "special");
            const long double xy = x87(y);
            EXPECT_EQ(x == y, xx == xy) << describe(x) << " == " << describe(y);
            EXPECT_EQ(x != y, xx != xy) << describe(x) << " != " << describe(y);
            EXPECT_EQ(x < y, xx < xy) << describe(x) << " < " << describe(y);
            EXPECT_EQ(x <= y, xx <= xy) << describe(x) << " <= " << describe(y);
            EXPECT_EQ(x > y, xx > xy) << describe(x) << " > " << describe(y);
            EXPECT_EQ(x >= y, xx >= xy) << describe(x) << " >= " << describe(y);
        }
    }
}

TEST(ExtendedMatchesX87, TermsRandom) {
    Random rng(4);
    for (const ArgumentKind& r : argument_kinds()) {
        for (int i = 0; i < 400000; ++i) {
            const Extended a = r.draw(rng);
            const long double xa = x87(a);
            ASSERT_TRUE(same_bits(model::term(a), significant_bits(reference_term(xa))))
                << r.name << ": a = " << describe(a);
            ASSERT_TRUE(same_bits(a - 1, significant_bits(xa - 1))) << r.name << ": a = " << describe(a);
            ASSERT_TRUE(same_bits(a + 1, significant_bits(xa + 1))) << r.name << ": a = " << describe(a);
        }
    }
}

// Steps from sums of every kind: zero, any double, near the term or its
// negative (cancellation), large enough that the term lands in the bits the
// two roundings decide, and the special doubles.
TEST(ExtendedMatchesX87, StepsRandom) {
    const std::vector<ArgumentKind> arguments = argument_kinds();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> special_sums = {inf,
                                              -inf,
                                              std::bit_cast<double>(u64{0x7ff8000000abcdef}),
                                              std::bit_cast<double>(u64{0xfff0000000000123}),
                                              DBL_MAX,
                                              -DBL_MAX,
                                              DBL_MIN,
                                              -0x1p-1074,
                                              0x1.8p-1040};
    Random rng(5);
    for (int i = 0; i < 1500000; ++i) {
        const ArgumentKind& r = arguments[rng.below_n(arguments.size() - (i % 16 != 0))];  // "anything" seldom
        const Extended a = r.draw(rng);
        const long double xa = x87(a);
        const long double xt = reference_term(xa);
        double s = 0;
        switch (rng.below_n(5)) {
            case 0:
                s = rng.coin() ? 0.0 : -0.0;
                break;
            case 1:
                s = rng.double_bits(1, 0x7fe);
                break;
            case 2: {  // near -t or t: a few units of the double apart
                const double t = static_cast<double>(xt);
                s = t;
                if (std::isnormal(t)) {
                    s = (rng.coin() ? -t : t) + rng.between(-4, 4) * std::ldexp(1.0, std::ilogb(t) - 52);
                }
                break;
            }
            case 3:  // t falls in the bits below the double's unit, either sign
                s = std::isnormal(xt) ? std::ldexp(rng.double_bits(0x3ff, 0x3ff), std::ilogb(xt) + rng.between(1, 53))
                                      : 1.0;
                break;
            default:
                s = special_sums[rng.below_n(special_sums.size())];
        }
        ASSERT_TRUE(same_bits(model::step(s, a), reference_loop(s, xa, 1)))
            << r.name << ": a = " << describe(a) << ", s = " << describe(s);
    }
}

// Rounding to double, over the whole range and at its ends: normal doubles,
// subnormal ones, overflow, and the ties of each.
TEST(ExtendedMatchesX87, ToDoubleRandom) {
    Random rng(6);
    for (int i = 0; i < 2000000; ++i) {
        int w = 0;
        switch (rng.below_n(4)) {
            case 0:
                w = static_cast<int>(rng.below_n(0x8000));
                break;
            case 1:  // around the double's smallest normal and its subnormals
                w = exponent_bias + rng.between(-1090, -1010);
                break;
            case 2:  // around its overflow
                w = exponent_bias + rng.between(1020, 1025);
                break;
            default:
                w = exponent_bias + rng.between(-1022, 1023);
        }
        u64 m = rng.significand();
        if (rng.below_n(4) == 0) {  // a tie, or next to one, below the double's unit
            const int s = rng.between(1, 63);
            m = (m & (~u64{0} << s)) | (u64{1} << (s - 1));
            m += static_cast<u64>(rng.between(-1, 1));
            m |= top_bit;
        }
        const Extended x = from_fields(rng.coin(), static_cast<std::uint16_t>(w), m);
        ASSERT_TRUE(same_bits(to_double(x), static_cast<double>(x87(x)))) << describe(x);
    }
}

TEST(ExtendedMatchesX87, ConversionsRandom) {
    Random rng(7);
    for (int i = 0; i < 1000000; ++i) {
        // Any 64 bits as a double: NaNs, subnormals and all.
        const u64 b = rng.coin() ? rng.significant_bits()
                                 : (rng.significant_bits() & 0x800fffffffffffff) | (rng.coin() ? 0 : u64{0x7ff} << 52);
        const double d = std::bit_cast<double>(b);
        ASSERT_TRUE(same_bits(Extended(d), significant_bits(static_cast<long double>(d)))) << describe(d);
        // Whole numbers of 64 bits, both ways.
        const u64 n = rng.x87_to_integer();
        ASSERT_TRUE(same_bits(Extended(n), significant_bits(static_cast<long double>(n)))) << n;
        const auto k = static_cast<long long>(rng.significant_bits());
        ASSERT_TRUE(same_bits(Extended(k), significant_bits(static_cast<long double>(k)))) << k;
        const Extended x =
            from_fields(false, static_cast<std::uint16_t>(exponent_bias + rng.between(-2, 63)), rng.significand());
        ASSERT_EQ(to_u64(x), static_cast<u64>(x87(x))) << describe(x);
        // Long double: the same 80 bits both ways, whatever they are.
        const Extended y =
            from_fields(rng.coin(), static_cast<std::uint16_t>(rng.below_n(0x8000)), rng.significant_bits());
        ASSERT_TRUE(same_bits(Extended(x87(y)), y));
        ASSERT_TRUE(same_bits(significant_bits(to_long_double(y)), y));
    }
}

TEST(ExtendedMatchesX87, ComparisonsRandom) {
    Random rng(8);
    const std::vector<Extended> s = special_values();
    for (int i = 0; i < 1000000; ++i) {
        Extended x =
            from_fields(rng.coin(), static_cast<std::uint16_t>(rng.between(exponent_bias - 3, exponent_bias + 3)),
                        rng.significand());
        Extended y = x;
        switch (rng.below_n(4)) {
            case 0:
                y.significand += static_cast<u64>(rng.between(-1, 1));
                y.significand |= top_bit;
                break;
            case 1:
                y.sign = rng.coin();
                break;
            case 2:
                y = from_fields(rng.coin(),
                                static_cast<std::uint16_t>(rng.between(exponent_bias - 3, exponent_bias + 3)),
                                rng.significand());
                break;
            default:
                (rng.coin() ? x : y) = s[rng.below_n(s.size())];
        }
        const long double xx = x87(x), xy = x87(y);
        ASSERT_EQ(x == y, xx == xy) << describe(x) << " == " << describe(y);
        ASSERT_EQ(x != y, xx != xy) << describe(x) << " != " << describe(y);
        ASSERT_EQ(x < y, xx < xy) << describe(x) << " < " << describe(y);
        ASSERT_EQ(x <= y, xx <= xy) << describe(x) << " <= " << describe(y);
        ASSERT_EQ(x > y, xx > xy) << describe(x) << " > " << describe(y);
        ASSERT_EQ(x >= y, xx >= xy) << describe(x) << " >= " << describe(y);
    }
}

// Terms around the arguments where a rounding of the term starts or changes
// its scale, each with its neighbours in the last bit.
TEST(ExtendedMatchesX87, TermsAtEdges) {
    const struct {
        const char* what;
        Extended a;
    } edges[] = {
        {"1", 1},
        {"3a^2 passes 2^64", 2'479'700'524},
        {"a^2 passes 2^63 (2^31.5)", 3'037'000'499},
        {"2^32", u64{1} << 32},
        {"2^62", u64{1} << 62},
        {"2^63", u64{1} << 63},
        {"2^64 - 1", ~u64{0}},
        {"2^64", fraction(1, -64)},
        {"2^64 + 2048", fraction((u64{1} << 53) + 1, -11)},
        {"2^65", fraction(1, -65)},
        {"the largest double", DBL_MAX},
        {"1 + 2^-52", 1 + 0x1p-52},
        {"2^10 + 2^-52", fraction((u64{1} << 62) + 1, 52)},
        {"2^32 + 2^-31", fraction((u64{1} << 63) + 1, 31)},
        {"2^52 + 1/2", 0x1p52 + 0.5},
        {"2^62 + 1/2", fraction((u64{1} << 63) + 1, 1)},
    };
    for (const auto& b : edges) {
        // The argument and its 300 neighbours each way, one unit of the last
        // bit apart (into the binade below, at a power of two).
        std::vector<long double> neighbours = {x87(b.a)};
        long double below = neighbours[0], above = neighbours[0];
        for (int k = 0; k < 300; ++k) {
            below = std::nextafter(below, 0.0L);
            above = std::nextafter(above, HUGE_VALL);
            neighbours.insert(neighbours.end(), {below, above});
        }
        for (const long double xa : neighbours) {
            const Extended a = significant_bits(xa);
            ASSERT_TRUE(same_bits(model::term(a), significant_bits(reference_term(xa))))
                << b.what << ": a = " << describe(a);
            ASSERT_TRUE(same_bits(a - 1, significant_bits(xa - 1))) << b.what << ": a = " << describe(a);
            ASSERT_TRUE(same_bits(model::step(0, a), reference_loop(0, xa, 1))) << b.what << ": a = " << describe(a);
            const double s = -static_cast<double>(reference_term(xa));
            ASSERT_TRUE(same_bits(model::step(s, a), reference_loop(s, xa, 1))) << b.what << ": a = " << describe(a);
        }
    }
    // Arguments with a fraction of 1 to 52 bits, at either end of it.
    for (int F = 1; F <= 52; ++F) {
        for (u64 k : {u64{1}, u64{3}, u64{1000}, u64{1} << 20, (u64{1} << (64 - F)) - 1}) {
            if (k >> (64 - F) != 0) {
                continue;  // more than 64 significant bits
            }
            for (u64 ph : {u64{1}, (u64{1} << F) - 1, u64{1} << (F - 1)}) {
                const Extended a = fraction(k << F | ph, F);
                const long double xa = x87(a);
                ASSERT_TRUE(same_bits(model::term(a), significant_bits(reference_term(xa))))
                    << "F = " << F << ": a = " << describe(a);
                ASSERT_TRUE(same_bits(model::step(1e10, a), reference_loop(1e10, xa, 1)))
                    << "F = " << F << ": a = " << describe(a);
            }
        }
    }
}

// The closed form where the series cannot end, up to where the double
// overflows (the doubles around that point, one by one) and past it; at
// counts of 64 significant bits, where n + 1 rounds apart from n; and below
// 2^64, where 2n - 1 does too and the order of the products shows.
TEST(ExtendedMatchesX87, ClosedForm) {
    std::vector<Extended> n = {
        fraction(1, -64), fraction((u64{1} << 52) + 1, -12),      1e20, 1e100, 5.6e102, 5.7e102, 1e300,
        DBL_MAX,          std::numeric_limits<double>::infinity()};
    Random rng(9);
    for (int i = 0; i < 200000; ++i) {
        n.push_back(count_value(false, i % 2 == 0 ? rng.between(64, 1023) : rng.between(0, 63), rng.significand()));
    }
    for (double d = 5.6e102; d < 5.7e102; d = std::nextafter(std::nextafter(d, DBL_MAX) * 1.0000001, DBL_MAX)) {
        n.emplace_back(d);
    }
    // Where the double overflows, exactly: the first n whose sum is infinite.
    double lo = 5.6e102, hi = 5.7e102;
    while (std::nextafter(lo, hi) != hi) {
        const double mid = lo + (hi - lo) / 2;
        (std::isinf(reference_to_double(reference_closed_form(static_cast<long double>(mid)))) ? hi : lo) = mid;
    }
    for (double d = std::nextafter(std::nextafter(lo, 0), 0); d <= std::nextafter(hi, DBL_MAX);
         d = std::nextafter(d, DBL_MAX)) {
        n.emplace_back(d);
    }
    for (const Extended& x : n) {
        const long double xx = x87(x);
        ASSERT_TRUE(same_bits(model::closed_form(x), significant_bits(reference_closed_form(xx))))
            << "n = " << describe(x);
        ASSERT_TRUE(same_bits(to_double(model::closed_form(x)), reference_to_double(reference_closed_form(xx))))
            << "n = " << describe(x);
        ASSERT_TRUE(same_bits(half(x), significant_bits(xx / 2))) << "n = " << describe(x);
    }
}

#endif  // X87

}  // namespace
