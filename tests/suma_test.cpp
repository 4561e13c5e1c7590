#include "suma.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "wyrocznia.h"

namespace {

std::uint64_t bity(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

std::string opis(long double x) {
    std::ostringstream o;
    o.precision(21);
    o << x;
    return o.str();
}

constexpr long double inf = std::numeric_limits<long double>::infinity();
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double dwa_do_64 = 18446744073709551616.0L;
constexpr auto prog = static_cast<long double>(glebokosc);

// The oracle itself, against values that do not depend on any floating point:
// the exact closed form where every partial sum fits 53 bits, and the figures
// the program is known for.
TEST(Wyrocznia, ZgadzaSieZeWzoremZamknietym) {
    for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 4ULL, 10ULL, 100ULL, 1000ULL, 4001ULL, 208000ULL}) {
        const std::uint64_t dokladna = n * (n + 1) * (2 * n - 1) / 2;
        EXPECT_EQ(wyrocznia(static_cast<long double>(n)), static_cast<double>(dokladna)) << n;
    }
    EXPECT_EQ(wyrocznia(1.5L), 3.75);
    EXPECT_EQ(wyrocznia(2.5L), 17.5);
    EXPECT_EQ(wyrocznia(300000.0L), 27000044999804032.0);
    EXPECT_EQ(wyrocznia(1e20L), 1e60);
    EXPECT_EQ(wyrocznia(inf), std::numeric_limits<double>::infinity());
}

// Counts whose series the program evaluates step by step, compared bit for bit.
TEST(Suma, ZgadzaSieZWyroczniaBitWBit) {
    const long double przypadki[] = {
        // whole counts with exact partial sums
        1, 2, 3, 4, 10, 100, 1000,
        // fractional counts step down by whole units
        1.5L, 2.5L, 1.0000000001L, 99.75L, 12345.678L,
        // below 1, and not a number
        0.999L, 0.5L, 0, -0.0L, -7, -inf, nan, std::numeric_limits<long double>::denorm_min(),
        // both sides of the longest nested series
        prog - 1, prog - 0.5L, prog, prog + 0.25L, prog + 1, prog + 2,
        // partial sums reach 2^53 at n = 208064 and 2^64 at n = 2642246
        208063, 208064, 208065, 208064.5L, 300000, 1000000.5L, 2642245, 2642246, 2642247, 3000000,
    };
    for (long double x : przypadki) {
        EXPECT_EQ(bity(suma(x)), bity(wyrocznia(x))) << "x = " << opis(x);
    }
}

// Where subtracting 1 gives the argument back the series has no end; the value
// is the closed form, at once.
TEST(Suma, BezKoncaDajeWzorZamkniety) {
    const long double przypadki[] = {
        1e20L,
        18446744073709555712.0L,                 // the double next above 2^64
        dwa_do_64 + 4,                           // stuck at once in extended
        dwa_do_64 + 6,                           // one step, then stuck
        std::numeric_limits<double>::max(),      // what 1e400 reads as
        std::numeric_limits<long double>::max(), // the closed form overflows extended
        inf,
    };
    for (long double x : przypadki) {
        EXPECT_EQ(bity(suma(x)), bity(wyrocznia(x))) << "x = " << opis(x);
    }
    EXPECT_EQ(suma(1e20L), 1e60);
    EXPECT_EQ(suma(inf), std::numeric_limits<double>::infinity());
}

// A long series must not nest a call per term: on a 1 MiB stack (the 32-bit
// Windows default) a series of 10^6 terms would overflow it.
void* na_malym_stosie(void* wynik) {
    *static_cast<double*>(wynik) = suma(1000000.0L) + suma(prog);
    return nullptr;
}

TEST(Suma, DlugiSzeregMiesciSieNaMalymStosie) {
    pthread_attr_t atrybuty;
    ASSERT_EQ(pthread_attr_init(&atrybuty), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&atrybuty, std::size_t{1} << 20), 0);
    double wynik = 0;
    pthread_t watek;
    ASSERT_EQ(pthread_create(&watek, &atrybuty, na_malym_stosie, &wynik), 0);
    ASSERT_EQ(pthread_join(watek, nullptr), 0);
    pthread_attr_destroy(&atrybuty);
    EXPECT_EQ(bity(wynik), bity(wyrocznia(1000000.0L) + wyrocznia(prog)));
}

} // namespace
