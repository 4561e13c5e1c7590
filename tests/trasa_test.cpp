// The route of a series: a table of series, small to far and whole to
// fractional, each with every set of kernels and with none, and the ways the
// route sends their terms; and where the plateaus start, which must not
// depend on where the series ends.

#include "trasa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "petla_wzorcowa.h"
#include "jadra/wybor.h"

namespace {

using enum Sposob;

const char* nazwa(Sposob s) {
    return s == kroki ? "kroki" : s == bloki ? "bloki" : "plaskowyze";
}

std::string opis(const Trasa& t) {
    std::string o;
    for (const Odcinek& d : t.odcinki) {
        o += std::string(nazwa(d.sposob)) + "(" + std::to_string(d.a) + " +" + std::to_string(d.n) + ") ";
    }
    return o;
}

std::vector<Sposob> sposoby(const Trasa& t) {
    std::vector<Sposob> w;
    for (const Odcinek& d : t.odcinki) {
        w.push_back(d.sposob);
    }
    return w;
}

// What every route must be: its stretches in order, each taking at least one
// term, together every term once, with the budget their sum.
void sprawdz_calosc(const Trasa& t, u64 a, u64 n) {
    u64 nastepny = a, budzet = 0;
    for (const Odcinek& d : t.odcinki) {
        ASSERT_EQ(d.a, nastepny) << opis(t);
        ASSERT_GE(d.n, 1u) << opis(t);
        ASSERT_GE(d.waga, 1u) << opis(t);
        ASSERT_GE(d.budzet, d.waga) << opis(t);
        nastepny += d.n;
        budzet += d.budzet;
    }
    EXPECT_EQ(nastepny - a, n) << opis(t);
    EXPECT_EQ(budzet, t.budzet) << opis(t);
}

constexpr u64 dwa_do_62 = u64{1} << 62;

struct Przypadek {
    const char* co;
    double s;
    u64 a, n;
    Ulamek u;
    std::vector<Sposob> z_jadrami;  // with any set of vector kernels
    std::vector<Sposob> bez_jader;  // with none (plain steps in their place)
};

TEST(Trasa, KazdySzeregKazdeJadra) {
    const Przypadek przypadki[] = {
        {"small, whole", 0, 1, 5000, {}, {bloki}, {kroki}},
        {"1e8, whole", 0, 1, 100'000'000, {}, {bloki}, {kroki}},
        {"1e12, past 2^32", 0, 1, 1'000'000'000'000, {}, {bloki, plaskowyze}, {kroki, plaskowyze}},
        {"2^64 - 1, the longest", 0, 1, ~u64{0}, {}, {bloki, plaskowyze}, {kroki, plaskowyze}},
        {"1e8 + 0.5", 0, 1, 100'000'000, {1, 1}, {kroki, bloki}, {kroki}},
        {"1e12 + 0.25", 0, 1, 1'000'000'000'000, {1, 2}, {kroki, bloki, plaskowyze}, {kroki, plaskowyze}},
        {"a fraction of 63 bits: neither blocks nor plateaus", 0, 1, 3'000'000, {1, 63}, {kroki}, {kroki}},
        {"a fraction of 40 bits past the blocks' limit", suma_do(u64{1} << 22, 0.5), (u64{1} << 22) + 5, 1'000'000,
         {u64{1} << 39, 40}, {kroki}, {kroki}},
        {"far up, from the series' own sum", suma_do(1'000'000'000'000'000, 0), 1'000'000'000'000'000, 1 << 20, {},
         {plaskowyze}, {plaskowyze}},
        {"from a sum the plateaus do not pay against", 0, 1'000'000'000'000, 10'000, {}, {bloki}, {kroki}},
        {"past the blocks' limit", suma_do(dwa_do_62 - 1000, 0), dwa_do_62 - 1000, 5000, {}, {plaskowyze},
         {plaskowyze}},
    };
    std::vector<const Jadra*> zestawy = jadra_procesora();
    zestawy.push_back(nullptr);
    for (const Jadra* j : zestawy) {
        for (const Przypadek& p : przypadki) {
            SCOPED_TRACE(std::string(j == nullptr ? "no kernels" : j->nazwa) + ": " + p.co);
            const Trasa t = trasa(p.s, p.a, p.n, p.u, j);
            sprawdz_calosc(t, p.a, p.n);
            // The scalar kernels are slow enough that the plateaus pay from 3.4e8 on.
            const bool wektorowe = j != nullptr && std::string(j->nazwa) != "skalarne";
            if (j == nullptr) {
                EXPECT_EQ(sposoby(t), p.bez_jader) << opis(t);
            } else if (wektorowe || p.n < 500'000'000) {
                EXPECT_EQ(sposoby(t), p.z_jadrami) << opis(t);
            }
        }
    }
}

// With the blocks forced (for tests), they take every term up to their limit,
// and only the plateaus the terms past it.
TEST(Trasa, WymuszoneBlokiSiegajaDoSwojejGranicy) {
    const Jadra* j = jadra_procesora().back();
    wymus_bloki(true);
    const Trasa daleko = trasa(suma_do(1'000'000'000'000'000, 0), 1'000'000'000'000'000, 1 << 20, {}, j);
    const Trasa przez_granice = trasa(suma_do(dwa_do_62 - 1000, 0), dwa_do_62 - 1000, 5000, {}, j);
    const Trasa ulamkowa = trasa(0, 1, 1'000'000'000'000, {1, 2}, j);
    wymus_bloki(false);
    EXPECT_EQ(sposoby(daleko), std::vector<Sposob>{bloki}) << opis(daleko);
    ASSERT_EQ(sposoby(przez_granice), (std::vector<Sposob>{bloki, plaskowyze})) << opis(przez_granice);
    EXPECT_EQ(przez_granice.odcinki[1].a, dwa_do_62) << opis(przez_granice);
    EXPECT_EQ(sposoby(ulamkowa), (std::vector<Sposob>{kroki, bloki})) << opis(ulamkowa);
}

// Where the plateaus start, for a whole series from 1 and for one with a
// fraction: the same for every count past it, later with faster kernels, and
// in the range the speeds of the kernels put it.
TEST(Trasa, PlaskowyzeZaczynajaSieTamSamoDlaKazdejLiczby) {
    struct Zakres {
        const char* jadra;
        double od, do_;
    };
    const Zakres zakresy[] = {
        {"avx512", 8e8, 1.5e9}, {"avx2", 8e8, 1.5e9}, {"sse2", 5e8, 1e9}, {"neon", 5e8, 1e9},
        {"skalarne", 2.5e8, 5e8}};
    std::vector<const Jadra*> zestawy = jadra_procesora();
    zestawy.push_back(nullptr);
    u64 wczesniej = ~u64{0};
    for (const Jadra* j : zestawy) {  // fastest first
        SCOPED_TRACE(j == nullptr ? "no kernels" : j->nazwa);
        for (const Ulamek& u : {Ulamek{}, Ulamek{1, 2}}) {
            const auto poczatek = [&](u64 n) {
                for (const Odcinek& d : trasa(0, 1, n, u, j).odcinki) {
                    if (d.sposob == plaskowyze) {
                        return d.a;
                    }
                }
                return u64{0};
            };
            const u64 p = poczatek(10'000'000'000);
            ASSERT_GT(p, 0u);
            for (u64 n : {u64{20'000'000'000}, u64{1'000'000'000'000}, u64{1'000'000'000'000'000}, ~u64{0}}) {
                EXPECT_EQ(poczatek(n), p) << n;
            }
            // A series that ends past the start, by a term or by far, starts
            // its plateaus there too.
            EXPECT_EQ(poczatek(p), p);
            EXPECT_EQ(poczatek(p + 1'000'000), p);
            EXPECT_LE(p, wczesniej);
            for (const Zakres& z : zakresy) {
                if (j != nullptr && std::string(j->nazwa) == z.jadra) {
                    EXPECT_GE(static_cast<double>(p), z.od);
                    EXPECT_LE(static_cast<double>(p), z.do_);
                }
            }
            if (u.F == 0) {
                wczesniej = p;
            }
        }
    }
}

} // namespace
