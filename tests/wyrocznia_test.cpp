// The oracle itself, and the table of expected sums that other builds use.

#include "wyrocznia.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "oczekiwane.h"

namespace {

// Against values that do not depend on any floating point: the exact closed
// form where every partial sum fits 53 bits, and the figures the program is
// known for.
TEST(Wyrocznia, ZgadzaSieZeZnanymiWartosciami) {
    for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 4ULL, 10ULL, 100ULL, 1000ULL, 4001ULL, 208000ULL}) {
        const std::uint64_t dokladna = n * (n + 1) * (2 * n - 1) / 2;
        EXPECT_EQ(wyrocznia(static_cast<long double>(n)), static_cast<double>(dokladna)) << n;
    }
    EXPECT_EQ(wyrocznia(1.5L), 3.75);
    EXPECT_EQ(wyrocznia(2.5L), 17.5);
    EXPECT_EQ(wyrocznia(0.999L), 0);
    EXPECT_EQ(wyrocznia(300000.0L), 27000044999804032.0);
    EXPECT_EQ(wyrocznia(1e20L), 1e60);
    EXPECT_EQ(wyrocznia(std::numeric_limits<long double>::infinity()),
              std::numeric_limits<double>::infinity());
}

// The table checked into the tests must still be what the oracle says.
TEST(Wyrocznia, TabelaOczekiwanychJestAktualna) {
    for (const Oczekiwana& o : oczekiwane) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(o.suma),
                  std::bit_cast<std::uint64_t>(wyrocznia(o.liczba)))
            << "x = " << o.liczba;
    }
}

} // namespace
