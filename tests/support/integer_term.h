#pragma once

// The term (a * a) * 3 - (a + a) of a whole argument computed in integers
// alone, as the tests' own reference for the x87 unit's roundings: each
// operation exact in the tests' 256-bit integers (big_integers.h), then rounded to 64
// significant bits, to nearest, ties to even.

#include <bit>
#include <cstdint>

#include "support/big_integers.h"

// t = m * 2^f, m < 2^64: f = 0 below 2^64, otherwise 2^63 <= m.
struct IntegerTerm {
    std::uint64_t m = 0;
    int f = 0;
};

// A whole x below 2^256 rounded to 64 significant bits.
inline IntegerTerm round_big_to_64(const Big& x) {
    int n = 0;
    for (int i = 7; i >= 0 && n == 0; --i) {
        const std::uint32_t w = x.w[static_cast<std::size_t>(i)];
        n = w == 0 ? 0 : 32 * i + static_cast<int>(std::bit_width(w));
    }
    const int s = n > 64 ? n - 64 : 0;
    const Big m = x.shifted_right(s);
    std::uint64_t result = m.w[0] | static_cast<std::uint64_t>(m.w[1]) << 32;
    if (s == 0) {
        return {result, 0};
    }
    const Big residual = x.modulo(s), half = Big::pow2(s - 1);
    if (half < residual || (residual == half && (result & 1) != 0)) {
        if (++result == 0) {  // carried into 2^64
            return {std::uint64_t{1} << 63, s + 1};
        }
    }
    return {result, s};
}

inline IntegerTerm integer_term(std::uint64_t a) {
    const IntegerTerm square = round_big_to_64(Big::z(a) * Big::z(a));
    const IntegerTerm product = round_big_to_64(Big::z(square.m).shifted_left(square.f) * Big::z(3));
    return round_big_to_64(Big::z(product.m).shifted_left(product.f) - Big::z(a) - Big::z(a));
}
