#pragma once

#include <limits>

// Counts and their series sums, bit for bit, as the MPFR oracle computed them.
struct ExpectedSum {
    long double count_value;
    double suma;
};

namespace expected_sums_detail {
constexpr long double inf = std::numeric_limits<long double>::infinity();
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
}  // namespace expected_sums_detail

inline constexpr ExpectedSum expected_sums[] = {
// clang-format off
#define inf expected_sums_detail::inf
#define nan expected_sums_detail::nan
#include "tables/expected_sums.inc"
#undef inf
#undef nan
    // clang-format on
};
