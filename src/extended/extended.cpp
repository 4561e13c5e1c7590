#include "extended/extended.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "ground/wide_integers.h"

// The x87 format's bits in integers. Each operation takes its operands apart
// into a sign, an unbiased exponent and a normalised significand (unpack),
// works on them exactly, or with the bits shifted out of 128 kept as one
// sticky bit (shift_sticky), rounds the result to 64 bits (round_to_64) and puts it
// back into the format's fields (pack). Special values take a separate path
// that the finite ones never see.

#define SUMA_INLINE [[gnu::always_inline]] inline
#define SUMA_NOINLINE [[gnu::noinline]]

namespace {

constexpr int nan_exponent = 0x7fff;     // the biased exponent of infinities and NaNs
constexpr u64 top_bit = u64{1} << 63;    // the explicit integer bit
constexpr u64 quiet_bit = u64{1} << 62;  // a NaN's quiet bit

// The unit's default NaN ("real indefinite"), the result of an invalid operation.
constexpr Extended indefinite = from_fields(true, nan_exponent, 0xc000000000000000);

constexpr Extended infinity_of(bool sign) {
    return from_fields(sign, nan_exponent, top_bit);
}

enum class Kind {
    zero,
    finite,  // normal, subnormal, or pseudo-denormal (exponent 0, integer bit set)
    infinite,
    nan,
    unsupported,  // unnormals, pseudo-infinities and pseudo-NaNs: the unit refuses them as invalid
};

Kind kind_of(Extended x) {
    if (x.exponent == 0) {
        return x.significand == 0 ? Kind::zero : Kind::finite;
    }
    if ((x.significand & top_bit) == 0) {
        return Kind::unsupported;
    }
    if (x.exponent == nan_exponent) {
        return x.significand == top_bit ? Kind::infinite : Kind::nan;
    }
    return Kind::finite;
}

bool nan_or_unsupported(Kind r) {
    return r == Kind::nan || r == Kind::unsupported;
}

// A finite nonzero value taken apart: (-1)^sign * m * 2^(e - 63), with m's top
// bit set and e unbiased (below the normal range for subnormals).
struct Unpacked {
    u64 m = 0;
    int e = 0;
    bool sign = false;
};

// A result before rounding: (-1)^sign * z * 2^(e - 127) with z's top bit set,
// its lowest bit sticky where bits were shifted out; z = 0 for an exact zero.
struct Wide {
    U128 z;
    int e = 0;
    bool sign = false;
};

Unpacked unpack(Extended x) {
    if (x.exponent != 0) {
        return {x.significand, x.exponent - exponent_bias, x.sign};
    }
    // Subnormals (and pseudo-denormals, whose integer bit is set) count with
    // the smallest normal exponent.
    const int zeros = std::countl_zero(x.significand);
    return {x.significand << zeros, 1 - exponent_bias - zeros, x.sign};
}

// z >> s (s >= 0), with a 1 ORed into the lowest bit when any bit shifted
// out is 1. Rounding at least one place above that bit sees the same as it
// would with every bit kept.
U128 shift_sticky(U128 z, int s) {
    if (s == 0) {
        return z;
    }
    if (s >= 128) {
        return U128{0, z == U128(0) ? 0u : 1u};
    }
    const U128 w = z >> s;
    return low_bits(z, s) == U128(0) ? w : w | U128(1);
}

// z rounded to its high word, to nearest, ties to even (z's top bit is set
// but for subnormal results). A carry into the next binade gives 2^63 and
// raises e.
SUMA_INLINE u64 round_to_64(U128 z, int& e) {
    // Up where the rest passes half, or is half and m odd: a comparison, not
    // a branch, since either way is as likely.
    const auto round_up = static_cast<u64>(z.low() > top_bit - (z.high() & 1));
    const u64 m = z.high() + round_up;
    if (m < round_up) [[unlikely]] {  // carried past 2^64
        ++e;
        return top_bit;
    }
    return m;
}

// (-1)^sign * z * 2^(e - 127) (z's top bit set) rounded and put in the format:
// infinity past its range; below it a subnormal, rounded once to the fewer bits
// the unit keeps there (the unit's response to a masked underflow).
Extended pack(bool sign, int e, U128 z) {
    int w = e + exponent_bias;
    if (w >= 1) {
        const u64 m = round_to_64(z, e);
        w = e + exponent_bias;
        if (w >= nan_exponent) {
            return infinity_of(sign);
        }
        return from_fields(sign, static_cast<std::uint16_t>(w), m);
    }
    // Multiples of 2^(1 - 16383 - 63): the value at exponent 1, shifted down.
    int e1 = 1 - exponent_bias;
    const u64 m = round_to_64(shift_sticky(z, 1 - w), e1);
    // A carry up to 2^63 makes it the smallest normal value, exponent 1.
    return from_fields(sign, static_cast<std::uint16_t>(m >> 63), m);
}

Extended pack(const Wide& s) {
    if ((s.z == U128(0))) {
        return from_fields(s.sign, 0, 0);
    }
    return pack(s.sign, s.e, s.z);
}

// m * 2^64 shifted right by d >= 0 places, the bits shifted out ORed
// into the lowest bit (shift_sticky, in words: the step that every sum takes).
SUMA_INLINE U128 align_below(u64 m, int d) {
    if (d < 64) {
        // (m << 1) << (63 - d) is m << (64 - d) without a shift by 64 at d = 0.
        return {m >> d, (m << 1) << (63 - d)};
    }
    if (d < 128) {
        return {0, m >> (d - 64) | static_cast<u64>(((m << 1) << (127 - d)) != 0)};
    }
    return {0, 1};
}

// x + y, both finite and nonzero, before rounding. An exact cancellation is +0.
SUMA_INLINE Wide wide_sum(Unpacked x, Unpacked y) {
    // The smaller operand goes 64 places below its bits and then down to the
    // larger one's scale: with d <= 64 places nothing is lost; past that, the
    // result needs at most one place of normalising and rounds at bit 64 or
    // 63, far above the sticky bit.
    if (x.sign == y.sign) {
        if (x.e < y.e) {
            std::swap(x, y);
        }
        const U128 b = align_below(y.m, x.e - y.e);
        const u64 hi = x.m + b.high();
        if (hi < x.m) {  // carried past 2^128: one place down, the carry on top
            // (The bit shifted out is 0: a carry needs d < 64, where b's low
            // 64 - d bits are 0.)
            return {U128{top_bit | hi >> 1, hi << 63 | b.low() >> 1}, x.e + 1, x.sign};
        }
        return {U128{hi, b.low()}, x.e, x.sign};
    }
    if (x.e < y.e || (x.e == y.e && x.m < y.m)) {
        std::swap(x, y);  // |x| >= |y|: the difference is x's sign
    }
    const U128 b = align_below(y.m, x.e - y.e);
    const U128 r{x.m - b.high() - static_cast<u64>(b.low() != 0), u64{0} - b.low()};
    if (r.high() != 0) {
        const int zeros = std::countl_zero(r.high());
        // (lo >> 1) >> (63 - zeros) is lo >> (64 - zeros) without a shift by 64.
        return {U128{r.high() << zeros | (r.low() >> 1) >> (63 - zeros), r.low() << zeros}, x.e - zeros, x.sign};
    }
    if (r.low() == 0) {
        return {r, 0, false};
    }
    const int zeros = std::countl_zero(r.low());
    return {U128{r.low() << zeros, 0}, x.e - 64 - zeros, x.sign};
}

// x * y, both finite and nonzero, exactly.
Wide wide_product(Unpacked x, Unpacked y) {
    U128 p = multiply(x.m, y.m);  // in [2^126, 2^128)
    int e = x.e + y.e + 1;
    if ((p.high() & top_bit) == 0) {
        p = p << 1;
        --e;
    }
    return {p, e, x.sign != y.sign};
}

Extended quieted(Extended x) {
    x.significand |= quiet_bit;
    return x;
}

// The result of an operation with a NaN or refused operand. A refused pattern
// makes it invalid. Of two NaNs a quiet one wins over a signalling one, else
// the larger significand, and of two equal ones the positive one; a single
// NaN is passed on. Always quiet.
Extended nan_result(Extended x, Extended y, Kind rx, Kind ry) {
    if (rx == Kind::unsupported || ry == Kind::unsupported) {
        return indefinite;
    }
    if (rx == Kind::nan && ry == Kind::nan) {
        const bool sx = (x.significand & quiet_bit) == 0, sy = (y.significand & quiet_bit) == 0;
        if (sx != sy) {
            return quieted(sx ? y : x);
        }
        if (x.significand != y.significand) {
            return quieted(x.significand > y.significand ? x : y);
        }
        return quieted(x.sign ? y : x);
    }
    return quieted(rx == Kind::nan ? x : y);
}

// x + y where either is not finite or is zero.
Extended special_sum(Extended x, Extended y, Kind rx, Kind ry) {
    if (nan_or_unsupported(rx) || nan_or_unsupported(ry)) {
        return nan_result(x, y, rx, ry);
    }
    if (rx == Kind::infinite && ry == Kind::infinite) {
        return x.sign == y.sign ? x : indefinite;  // inf - inf is invalid
    }
    if (rx == Kind::infinite || ry == Kind::infinite) {
        return rx == Kind::infinite ? x : y;
    }
    if (rx == Kind::zero && ry == Kind::zero) {
        return from_fields(x.sign && y.sign, 0, 0);  // -0 only from -0 + -0
    }
    // x + 0 is x, put back in the format (a pseudo-denormal comes out normal).
    const Unpacked r = unpack(rx == Kind::zero ? y : x);
    return pack(r.sign, r.e, U128{r.m, 0});
}

SUMA_INLINE bool takes_fast_path(Extended a) {
    // Finite, at least 1, normal, and small enough that no step leaves the
    // format's range (a^2 < 2^16002).
    return !a.sign && a.exponent >= exponent_bias && a.exponent < exponent_bias + 8000 &&
           (a.significand & top_bit) != 0;
}

// The term at a = m * 2^(e - 63), 0 <= e < 8000: the steps of the operators,
// without their checks, none of which can trigger here.
SUMA_INLINE Unpacked unpacked_term(u64 m, int e) {
    // The branches below go the same way over long runs of arguments, as the
    // series takes them: well predicted, they cost less than shifts by a
    // variable count.
    // a * a: m^2 has its top bit at 127 or 126 (then one place up).
    U128 q = multiply(m, m);
    int eq = 2 * e + 1;
    if ((q.high() & top_bit) == 0) {
        q = U128{q.high() << 1 | q.low() >> 63, q.low() << 1};
        --eq;
    }
    const u64 mq = round_to_64(q, eq);
    // (a * a) * 3: 3mq < 3 * 2^64 has 65 or 66 bits (the high word is 1 or
    // 2); the one or two beyond 64 are rounded off.
    const U128 p = multiply(mq, 3);
    u64 mp = top_bit;
    int ep = eq;
    if (p.high() == 1) {
        // The last bit is half a unit or nothing: a tie goes to even. It
        // cannot carry past 2^64: that would take 3mq = 2^65 - 1, which is
        // not a multiple of 3.
        mp |= p.low() >> 1;
        mp += p.low() & mp & 1;
        ep += 1;
    } else {
        // The last two bits are 0 to 3 quarters of a unit; 3mq < 3 * 2^64
        // keeps the rounded value below 2^64.
        mp |= p.low() >> 2;
        mp += static_cast<u64>((p.low() & 3) > 2 - (mp & 1));
        ep += 2;
    }
    // ... - (a + a): a + a = m * 2^(e + 1 - 63) is exact and below the product
    // (3a^2 > 2a for a >= 1, rounding and all). Aligned below it, with the
    // bits below 128 in a sticky bit.
    const U128 b = align_below(m, ep - (e + 1));
    U128 r{mp - b.high() - static_cast<u64>(b.low() != 0), u64{0} - b.low()};
    // The difference is at least a third of the product (2a <= 2p/3), so
    // its top bit is in the high word, at most two places down.
    int et = ep;
    if ((r.high() & top_bit) == 0) {
        const int zeros = std::countl_zero(r.high());
        r = U128{r.high() << zeros | r.low() >> (64 - zeros), r.low() << zeros};
        et -= zeros;
    }
    const u64 mt = round_to_64(r, et);
    return {mt, et, false};
}

// (-1)^sign * m * 2^(e - 63) (m's top bit set) rounded to double.
SUMA_INLINE double pack_double(bool sign, int e, u64 m) {
    const int w = e + 1023;
    u64 bits;  // the double's bits but the sign
    if (w >= 1) {
        if (w >= 0x7ff) {
            bits = u64{0x7ff} << 52;
        } else {
            u64 q = m >> 11;
            q += (m & 0x7ff) > 0x400 - (q & 1);  // ties to even
            // q's top bit (2^52) adds 1 to the exponent field, and a carry to
            // 2^53 one more: up to the next binade, or from the largest double
            // to infinity.
            bits = (static_cast<u64>(w - 1) << 52) + q;
        }
    } else {
        // A subnormal double, q * 2^-1074: m shifted by 12 - w places.
        const int s = 12 - w;
        u64 q = 0;
        if (s < 64) {
            const u64 tail = m & ((u64{1} << s) - 1), half = u64{1} << (s - 1);
            q = m >> s;
            q += tail > half - (q & 1);  // a carry to 2^52 is the smallest normal double
        } else if (s == 64) {
            q = m > top_bit;  // half of the smallest subnormal is a tie, to 0
        }
        bits = q;
    }
    return std::bit_cast<double>(bits | static_cast<u64>(sign) << 63);
}

// A finite nonzero double taken apart.
SUMA_INLINE Unpacked unpack_double(double d) {
    const u64 b = std::bit_cast<u64>(d);
    const int w = static_cast<int>(b >> 52 & 0x7ff);
    const u64 f = b & ((u64{1} << 52) - 1);
    if (w == 0) {
        const int zeros = std::countl_zero(f);
        return {f << zeros, -1011 - zeros, (b >> 63) != 0};  // f * 2^-1074
    }
    return {top_bit | f << 11, w - 1023, (b >> 63) != 0};
}

// s as the unit takes it for fadd with a double in memory (as the program's
// step compiles): the value of Extended(s), but a signalling NaN stays
// signalling, which counts where the other operand is a NaN too.
Extended operand(double s) {
    const u64 b = std::bit_cast<u64>(s);
    Extended x(s);
    if ((b >> 52 & 0x7ff) == 0x7ff && (b << 12) != 0) {
        x.significand = top_bit | (b & ((u64{1} << 52) - 1)) << 11;
    }
    return x;
}

}  // namespace

