#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "ground/platform.h"

// The x87 80-bit extended format and the arithmetic the series does in it,
// modelled in integers, for platforms without an x87 unit (64-bit Arm, where
// long double is IEEE quad).
//
// Every operation rounds exactly as the x87 unit does with 64-bit precision and
// rounding to nearest, whatever the platform and whatever the x87 control word:
// the result is the 80 bits the unit would hold, its signed zeros, infinities,
// subnormals and NaN payloads included. Only integers decide a bit: no
// floating-point arithmetic of the platform rounds anything here, and none of
// its state counts (where long double is not the x87 format, frexp, ldexp
// and modf take it apart, which they do exactly).

// The exponent's bias.
inline constexpr int exponent_bias = 16383;

struct Extended {
    // The fields are the format's own: value = (-1)^sign * significand * 2^(exponent - 16383 - 63)
    // for normal values (exponent 1..0x7ffe, top bit of significand set), with
    // exponent 0 for zeros and subnormals (as if it were 1) and 0x7fff for
    // infinities (significand 2^63) and NaNs.
    std::uint64_t significand = 0;  // the significand, its integer bit explicit
    std::uint16_t exponent = 0;     // the exponent biased by 16383, 15 bits
    bool sign = false;              // the sign: true for negative values, -0 included

    // +0.
    constexpr Extended() = default;

    // The constructors are implicit, so that formulas read as written: (a * a) * 3.

    // A whole number, exactly (64 significant bits hold any of them).
    template <std::integral T>
    constexpr Extended(T n);

    // A double, exactly. A signalling NaN comes out quiet, as the unit loads it.
    Extended(double d);

    // A long double: exactly where it has at most 64 significant bits (always
    // on x86, where its 80 bits are taken as they are), else rounded to nearest.
    // Where long double is not the x87 format a NaN keeps only its sign.
    Extended(long double x);
};

// The value from its fields, as they are (any of the 2^80 patterns).
constexpr Extended from_fields(bool sign, std::uint16_t exponent, std::uint64_t significand) {
    Extended x;
    x.sign = sign;
    x.exponent = exponent;
    x.significand = significand;
    return x;
}

// The place of the last bit of a normal x: x = significand * 2^scale(x).
constexpr int scale(Extended x) {
    return x.exponent - exponent_bias - 63;
}

// 2^e, within the normal range.
constexpr Extended power_of_two(int e) {
    return from_fields(false, static_cast<std::uint16_t>(exponent_bias + e), std::uint64_t{1} << 63);
}

template <std::integral T>
constexpr Extended::Extended(T n) {
    if (n == 0) {
        return;
    }
    // The magnitude as unsigned: 0 - n wraps to |n| also for the most negative n.
    std::uint64_t m = static_cast<std::uint64_t>(n);
    if constexpr (std::signed_integral<T>) {
        if (n < 0) {
            sign = true;
            m = std::uint64_t{0} - m;
        }
    }
    const int zeros = std::countl_zero(m);
    significand = m << zeros;
    exponent = static_cast<std::uint16_t>(exponent_bias + 63 - zeros);
}

// The sign changed, whatever the value, NaNs included (as fchs does).
constexpr Extended operator-(Extended x) {
    x.sign = !x.sign;
    return x;
}

// Ordered comparisons: a NaN compares false (and != true), -0 equals +0.
bool operator==(Extended x, Extended y);
bool operator<(Extended x, Extended y);
bool operator<=(Extended x, Extended y);
bool operator>(Extended x, Extended y);
bool operator>=(Extended x, Extended y);

// Whether x is a NaN (or a pattern the unit does not accept, which it treats alike).
bool is_nan(Extended x);

// x rounded to double as the unit stores it: to nearest, ties to even,
// infinity where it overflows, subnormal doubles rounded once to their own
// bits. A NaN keeps its sign and the top 52 bits of its payload, quiet.
double to_double(Extended x);

// x as long double: exactly on x86 and wherever long double has 64 or more
// significant bits (IEEE quad; a NaN there keeps only its sign); where it is
// double, to_double(x).
long double to_long_double(Extended x);

// The whole part of x (truncated) for 0 <= x < 2^64, exactly; NaN and values
// below 0 give 0, values from 2^64 on give 2^64 - 1.
std::uint64_t to_u64(Extended x);

// The steps of the series in the model, for the door that chooses between it
// and the x87 unit (extended/steps.h); the rest of the program goes through that door.
namespace model {

// The arithmetic is the model's alone, and so in this namespace, out of the
// reach of argument-dependent lookup: outside extended/ an expression such as
// a * a on Extended values does not compile, and every rounding of the series
// goes through the door, extended/steps.h. Only the door and the model's own
// tests name them (using namespace model).
//
// The operations of the x87 unit (fadd, fsub, fmul), each rounded once to 64
// significant bits, to nearest, ties to even; to infinity where the result
// passes the format's range, to a subnormal (rounded again to its fewer bits)
// below it. An exact cancellation gives +0. A NaN operand gives that NaN,
// quiet (x - y passes y's on with its own sign); of two NaNs a quiet one wins
// over a signalling one, else the larger significand, else the positive one.
// An invalid operation (inf - inf, 0 * inf, an unnormal or another pattern
// the unit refuses) gives its default NaN: negative, significand
// 0xc000000000000000.
Extended operator+(Extended x, Extended y);
Extended operator-(Extended x, Extended y);
Extended operator*(Extended x, Extended y);

// x / 2, rounded as the unit divides (exact but for subnormal results).
Extended half(Extended x);

// The term of the series at a: (a * a) * 3 - (a + a), every operation rounded
// as above. The same bits as writing it with the operators, for every a,
// and quicker for the finite a >= 1 that the series takes.
Extended term(Extended a);

// One step of the series: to_double(term(a) + s), s taken exactly. The same
// bits for every s and a, against the program's x87 step as GCC and clang
// compile it with optimisation (the builds the program ships and tests):
// they add s to the term straight from memory, so a signalling NaN s stays
// signalling there and loses to a NaN term; term(a) + s instead loads s
// first, which quiets it (the only case where the two differ). An
// unoptimised build loads s first too, and gives term(a) + s there: a case
// no series meets (its sums are never signalling NaNs).
double step(double s, Extended a);

// The closed form of the sum up to n: n * (n + 1) * (2 * n - 1) / 2, every
// operation rounded in this order, left to right.
Extended closed_form(Extended n);

// a + 1: the same bits as the operator, quicker where it is exact (finite
// a >= 1 below 2^64, as the series' arguments are).
Extended plus_one(Extended a);

}  // namespace model
