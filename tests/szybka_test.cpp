// The fast evaluation of long whole series against plain extended steps, bit
// for bit: every count around each place where the sum passes a power of two
// or the form of the terms changes, random whole counts, partial sums far past
// 2^32 (and, natively, against MPFR), arbitrary partial sums, each set of
// kernels this processor has.

#include "szybka.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "krok.h"
#include "petla_wzorcowa.h"
#include "punkty.h"
#include "suma.h"
#include "wybor.h"
#include "wyrazy.h"
#ifdef SUMA_WYROCZNIA
#include "wyrocznia.h"
#endif

namespace {

u64 bity(double v) {
    return std::bit_cast<u64>(v);
}

// The partial sums that the reference pass recorded.
class Szybka : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream f(SUMA_WZORZEC);
        u64 n;
        std::string suma;
        while (f >> n >> suma) {
            wzorzec_[n] = std::strtod(suma.c_str(), nullptr);
        }
        wzorzec_[0] = 0;
    }

    static double wzorzec(u64 n) {
        const auto i = wzorzec_.find(n);
        if (i == wzorzec_.end()) {
            ADD_FAILURE() << "the reference pass did not record " << n;
            return 0;
        }
        return i->second;
    }

    // Every count in the window around m, each summed from well before it, so
    // that whole blocks, threads and the change itself all take part.
    static void okno(const punkty::Miejsce& m) {
        const u64 start = m.poczatek();
        for (u64 d = m.srodek - punkty::okno; d <= m.srodek + punkty::okno; ++d) {
            const double s = dalej(wzorzec(start), start + 1, d - start, Postep{});
            ASSERT_EQ(bity(s), bity(wzorzec(d))) << "count " << d << ": " << m.co << ", at " << m.srodek;
        }
    }

    static std::map<u64, double> wzorzec_;
};

std::map<u64, double> Szybka::wzorzec_;

TEST_F(Szybka, KazdaLiczbaWokolZmian) {
    const std::vector<punkty::Miejsce> miejsca = punkty::miejsca();
    ASSERT_GE(miejsca.size(), 60u);
    for (const punkty::Miejsce& m : miejsca) {
        okno(m);
    }
}

// The changes of form, and a crossing in each form, with each set of kernels.
TEST_F(Szybka, KazdeJadroWokolZmianFormy) {
    std::vector<punkty::Miejsce> miejsca;
    for (const punkty::Miejsce& m : punkty::miejsca()) {
        if (m.srodek > 2'000'000'000) {
            miejsca.push_back(m);
        }
    }
    for (const Jadra* j : jadra_procesora()) {
        SCOPED_TRACE(j->nazwa);
        wymus_jadra(j);
        for (const punkty::Miejsce& m : miejsca) {
            okno(m);
        }
    }
    wymus_jadra(nullptr);
}

TEST_F(Szybka, LosoweCalkowiteLiczby) {
    for (u64 n : punkty::losowe()) {
        EXPECT_EQ(bity(suma(static_cast<long double>(n))), bity(wzorzec(n))) << n;
    }
}

// Far past 2^32, from partial sums such as the series reaches there (the
// closed form), or just below the top of their binade, so that the sum passes
// into the next one; with each set of kernels.
TEST(SzybkaDalekoZa2Do32, ZgadzaSieZPetlaZwykla) {
    const u64 poczatki[] = {dwa_do_32 + 12345, nastepna_forma(dwa_do_32) - 70000, 10'000'000'000,
                            123'456'789'012, u64{1} << 40, 1'000'000'000'000'000,
                            // past the last scale the kernels take: plain steps
                            (u64{1} << 53) + 5};
    for (const Jadra* j : jadra_procesora()) {
        wymus_jadra(j);
        for (u64 a : poczatki) {
            const u64 n = (u64{1} << 20) + 777;
            const double zwykla = static_cast<double>(wzor_zamkniety(static_cast<long double>(a - 1)));
            const long double przyrost = wzor_zamkniety(static_cast<long double>(a + n / 2)) -
                                         wzor_zamkniety(static_cast<long double>(a - 1));
            const int e = std::ilogb(zwykla);
            // Below 2^(e + 1) by about the terms of half the stretch.
            const double pod_brzegiem = std::floor(static_cast<double>(std::ldexp(1.0L, e + 1) - przyrost));
            for (double s : {zwykla, pod_brzegiem}) {
                ASSERT_EQ(bity(dalej(s, a, n, Postep{})), bity(petla_wzorcowa(s, static_cast<long double>(a), n)))
                    << j->nazwa << ": a = " << a << ", s = " << s;
            }
        }
    }
    wymus_jadra(nullptr);
}