Extended::Extended(double d) {
    const u64 b = std::bit_cast<u64>(d);
    sign = (b >> 63) != 0;
    const int w = static_cast<int>(b >> 52 & 0x7ff);
    const u64 f = b & ((u64{1} << 52) - 1);
    if (w == 0x7ff) {
        exponent = nan_exponent;
        significand = top_bit | (f != 0 ? quiet_bit | f << 11 : 0);  // a NaN loads quiet
    } else if (w != 0 || f != 0) {
        const Unpacked r = unpack_double(d);
        exponent = static_cast<std::uint16_t>(r.e + exponent_bias);
        significand = r.m;
    }
}

Extended::Extended(long double x) {
#if SUMA_LONG_DOUBLE_X87
    // The 10 bytes of the x87 format, little-endian: the significand, then
    // the sign and exponent.
    unsigned char b[10];
    std::memcpy(b, &x, sizeof b);
    std::memcpy(&significand, b, 8);
    const unsigned se = b[8] | static_cast<unsigned>(b[9]) << 8;
    exponent = static_cast<std::uint16_t>(se & 0x7fff);
    sign = (se >> 15) != 0;
#else
    // Taken apart by frexp, ldexp and modf, which are exact, and conversions
    // of whole values to integers, also exact: no rounding of the platform
    // decides a bit.
    sign = std::signbit(x);
    if (std::isnan(x)) {
        exponent = nan_exponent;
        significand = top_bit | quiet_bit;
        return;
    }
    if (std::isinf(x)) {
        exponent = nan_exponent;
        significand = top_bit;
        return;
    }
    if (x == 0) {
        return;
    }
    int e = 0;
    const long double g = std::ldexp(std::frexp(std::fabs(x), &e), 64);  // in [2^63, 2^64)
    long double whole_part = 0;
    const long double fractional_part = std::modf(g, &whole_part);
    // The top 64 bits, and the next 64: all the rest for up to 128
    // significant bits (quad has 113).
    const auto hi = static_cast<u64>(whole_part);
    const auto lo = static_cast<u64>(std::ldexp(fractional_part, 64));
    *this = pack(sign, e - 1, U128{hi, lo});
#endif
}

