#pragma once

#include <limits>

// Counts and their series sums, bit for bit, as the MPFR oracle computed them.
struct Oczekiwana {
    long double liczba;
    double suma;
};

namespace oczekiwane_detal {
constexpr long double inf = std::numeric_limits<long double>::infinity();
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
} // namespace oczekiwane_detal

inline constexpr Oczekiwana oczekiwane[] = {
    // clang-format off
#define inf oczekiwane_detal::inf
#define nan oczekiwane_detal::nan
#include "oczekiwane.inc"
#undef inf
#undef nan
    // clang-format on
};
