#pragma once

// Far counts, past 1e10, and their series sums, bit for bit, as one run of the
// plain extended steps from 1 computed them (make_far_counts.cpp): hours of
// work, done once. Whole counts in increasing order, then fractional ones.
struct FarCount {
    long double count_value;
    double suma;
};

inline constexpr FarCount far_counts[] = {
// clang-format off
#include "tables/far_counts.inc"
    // clang-format on
};