Extended model::operator+(Extended x, Extended y) {
    const Kind rx = kind_of(x), ry = kind_of(y);
    if (rx == Kind::finite && ry == Kind::finite) {
        return pack(wide_sum(unpack(x), unpack(y)));
    }
    return special_sum(x, y, rx, ry);
}

Extended model::operator-(Extended x, Extended y) {
    const Kind rx = kind_of(x), ry = kind_of(y);
    if (nan_or_unsupported(ry)) {
        return nan_result(x, y, rx, ry);  // y's NaN passed on as it is, its sign not changed
    }
    return x + (-y);
}

Extended model::operator*(Extended x, Extended y) {
    const Kind rx = kind_of(x), ry = kind_of(y);
    if (rx == Kind::finite && ry == Kind::finite) {
        return pack(wide_product(unpack(x), unpack(y)));
    }
    if (nan_or_unsupported(rx) || nan_or_unsupported(ry)) {
        return nan_result(x, y, rx, ry);
    }
    const bool sign = x.sign != y.sign;
    if (rx == Kind::infinite || ry == Kind::infinite) {
        if (rx == Kind::zero || ry == Kind::zero) {
            return indefinite;  // 0 * inf is invalid
        }
        return infinity_of(sign);
    }
    return from_fields(sign, 0, 0);
}