#ifdef SUMA_WYROCZNIA
TEST(SzybkaDalekoZa2Do32, ZgadzaSieZWyrocznia) {
    for (u64 a : {dwa_do_32 - 3000, u64{30'000'000'000}, u64{1} << 45}) {
        const u64 n = 20000;
        const double s = static_cast<double>(wzor_zamkniety(static_cast<long double>(a - 1)));
        EXPECT_EQ(bity(dalej(s, a, n, Postep{})), bity(kroki_wyroczni(s, a, n))) << "a = " << a;
    }
}
#endif

// From partial sums no series of whole counts passes through: just below the
// top of a binade in every binade, with odd and even m, at every term size,
// and from sums the integers cannot carry.
TEST(SzybkaOdDowolnejSumy, ZgadzaSieZPetlaZwykla) {
    std::mt19937_64 los(7);
    for (int k = 0; k <= 60; ++k) {
        for (int i = 0; i < 4; ++i) {
            const u64 m = dwa_do_53 - 1 - los() % (u64{1} << (20 + i * 8));
            const double s = std::ldexp(static_cast<double>(m), k);
            const u64 a = 1 + los() % 6'000'000'000;
            const u64 n = 1 + los() % (1u << 17);
            ASSERT_EQ(bity(dalej(s, a, n, Postep{})), bity(petla_wzorcowa(s, static_cast<long double>(a), n)))
                << "s = " << s << ", a = " << a << ", n = " << n;
        }
    }
    const double inne[] = {0.5, 12345.25, 0x1p200, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -3};
    for (double s : inne) {
        EXPECT_EQ(bity(dalej(s, 1000, 5000, Postep{})), bity(petla_wzorcowa(s, 1000, 5000))) << s;
        EXPECT_EQ(bity(dalej(s, 5'000'000'000, 5000, Postep{})), bity(petla_wzorcowa(s, 5'000'000'000, 5000)))
            << s;
    }
}

// Fractional counts keep the plain steps; their sums are still the series'.
TEST(SzybkaUlamkowe, ZgadzaSieZPetlaZwykla) {
    for (long double x : {4000.5L, 1234567.25L, 3000000.75L, 9999999.5L}) {
        const auto n = static_cast<u64>(x);
        EXPECT_EQ(bity(suma(x)), bity(petla_wzorcowa(0, x - static_cast<long double>(n - 1), n))) << x;
    }
}

// Progress goes up to the whole and changes no bit, on one thread and on all,
// with whole terms and with the x87 unit's.
TEST(SzybkaPostep, RosnieDoCalosciINieZmieniaWyniku) {
    const double za_2do32 = static_cast<double>(wzor_zamkniety(static_cast<long double>(dwa_do_32)));
    struct Przypadek {
        double s;
        u64 a, n;
    };
    for (const Przypadek& p : {Przypadek{0, 1, 300000}, Przypadek{0, 1, 5000000},
                               Przypadek{za_2do32, dwa_do_32 + 1, 3000000}}) {
        std::vector<std::pair<u64, u64>> raporty;
        const double z = dalej(p.s, p.a, p.n, [&](u64 zrobione, u64 wszystkie) {
            raporty.emplace_back(zrobione, wszystkie);
        });
        EXPECT_EQ(bity(z), bity(dalej(p.s, p.a, p.n, Postep{})));
        ASSERT_FALSE(raporty.empty());
        EXPECT_TRUE(std::is_sorted(raporty.begin(), raporty.end())) << p.n;
        EXPECT_EQ(raporty.back(), std::make_pair(p.n, p.n));
    }
}

} // namespace
