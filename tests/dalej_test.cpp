// The fast evaluation of long series against plain extended steps, bit for
// bit: every count around each place where the sum passes a power of two or
// the form of the terms changes, random whole counts, partial sums far past
// 2^32 (and, natively, against MPFR), arbitrary partial sums, each set of
// kernels this processor has. Far up the route (trasa.h) sends the terms to
// the plateaus; the tests that name the blocks' forms there force the blocks,
// and each far test checks the route it means to take.

#include "dalej.h"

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
#include "trasa.h"
#include "watki.h"
#include "jadra/wybor.h"
#include "wyrazy.h"
#ifdef SUMA_WYROCZNIA
#include "wyrocznia.h"
#endif

namespace {

u64 bity(double v) {
    return std::bit_cast<u64>(v);
}

using enum Sposob;

// The ways the route takes, in order.
std::vector<Sposob> sposoby(double s, u64 a, u64 n, const Ulamek& u = {}) {
    std::vector<Sposob> w;
    for (const Odcinek& o : trasa(s, a, n, u, jadra()).odcinki) {
        w.push_back(o.sposob);
    }
    return w;
}

// The blocks forced for the life of a scope, and every set of kernels.
struct TylkoBloki {
    TylkoBloki() { wymus_bloki(true); }
    ~TylkoBloki() {
        wymus_bloki(false);
        wymus_jadra(nullptr);
    }
};

// Every way falls back to the plain steps where its integers cannot carry a
// step, which keeps every bit and costs only time: so the plain steps that a
// count takes beyond those its route plans are counted here. About one piece
// of 64 where the sum passes a binade's edge among the blocks, and a step or
// two where it does among the plateaus: a few thousand for any count.
TEST(DalejKrokiZwykle, TylkoTamGdzieTrzeba) {
    const long double liczby[] = {18446744073709549568.0L, 1e10L, 1e13L + 0.5L, 4503599627370495.5L};
    // Under Wine, where a far count takes a minute, the first alone: it
    // takes every way.
#ifdef _WIN32
    const std::size_t ile = 1;
#else
    const std::size_t ile = std::size(liczby);
#endif
    for (std::size_t i = 0; i < ile; ++i) {
        const long double x = liczby[i];
        wymus_rdzenie(1 + i % 2);
        const Rozbior r = rozbierz(Rozszerzona(x));
        u64 w_trasie = 0;
        for (const Odcinek& o : trasa(0, 1, r.n, r.u, jadra()).odcinki) {
            w_trasie += o.sposob == kroki ? o.n : 0;
        }
        const u64 przed = krokow_zwyklych();
        suma(x);
        const u64 zwykle = krokow_zwyklych() - przed;
        EXPECT_GE(zwykle, w_trasie) << static_cast<double>(x);
        EXPECT_LE(zwykle, w_trasie + 3000) << static_cast<double>(x) << " on " << 1 + i % 2 << " cores";
    }
    wymus_rdzenie(0);
}

// The partial sums that the reference pass recorded.
class Dalej : public ::testing::Test {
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
    // that whole blocks, threads and the change itself all take part; with
    // tylko_bloki, only by the blocks.
    static void okno(const punkty::Miejsce& m, bool tylko_bloki = false) {
        const u64 start = m.poczatek();
        for (u64 d = m.srodek - punkty::okno; d <= m.srodek + punkty::okno; ++d) {
            if (tylko_bloki) {
                ASSERT_EQ(sposoby(wzorzec(start), start + 1, d - start), std::vector<Sposob>{bloki}) << d;
            }
            const double s = dalej(wzorzec(start), start + 1, d - start, Postep{});
            ASSERT_EQ(bity(s), bity(wzorzec(d))) << "count " << d << ": " << m.co << ", at " << m.srodek;
        }
    }