namespace {

// -1, 0 or 1 as x is below, equal to or above y; 2 where either is a NaN.
int compare(Extended x, Extended y) {
    const Kind rx = kind_of(x), ry = kind_of(y);
    if (nan_or_unsupported(rx) || nan_or_unsupported(ry)) {
        return 2;
    }
    const bool zx = rx == Kind::zero, zy = ry == Kind::zero;
    if (zx && zy) {
        return 0;
    }
    const bool x_negative = x.sign && !zx, y_negative = y.sign && !zy;
    if (x_negative != y_negative) {
        return x_negative ? -1 : 1;
    }
    // The magnitudes, by exponent and then significand: zero below every
    // finite value, infinity above.
    const auto magnitude = [](Extended v, Kind r) {
        if (r == Kind::zero) {
            return std::pair{INT_MIN, u64{0}};
        }
        if (r == Kind::infinite) {
            return std::pair{INT_MAX, u64{0}};
        }
        const Unpacked l = unpack(v);
        return std::pair{l.e, l.m};
    };
    const auto mx = magnitude(x, rx), my = magnitude(y, ry);
    const int result = mx < my ? -1 : (my < mx ? 1 : 0);
    return x_negative ? -result : result;
}

}  // namespace

bool operator==(Extended x, Extended y) {
    return compare(x, y) == 0;
}

