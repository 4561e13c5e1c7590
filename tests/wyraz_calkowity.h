#pragma once

// The term (a * a) * 3 - (a + a) of a whole argument computed in integers
// alone, as the tests' own reference for the x87 unit's roundings: each
// operation exact in the tests' 256-bit integers (duze.h), then rounded to 64
// significant bits, to nearest, ties to even.

#include <bit>
#include <cstdint>

#include "duze.h"

// t = m * 2^f, m < 2^64: f = 0 below 2^64, otherwise 2^63 <= m.
struct Wyraz {
    std::uint64_t m = 0;
    int f = 0;
};

// A whole x below 2^256 rounded to 64 significant bits.
inline Wyraz zaokraglij_do_64(const Duza& x) {
    int n = 0;
    for (int i = 7; i >= 0 && n == 0; --i) {
        const std::uint32_t w = x.w[static_cast<std::size_t>(i)];
        n = w == 0 ? 0 : 32 * i + static_cast<int>(std::bit_width(w));
    }
    const int s = n > 64 ? n - 64 : 0;
    const Duza m = x.w_prawo(s);
    std::uint64_t wynik = m.w[0] | static_cast<std::uint64_t>(m.w[1]) << 32;
    if (s == 0) {
        return {wynik, 0};
    }
    const Duza reszta = x.modulo(s), polowa = Duza::potega(s - 1);
    if (polowa < reszta || (reszta == polowa && (wynik & 1) != 0)) {
        if (++wynik == 0) {  // carried into 2^64
            return {std::uint64_t{1} << 63, s + 1};
        }
    }
    return {wynik, s};
}

inline Wyraz wyraz_calkowity(std::uint64_t a) {
    const Wyraz kwadrat = zaokraglij_do_64(Duza::z(a) * Duza::z(a));
    const Wyraz iloczyn = zaokraglij_do_64(Duza::z(kwadrat.m).w_lewo(kwadrat.f) * Duza::z(3));
    return zaokraglij_do_64(Duza::z(iloczyn.m).w_lewo(iloczyn.f) - Duza::z(a) - Duza::z(a));
}
