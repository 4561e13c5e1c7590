#include "suma.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "dalekie.h"
#include "oczekiwane.h"
#include "dalej.h"
#include "slowo_x87.h"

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

double oczekiwana(long double x) {
    for (const Oczekiwana& o : oczekiwane) {
        if (bity(static_cast<double>(o.liczba)) == bity(static_cast<double>(x)) && o.liczba == x) {
            return o.suma;
        }
    }
    ADD_FAILURE() << opis(x) << " is not in the table";
    return 0;
}

// Whole and fractional counts, below 1 and not a number, both sides of the
// longest nested series, partial sums past 2^53 and 2^64, and counts where the
// series has no end: bit for bit what the oracle computed.
TEST(Suma, ZgadzaSieZTabelaWyroczniBitWBit) {
    for (const Oczekiwana& o : oczekiwane) {
        EXPECT_EQ(bity(suma(o.liczba)), bity(o.suma)) << "x = " << opis(o.liczba);
    }
}

TEST(Suma, ZnaneWartosci) {
    EXPECT_EQ(suma(3), 30);
    EXPECT_EQ(suma(2.5L), 17.5);
    EXPECT_EQ(suma(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(suma(300000), 27000044999804032.0);  // not the closed form 27000044999850000
    EXPECT_EQ(suma(1e20L), 1e60);
    EXPECT_EQ(suma(std::numeric_limits<long double>::infinity()),
              std::numeric_limits<double>::infinity());
}

// Whether the far count i runs in full here. Where a full count takes a
// minute (under Wine, where the x87 unit and the vector units are emulated;
// under QEMU's emulator for 64-bit Arm; under the sanitizers) only those that
// nothing else stands for: the first whole one and, but under Wine, the
// fractional ones.
bool w_calosci(std::size_t i) {
#if defined(_WIN32)
    static_cast<void>(i);
    return false;
#elif defined(SUMA_SANITIZE) || !SUMA_LONG_DOUBLE_X87
    return i == 0 || dalekie[i].liczba != std::floor(dalekie[i].liczba);
#else
    static_cast<void>(i);
    return true;
#endif
}

// Far counts, whole and fractional, against one run of the plain steps: each
// count in full, and the series from each whole count's sum to the next.
TEST(Suma, DalekieLiczbyJakPetlaZwykla) {
    for (std::size_t i = 0; i < std::size(dalekie); ++i) {
        if (w_calosci(i)) {
            EXPECT_EQ(bity(suma(dalekie[i].liczba)), bity(dalekie[i].suma)) << "x = " << opis(dalekie[i].liczba);
        }
    }
    int odcinki = 0;
    for (std::size_t i = 0; i + 1 < std::size(dalekie); ++i) {
        const long double x = dalekie[i].liczba, y = dalekie[i + 1].liczba;
        if (x != std::floor(x) || y != std::floor(y) || y < x) {
            continue;
        }
        const auto a = static_cast<std::uint64_t>(x), b = static_cast<std::uint64_t>(y);
        EXPECT_EQ(bity(dalej(dalekie[i].suma, a + 1, b - a, Postep{})), bity(dalekie[i + 1].suma))
            << "from " << a << " to " << b;
        ++odcinki;
    }
    EXPECT_GE(odcinki, 5);
}

// A long series must not nest a call per term: on a 1 MiB stack (the 32-bit
// Windows default) a series of 10^6 terms would overflow it.
void* na_malym_stosie(void* wynik) {
    auto* w = static_cast<double*>(wynik);
    w[0] = suma(1000000.0L);
    w[1] = suma(static_cast<long double>(glebokosc));
    return nullptr;
}

TEST(Suma, DlugiSzeregMiesciSieNaMalymStosie) {
    pthread_attr_t atrybuty;
    ASSERT_EQ(pthread_attr_init(&atrybuty), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&atrybuty, std::size_t{1} << 20), 0);
    double wynik[2] = {};
    pthread_t watek;
    ASSERT_EQ(pthread_create(&watek, &atrybuty, na_malym_stosie, wynik), 0);
    ASSERT_EQ(pthread_join(watek, nullptr), 0);
    pthread_attr_destroy(&atrybuty);
    EXPECT_EQ(bity(wynik[0]), bity(oczekiwana(1000000.0L)));
    EXPECT_EQ(glebokosc, 4000u) << "the table's threshold cases assume 4000 nested calls";
    EXPECT_EQ(bity(wynik[1]), bity(oczekiwana(4000.0L)));
}

#if SUMA_JEDNOSTKA_X87
// The program starts with the x87 unit at a 64-bit significand, rounding to
// nearest, all exceptions masked: the word the series holds. On 32-bit
// Windows that is the C runtime's choice; check that it made it.
TEST(Suma, JednostkaX87PracujePelnaPrecyzja) {
    const unsigned slowo = slowo_x87();
    EXPECT_EQ((slowo >> 8) & 3, 3u) << "precision control: 64-bit significand";
    EXPECT_EQ((slowo >> 10) & 3, 0u) << "rounding control: to nearest";
    EXPECT_EQ(slowo & 0x3f, 0x3fu) << "all exceptions masked";
    EXPECT_EQ(slowo & 0x0f3f, slowo_pelne & 0x0f3f);
}
#endif

#if defined(SUMA_X86)
// No bit depends on the caller's x87 control word, with the unit doing the
// steps as with the model: under a 53-bit significand (what a host process
// on Windows often leaves) and under rounding toward zero in 24 bits, every
// count of the tables comes out bit for bit (of the far ones, those that run
// in full here), and the caller's word is there again afterwards.
class SlowoX87 : public ::testing::TestWithParam<unsigned> {};

TEST_P(SlowoX87, NieZmieniaWyniku) {
    const unsigned pierwotne = slowo_x87();
    const unsigned slowo = GetParam();
    // Under the caller's word only the series runs: nothing else of the
    // test's own computes, or moves doubles through the unit, meanwhile.
    std::vector<long double> liczby;
    for (const Oczekiwana& o : oczekiwane) {
        liczby.push_back(o.liczba);
    }
    for (std::size_t i = 0; i < std::size(dalekie); ++i) {
        if (w_calosci(i)) {
            liczby.push_back(dalekie[i].liczba);
        }
    }
    std::vector<double> wyniki(liczby.size());
    std::vector<unsigned> slowa_po(liczby.size());
    ustaw_slowo_x87(slowo);
    // The unit does round so now (1/3 is no longer 1/3 to 64 bits).
    volatile long double trzy = 3;
    const long double trzecia = 1 / trzy;
    for (std::size_t i = 0; i < liczby.size(); ++i) {
        wyniki[i] = suma(liczby[i]);
        slowa_po[i] = slowo_x87();
    }
    ustaw_slowo_x87(pierwotne);
    EXPECT_NE(trzecia, 1 / trzy) << "the control word did not take";
    std::size_t i = 0;
    for (const Oczekiwana& o : oczekiwane) {
        EXPECT_EQ(bity(wyniki[i++]), bity(o.suma)) << "x = " << opis(o.liczba);
    }
    for (std::size_t d = 0; d < std::size(dalekie); ++d) {
        if (w_calosci(d)) {
            EXPECT_EQ(bity(wyniki[i++]), bity(dalekie[d].suma)) << "x = " << opis(dalekie[d].liczba);
        }
    }
    EXPECT_EQ(slowa_po, std::vector<unsigned>(slowa_po.size(), slowo)) << "the caller's word is not back";
}

INSTANTIATE_TEST_SUITE_P(Slowa, SlowoX87, ::testing::Values(0x027fu, 0x0c7fu));

// The caller's word comes back also when the series ends early: here by an
// exception from its progress report.
TEST(Suma, SlowoX87WracaPoWyjatku) {
    const unsigned pierwotne = slowo_x87();
    ustaw_slowo_x87(0x027f);
    bool rzucony = false;
    try {
        suma(1e12L, [](std::uint64_t, std::uint64_t) { throw 1; });
    } catch (int) {
        rzucony = true;
    }
    const unsigned po = slowo_x87();
    ustaw_slowo_x87(pierwotne);
    EXPECT_TRUE(rzucony);
    EXPECT_EQ(po, 0x027fu);
}
#endif

} // namespace