    static std::map<u64, double> wzorzec_;
};

std::map<u64, double> Dalej::wzorzec_;

// Each window by the route the program takes for it: from 1.07e9 or so on the
// plateaus.
TEST_F(Dalej, KazdaLiczbaWokolZmian) {
    const std::vector<punkty::Miejsce> miejsca = punkty::miejsca();
    ASSERT_GE(miejsca.size(), 60u);
    for (const punkty::Miejsce& m : miejsca) {
        okno(m);
    }
}

// A sample of the same: three counts at each place. Cheap enough for builds
// that run under an emulator (64-bit Arm), where this and the tables are
// what says the fast evaluation gives the x87 unit's bits.
TEST_F(Dalej, ProbkaMiejsc) {
    for (const punkty::Miejsce& m : punkty::miejsca()) {
        const u64 start = m.poczatek();
        for (u64 d : {m.srodek - 1, m.srodek, m.srodek + 1}) {
            const double s = dalej(wzorzec(start), start + 1, d - start, Postep{});
            ASSERT_EQ(bity(s), bity(wzorzec(d))) << "count " << d << ": " << m.co << ", at " << m.srodek;
        }
    }
}

// The changes of form, and a crossing in each form, with each set of kernels,
// by the blocks alone: past the plateaus' start only this reaches the forms
// of quarters and of the x87 unit's terms for whole arguments.
TEST_F(Dalej, KazdeJadroWokolZmianFormy) {
    std::vector<punkty::Miejsce> miejsca;
    for (const punkty::Miejsce& m : punkty::miejsca()) {
        if (m.srodek > 2'000'000'000) {
            miejsca.push_back(m);
        }
    }
    const TylkoBloki tylko_bloki;
    for (const Jadra* j : jadra_procesora()) {
        SCOPED_TRACE(j->nazwa);
        wymus_jadra(j);
        for (const punkty::Miejsce& m : miejsca) {
            okno(m, true);
        }
    }
}

// The same sample on one core and on several, whatever this machine has: the
// blocks and the plateaus' bulk take their parallel ways only with two cores
// or more, and their plain ways with one.
TEST_F(Dalej, JedenRdzenIWiele) {
    const std::vector<punkty::Miejsce> miejsca = punkty::miejsca();
    for (unsigned rdzenie : {1u, 2u, 3u}) {
        SCOPED_TRACE(rdzenie);
        wymus_rdzenie(rdzenie);
        for (std::size_t i = 0; i < miejsca.size(); i += 7) {
            const punkty::Miejsce& m = miejsca[i];
            const u64 start = m.poczatek();
            const double s = dalej(wzorzec(start), start + 1, m.srodek - start, Postep{});
            EXPECT_EQ(bity(s), bity(wzorzec(m.srodek))) << "count " << m.srodek << ": " << m.co;
        }
#ifndef _WIN32  // under Wine, where a count of billions takes half a minute, the sample alone
        const u64 liczba = punkty::losowe().back();
        EXPECT_EQ(bity(suma(static_cast<long double>(liczba))), bity(wzorzec(liczba))) << liczba;
#endif
    }
    wymus_rdzenie(0);
}

// Random whole counts in full. Under Wine, where each takes ten seconds or so,
// every other one.
TEST_F(Dalej, LosoweCalkowiteLiczby) {
    const std::vector<u64> liczby = punkty::losowe();
    for (std::size_t i = 0; i < liczby.size(); ++i) {
#ifdef _WIN32
        if (i % 2 != 0) {
            continue;
        }
#endif
        EXPECT_EQ(bity(suma(static_cast<long double>(liczby[i]))), bity(wzorzec(liczby[i]))) << liczby[i];
    }
}

// Far past 2^32, from partial sums such as the series reaches there (the
// closed form), or just below the top of their binade, so that the sum passes
// into the next one: by the plateaus, as the program takes them, and by the
// blocks, forced, with each set of kernels.
TEST(DalejDalekoZa2Do32, ZgadzaSieZPetlaZwykla) {
    struct Przypadek {
        u64 a;
        std::vector<Sposob> bloki_wymuszone;
    };
    const std::vector<Sposob> same_bloki = {bloki};
    const Przypadek przypadki[] = {
        {dwa_do_32 + 12345, same_bloki},
        {nastepna_forma(dwa_do_32) - 70000, same_bloki},
        {(u64{1} << 33) - 5000, same_bloki},
        {10'000'000'000, same_bloki},
        {100'000'000'000 - 3000, same_bloki},
        {123'456'789'012, same_bloki},
        {1'000'000'000'000 - 7000, same_bloki},
        // the terms' scale changes within the run
        {nastepna_forma(10'000'000'000) - 500'000, same_bloki},
        {nastepna_forma(1'000'000'000'000) - 500'000, same_bloki},
        {u64{1} << 40, same_bloki},
        {1'000'000'000'000'000, same_bloki},
        {(u64{1} << 53) - 500'000, same_bloki},
        {(u64{1} << 53) + 5, same_bloki},
        // the blocks' limit, where the exact terms outgrow 128 bits, within
        // the run, and past it
        {(u64{1} << 62) - 300'000, {bloki, plaskowyze}},
        {(u64{1} << 63) - (u64{1} << 20) - 800, {plaskowyze}},
    };
    const u64 n = (u64{1} << 20) + 777;
    for (const Przypadek& p : przypadki) {
        const double zwykla = suma_do(p.a);
        const long double przyrost = wzor_wzorcowy(static_cast<long double>(p.a + n / 2)) -
                                     wzor_wzorcowy(static_cast<long double>(p.a - 1));
        const int e = std::ilogb(zwykla);
        // Below 2^(e + 1) by about the terms of half the stretch.
        const double pod_brzegiem = std::floor(static_cast<double>(std::ldexp(1.0L, e + 1) - przyrost));
        for (double s : {zwykla, pod_brzegiem}) {
            const double oczekiwana = petla_wzorcowa(s, static_cast<long double>(p.a), n);
            ASSERT_EQ(sposoby(s, p.a, n), std::vector<Sposob>{plaskowyze}) << p.a;
            ASSERT_EQ(bity(dalej(s, p.a, n, Postep{})), bity(oczekiwana)) << "a = " << p.a << ", s = " << s;
            const TylkoBloki tylko_bloki;
            for (const Jadra* j : jadra_procesora()) {
                wymus_jadra(j);
                ASSERT_EQ(sposoby(s, p.a, n), p.bloki_wymuszone) << p.a;
                ASSERT_EQ(bity(dalej(s, p.a, n, Postep{})), bity(oczekiwana))
                    << j->nazwa << ", by the blocks: a = " << p.a << ", s = " << s;
            }
        }
    }
}

#ifdef SUMA_WYROCZNIA
TEST(DalejDalekoZa2Do32, ZgadzaSieZWyrocznia) {
    for (u64 a : {dwa_do_32 - 3000, u64{30'000'000'000}, u64{1} << 45}) {
        const u64 n = 20000;
        const double s = suma_do(a);
        const double oczekiwana = kroki_wyroczni(s, a, n);
        EXPECT_EQ(sposoby(s, a, n), std::vector<Sposob>{plaskowyze}) << "a = " << a;
        EXPECT_EQ(bity(dalej(s, a, n, Postep{})), bity(oczekiwana)) << "a = " << a;
        const TylkoBloki tylko_bloki;
        EXPECT_EQ(sposoby(s, a, n), std::vector<Sposob>{bloki}) << "a = " << a;
        EXPECT_EQ(bity(dalej(s, a, n, Postep{})), bity(oczekiwana)) << "by the blocks, a = " << a;
    }
}
#endif

// From partial sums no series of whole counts passes through: just below the
// top of a binade in every binade, with odd and even m, at every term size,
// and from sums the integers cannot carry.
TEST(DalejOdDowolnejSumy, ZgadzaSieZPetlaZwykla) {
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

// Fractional counts, each fraction all the way: 1, 2, 26 and 52 bits (a
// double from 1e8 on has at most 26; only below 2 does it have 52, and a long
// double can have more), a fraction just above 0 and just below 1, counts
// whose first terms take the plain steps, and the 10^9 terms of 1e9 + 0.5.
TEST(DalejUlamkowe, ZgadzaSieZPetlaZwykla) {
    struct Przypadek {
        long double x;
        bool dlugi;  // 10^8 plain steps and more: too slow under an emulator
    };
    const Przypadek przypadki[] = {
        {4000.5L, false},
        {1234567.25L, false},
        {3000000.75L, false},
        {9999999.5L, false},
        {100'000'000.5L, true},
        {30'000'000.25L, false},
        {static_cast<long double>(123456789.123), true},
        {static_cast<long double>(1e8 + 0x1p-26), true},
        {static_cast<long double>(1e8 - 0x1p-26), true},
        {1.0L + 0x1p-52L, false},
        {1'000'000.0L + 0x1p-40L, false},
        {5000.0L + 0x1p-52L, false},
        {1'000'000'000.5L, true},
    };
    for (const Przypadek& p : przypadki) {
#ifdef _WIN32
        if (p.dlugi) {
            continue;  // natively only: under Wine the plain steps alone take minutes
            // (26 bits of fraction there: DalejUlamkowe.Daleko and the margin's windows)
        }
#endif
        const auto n = static_cast<u64>(p.x);
        EXPECT_EQ(bity(suma(p.x)), bity(petla_wzorcowa(0, p.x - static_cast<long double>(n - 1), n))) << p.x;
    }
}

// Fractional arguments far up, from sums such as the series reaches there and
// from just below the top of their binade: across 2^51 with their half,
// across a change of the terms' scale, and 26 bits at 1.2e8; by the route the
// program takes, and by the blocks, forced, with each set of kernels.
TEST(DalejUlamkowe, DalekoZgadzaSieZPetlaZwykla) {
    struct Przypadek {
        u64 a;
        Ulamek u;
        Sposob sposob;  // of the program's own route
    };
    const Przypadek przypadki[] = {
        {(u64{1} << 51) - 500'000, {1, 1}, plaskowyze},
        {nastepna_forma(500'000'000, {1, 2}) - 400'000, {1, 2}, bloki},
        {(u64{1} << 40) + 3, {3, 2}, plaskowyze},
        {123'456'000, {static_cast<u64>(0.123 * (1 << 26)), 26}, bloki},
        {77'777'777, {(u64{1} << 26) - 1, 26}, bloki},
    };
    const u64 n = (u64{1} << 20) + 777;
    for (const Przypadek& p : przypadki) {
        const long double phi = argument_wzorcowy(0, p.u);
        const double zwykla = suma_do(p.a, phi);
        const int e = std::ilogb(zwykla);
        const double pod_brzegiem = std::ldexp(1.0, e + 1) - (suma_do(p.a + n / 2, phi) - zwykla);
        for (double s : {zwykla, pod_brzegiem}) {
            const double oczekiwana = petla_wzorcowa(s, argument_wzorcowy(p.a, p.u), n);
            ASSERT_EQ(sposoby(s, p.a, n, p.u), std::vector<Sposob>{p.sposob}) << p.a;
            ASSERT_EQ(bity(dalej(s, p.a, n, Postep{}, p.u)), bity(oczekiwana))
                << "a = " << p.a << " + " << phi << ", s = " << s;
            const TylkoBloki tylko_bloki;
            for (const Jadra* j : jadra_procesora()) {
                wymus_jadra(j);
                ASSERT_EQ(sposoby(s, p.a, n, p.u), std::vector<Sposob>{bloki}) << p.a;
                ASSERT_EQ(bity(dalej(s, p.a, n, Postep{}, p.u)), bity(oczekiwana))
                    << j->nazwa << ", by the blocks: a = " << p.a << " + " << phi << ", s = " << s;
            }
        }
    }
}

#ifdef SUMA_WYROCZNIA
TEST(DalejUlamkowe, ZgadzaSieZWyrocznia) {
    for (const Ulamek& u : {Ulamek{1, 1}, Ulamek{0x2345678, 26}}) {
        for (u64 a : {u64{50'000'000}, u64{1} << 45}) {
            const u64 n = 20000;
            const double s = suma_do(a, argument_wzorcowy(0, u));
            EXPECT_EQ(bity(dalej(s, a, n, Postep{}, u)), bity(kroki_wyroczni_od(s, argument_wzorcowy(a, u), n)))
                << "a = " << a << ", F = " << u.F;
        }
    }
}
#endif

// Progress goes up to the whole and changes no bit, on one thread and on all,
// with whole terms, past 2^32 and fractional ones.
TEST(DalejPostep, RosnieDoCalosciINieZmieniaWyniku) {
    const double za_2do32 = suma_do(dwa_do_32 + 1);
    struct Przypadek {
        double s;
        u64 a, n;
        Ulamek u;
    };
    for (const Przypadek& p : {Przypadek{0, 1, 300000, {}}, Przypadek{0, 1, 5000000, {}},
                               Przypadek{za_2do32, dwa_do_32 + 1, 3000000, {}}, Przypadek{0, 1, 3000000, {1, 1}}}) {
        std::vector<std::pair<u64, u64>> raporty;
        const double z = dalej(
            p.s, p.a, p.n, [&](u64 zrobione, u64 wszystkie) { raporty.emplace_back(zrobione, wszystkie); }, p.u);
        EXPECT_EQ(bity(z), bity(dalej(p.s, p.a, p.n, Postep{}, p.u)));
        ASSERT_FALSE(raporty.empty());
        EXPECT_TRUE(std::is_sorted(raporty.begin(), raporty.end())) << p.n;
        // One whole throughout, reached at the end.
        const u64 calosc = raporty.back().second;
        EXPECT_EQ(raporty.back().first, calosc) << p.n;
        EXPECT_TRUE(std::all_of(raporty.begin(), raporty.end(), [&](const auto& r) { return r.second == calosc; }))
            << p.n;
    }
}

} // namespace
