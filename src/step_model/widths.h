#pragma once

#include <cstdint>

#include "ground/fraction.h"
#include "ground/platform.h"

// The integer widths that hold the exact terms, and the binades each serves:
// the one place these limits are stated. An argument a + ph * 2^-F is
// B * 2^-F, B = a * 2^F + ph, and its term in units 2^-2F is
// T = B (3B - 2^(F+1)) (step_model/polynomial.h).
//   - 128 bits: B below 2^62, T below 3 * 2^124. The blocks take no other
//     arguments (blocks/blocks.h); the plateaus take these in 128 bits and
//     the rest in 192 (plateaus/walk.h).
//   - 192 bits: B below 2^64, which every argument of a series is
//     (ground/fraction.h).
// Each width serves the binades whose unit 2^K (in units 2^-2F) lies below
// its K limit; from there on the sum stands still (below).
inline constexpr int B_bits_128 = 62;
inline constexpr int B_bits_192 = 64;
inline constexpr int K_limit_128 = 127;
inline constexpr int K_limit_192 = 131;

// The last argument of the fraction u whose terms 128 bits hold: B below
// 2^B_bits_128.
inline u64 last_argument_in_128(const Fraction& u) {
    return last_below(u, B_bits_128);
}

// The K limits. From where h - q = 2^(K-1) - 2^(K-12) lies above every term t,
// every step gains nothing and ties with nothing (step_model/binade.h): the
// sum stands still, one plateau of gain 0 however long. With B below 2^bits
// the terms lie below 3 * 2^(2 bits) plus their eps: in units
// 2^(2 bits - 60), below 3 * 2^60 + 1. The least such K is 127 for 128 bits'
// arguments and 131 for 192's.
constexpr int still_from(int bits) {
    for (int K = 2 * bits;; ++K) {
        const int unit = 2 * bits - 60;
        if (3 * (u64{1} << 60) + 1 < (u64{1} << (K - 1 - unit)) - (u64{1} << (K - 12 - unit))) {
            return K;
        }
    }
}
static_assert(still_from(B_bits_128) == K_limit_128 && still_from(B_bits_192) == K_limit_192);

// Below the limits the widths hold every value the walk forms: each lies
// below the term one past its last argument plus two units 2^K (a level
// above it, and one unit more). One past an argument with B below 2^62, and
// with a >= 2 (so F <= 60), B is below 2^62 + 2^60 = 5 * 2^60 and T below
// 75 * 2^120. So 128 bits hold every value for every K below K_limit_128,
// 126 at most: 75 + 2 * 2^6 < 2^8, in units 2^120.
static_assert(75 + 2 * (u64{1} << (K_limit_128 - 1 - 120)) < (u64{1} << (128 - 120)));
// With B below 2^64 (one past: below 2^65), T lies below 3 * 2^130, and with
// K up to 130 the values stay below 2^133: 192 bits hold them.
static_assert(K_limit_192 - 1 + 3 < 192);