bool operator<(Extended x, Extended y) {
    return compare(x, y) == -1;
}

bool operator<=(Extended x, Extended y) {
    const int p = compare(x, y);
    return p == -1 || p == 0;
}

bool operator>(Extended x, Extended y) {
    return compare(x, y) == 1;
}

bool operator>=(Extended x, Extended y) {
    const int p = compare(x, y);
    return p == 1 || p == 0;
}

bool is_nan(Extended x) {
    return nan_or_unsupported(kind_of(x));
}

double to_double(Extended x) {
    constexpr u64 fraction = (u64{1} << 52) - 1;
    const u64 sign = static_cast<u64>(x.sign) << 63;
    switch (kind_of(x)) {
        case Kind::zero:
            return std::bit_cast<double>(sign);
        case Kind::infinite:
            return std::bit_cast<double>(sign | u64{0x7ff} << 52);
        case Kind::nan:
            // The payload's top bits below the integer bit, quiet.
            return std::bit_cast<double>(sign | u64{0x7ff8} << 48 | (x.significand >> 11 & fraction));
        case Kind::unsupported:
            return std::bit_cast<double>(u64{0xfff8} << 48);  // invalid: the default NaN
        case Kind::finite:
            break;
    }
    const Unpacked r = unpack(x);
    return pack_double(r.sign, r.e, r.m);
}

long double to_long_double(Extended x) {
#if SUMA_LONG_DOUBLE_X87
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &x.significand, 8);
    const unsigned se = x.exponent | static_cast<unsigned>(x.sign) << 15;
    b[8] = static_cast<unsigned char>(se & 0xff);
    b[9] = static_cast<unsigned char>(se >> 8);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
