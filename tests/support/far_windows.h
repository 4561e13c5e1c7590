#pragma once

#include <cstdint>

// Windows far up the series and at the plateaus' margin, with their sums
// after the plain extended steps as the x87 unit computed them once
// (make_far_windows.cpp): a table that every build checks, also where no x87 unit
// is there to ask.
struct Window {
    std::uint64_t a, ph;  // the first argument: a + ph * 2^-F
    int F;
    double s;         // the sum before it
    std::uint64_t n;  // the terms
    double suma;      // the sum after them
};

inline constexpr Window windows[] = {
// clang-format off
#include "tables/far_windows.inc"
    // clang-format on
};

// The arguments of the margin windows: a + ph * 2^-F whose x87 term lies more
// than 2 of its last places from the exact one, across a level of the binade
// 2^K (in units 2^-2F).
struct MarginArgument {
    std::uint64_t a, ph;
    int F, K;
};

inline constexpr MarginArgument margin_arguments[] = {
#include "tables/margin_arguments.inc"
};
