#pragma once

#include "ground/platform.h"

// The fraction that every argument of one series shares. A count x with a
// fraction gives the arguments x, x - 1, ..., all exact in extended, so all
// of them are a + ph * 2^-F for whole a, with the same ph < 2^F (F = 0 and
// ph = 0: whole arguments). F <= 63: x has at most 64 significant bits, and
// one of them lies above the point (x >= 1).
struct Fraction {
    u64 ph = 0;
    int F = 0;

    // Whole arguments.
    constexpr Fraction() = default;
    // ph * 2^-F, a fraction of an argument: 0 <= ph < 2^F, F <= 63.
    constexpr Fraction(u64 ph_, int F_) : ph(ph_), F(F_) { SUMA_REQUIRE(F >= 0 && F <= 63 && (ph >> F) == 0); }
};

// Whether the n arguments a, a + 1, ..., a + n - 1 (whole parts) all lie
// between 1 and last, written so that nothing wraps; no arguments (n = 0) do.
constexpr bool arguments_within(u64 a, u64 n, u64 last) {
    return n == 0 || (a >= 1 && a <= last && n - 1 <= last - a);
}

// The last argument a whose a * 2^F + ph lies below 2^bits (bits <= 64); 0
// where none does (arguments are at least 1).
inline u64 last_below(const Fraction& u, int bits) {
    SUMA_REQUIRE(u.F >= 0 && u.F <= 63 && bits >= 1 && bits <= 64);
    if (u.F >= bits) {
        return 0;
    }
    const u64 largest = bits == 64 ? ~u64{0} : (u64{1} << bits) - 1;
    return u.ph > largest ? 0 : (largest - u.ph) >> u.F;
}