#elif LDBL_MANT_DIG >= 64
    // Every value of the format has a long double of the same value (quad has
    // the same exponent range and more bits): ldexp of a whole number is exact.
    long double v = 0;
    switch (kind_of(x)) {
        case Kind::zero:
            break;
        case Kind::infinite:
            v = std::numeric_limits<long double>::infinity();
            break;
        case Kind::nan:
        case Kind::unsupported:
            v = std::numeric_limits<long double>::quiet_NaN();
            break;
        case Kind::finite: {
            const Unpacked r = unpack(x);
            v = std::ldexp(static_cast<long double>(r.m), r.e - 63);
            break;
        }
    }
    return std::copysign(v, x.sign ? -1.0L : 1.0L);
#else
    return to_double(x);
#endif
}

std::uint64_t to_u64(Extended x) {
    switch (kind_of(x)) {
        case Kind::zero:
        case Kind::nan:
        case Kind::unsupported:
            return 0;
        case Kind::infinite:
            return x.sign ? 0 : ~u64{0};
        case Kind::finite:
            break;
    }
    const Unpacked r = unpack(x);
    if (r.sign || r.e < 0) {
        return 0;
    }
    return r.e > 63 ? ~u64{0} : r.m >> (63 - r.e);
}

namespace {

// The term and the step where a is not a finite value of at least 1: by the
// operators, apart, so that the quick paths carry nothing of them.
SUMA_NOINLINE Extended term_by_operators(Extended a) {
    using namespace model;
    return (a * a) * 3 - (a + a);
}

SUMA_NOINLINE double step_by_operators(double s, Extended a) {
    using namespace model;
    return to_double(model::term(a) + operand(s));
}

}  // namespace

Extended model::half(Extended x) {
    // Dividing by 2 and multiplying by 1/2 round the same exact quotient, and
    // take the same NaN: the same bits.
    return x * from_fields(false, exponent_bias - 1, top_bit);
}

namespace model {

Extended term(Extended a) {
    if (!takes_fast_path(a)) [[unlikely]] {
        return term_by_operators(a);
    }
    const Unpacked t = unpacked_term(a.significand, a.exponent - exponent_bias);
    return from_fields(false, static_cast<std::uint16_t>(t.e + exponent_bias), t.m);
}

double step(double s, Extended a) {
    const u64 b = std::bit_cast<u64>(s);
    if (!takes_fast_path(a) || (b >> 52 & 0x7ff) == 0x7ff) [[unlikely]] {
        return step_by_operators(s, a);
    }
    const Unpacked t = unpacked_term(a.significand, a.exponent - exponent_bias);
    if ((b << 1) == 0) [[unlikely]] {
        return pack_double(false, t.e, t.m);  // t + 0 = t, positive
    }
    // Here nothing nears the format's limits: t >= 1, |s| < 2^1024, and a
    // nonzero sum is a multiple of the last bit of t or s, at least 2^-1074.
    const Wide w = wide_sum(t, unpack_double(s));
    if ((w.z == U128(0))) [[unlikely]] {
        return 0.0;  // an exact cancellation: +0
    }
    int e = w.e;
    const u64 m = round_to_64(w.z, e);
    return pack_double(w.sign, e, m);
}

Extended closed_form(Extended n) {
    return half(n * (n + 1) * (2 * n - 1));
}

Extended plus_one(Extended a) {
    // a = m * 2^(e - 63) with 0 <= e <= 63: 1 is 2^(63 - e) units of m, and
    // the sum in units is exact. Where it carries past 2^64 the point moves
    // one place, exact only if the bit that goes is 0; else, and for every
    // other a, the general path rounds.
    const int e = a.exponent - exponent_bias;
    if (a.sign || e < 0 || e > 63 || (a.significand & top_bit) == 0) [[unlikely]] {
        return a + 1;
    }
    const u64 one = u64{1} << (63 - e);
    const u64 m = a.significand + one;
    if (m < one) [[unlikely]] {
        if ((m & 1) != 0 || e == 63) {
            return a + 1;
        }
        return from_fields(false, static_cast<std::uint16_t>(a.exponent + 1), top_bit | m >> 1);
    }
    return from_fields(false, a.exponent, m);
}

}  // namespace model
