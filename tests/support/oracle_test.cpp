// The oracle itself, and the table of expected sums that other builds use.

#include "support/oracle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "support/expected_sums.h"

namespace {

// Against values that do not depend on any floating point: the exact closed
// form where every partial sum fits 53 bits, and the figures the program is
// known for.
TEST(Oracle, MatchesKnownValues) {
    for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 4ULL, 10ULL, 100ULL, 1000ULL, 4001ULL, 208000ULL}) {
        const std::uint64_t exact = n * (n + 1) * (2 * n - 1) / 2;
        EXPECT_EQ(oracle(static_cast<long double>(n)), static_cast<double>(exact)) << n;
    }
    EXPECT_EQ(oracle(1.5L), 3.75);
    EXPECT_EQ(oracle(2.5L), 17.5);
    EXPECT_EQ(oracle(0.999L), 0);
    EXPECT_EQ(oracle(300000.0L), 27000044999804032.0);
    EXPECT_EQ(oracle(1e20L), 1e60);
    EXPECT_EQ(oracle(std::numeric_limits<long double>::infinity()), std::numeric_limits<double>::infinity());
}

// The table checked into the tests must still be what the oracle says.
TEST(Oracle, ExpectedTableIsCurrent) {
    for (const ExpectedSum& o : expected_sums) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(o.suma), std::bit_cast<std::uint64_t>(oracle(o.count_value)))
            << "x = " << o.count_value;
    }
}

}  // namespace
