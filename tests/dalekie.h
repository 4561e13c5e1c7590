#pragma once

// Far counts, past 1e10, and their series sums, bit for bit, as one run of the
// plain extended steps from 1 computed them (generuj_dalekie.cpp): hours of
// work, done once. Whole counts in increasing order, then fractional ones.
struct Daleka {
    long double liczba;
    double suma;
};

inline constexpr Daleka dalekie[] = {
    // clang-format off
#include "dalekie.inc"
    // clang-format on
};
