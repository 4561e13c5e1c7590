// The step model on its own: the classifier of a term against a level at its
// edges, each answer checked against the roundings themselves (the sum and
// the term added in extended and rounded to double, for every term within
// the margin and for both parities of m); the constants of the kernels and
// the bounds G+ and G-; the tie algebra against steps taken one by one.

#include "binada.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rozszerzona.h"

namespace {

// What one step with the term t does to m * 2^K (units of 1, so the terms
// are whole), found by rounding: s + t in extended, then to double.
struct Wynik {
    u64 w_gore;  // the gain, a tie counted up
    u64 w_dol;   // the gain, a tie counted down
};

Wynik krok_przez_zaokraglenia(int K, u64 t) {
    u64 przyrosty[2];
    for (u64 parzystosc : {u64{0}, u64{1}}) {
        const u64 m = (u64{1} << 52) + 1000 + parzystosc;  // far from the binade's top
        const double s = std::ldexp(static_cast<double>(m), K);
        const double po = do_double(Rozszerzona(s) + Rozszerzona(t));
        przyrosty[parzystosc] = static_cast<u64>(std::ldexp(po, -K)) - m;
    }
    return {std::max(przyrosty[0], przyrosty[1]), std::min(przyrosty[0], przyrosty[1])};
}

// The classifier's answer as the roundings give it: every term within m of T
// ties at one gain, none ties at one gain, or they differ.
Polozenie z_zaokraglen(int K, U128 T, u64 m) {
    const u64 t0 = T.mlodsze();
    const Wynik pierwszy = krok_przez_zaokraglenia(K, t0 - m);
    for (u64 t = t0 - m; t <= t0 + m; ++t) {
        const Wynik w = krok_przez_zaokraglenia(K, t);
        if (w.w_gore != pierwszy.w_gore || w.w_dol != pierwszy.w_dol) {
            return Polozenie::niepewne;
        }
    }
    return pierwszy.w_gore != pierwszy.w_dol ? Polozenie::remis : Polozenie::bez_remisu;
}

std::string nazwa(Polozenie p) {
    return p == Polozenie::remis ? "remis" : p == Polozenie::bez_remisu ? "bez_remisu" : "niepewne";
}

// Every edge of the classifier, e - 1, e, 2q - e, 2q, 2q + e, 2^K - e and
// their neighbours, in binades with and without q (K < 12: the extended sum
// rounds nothing), for margins from 0 (exact terms) up.
TEST(Binada, KlasyfikatorNaKrawedziachJakZaokraglenia) {
    int sprawdzone = 0;
    for (int K : {8, 12, 13, 16}) {
        const Progi<U128> P(K);
        const u64 dwa_q = (P.q + P.q).mlodsze(), jednostka = P.jednostka.mlodsze();
        for (u64 m : {u64{0}, u64{1}, u64{2}, u64{3}, u64{6}}) {
            if (2 * m + dwa_q + 2 > jednostka / 4) {
                continue;
            }
            std::vector<u64> krawedzie;
            for (u64 k : {m, dwa_q - m, dwa_q, dwa_q + m, jednostka - m}) {
                for (u64 d : {u64{0}, u64{1}, u64{2}}) {
                    krawedzie.push_back(k + d - 1);  // k - 1, k, k + 1
                }
            }
            for (u64 L : krawedzie) {
                if (L >= jednostka) {
                    continue;  // below 0, or 2^K and past it
                }
                // T with that L, some levels up: g * 2^K + L - h - q.
                const U128 T = U128(7) * jednostka + U128(L) - P.h - P.q;
                ASSERT_EQ(P.nad_poziomem(T), U128(L));
                const Polozenie oczekiwane = z_zaokraglen(K, T, m);
                const Polozenie p = P.polozenie(U128(L), U128(m));
                EXPECT_EQ(nazwa(p), nazwa(oczekiwane)) << "K = " << K << ", m = " << m << ", L = " << L;
                // Where it is sure, the gain is floor((T + h + q) / 2^K), and the
                // bounds of the kernels agree exactly there.
                const u64 G_gore = ((T + P.w_gore(U128(m))) >> K).mlodsze();
                const u64 G_dol = ((T + P.w_dol(U128(m))) >> K).mlodsze();
                EXPECT_EQ(G_gore == G_dol, p == Polozenie::bez_remisu) << "K = " << K << ", m = " << m << ", L = " << L;
                for (u64 t = T.mlodsze() - m; t <= T.mlodsze() + m; ++t) {
                    const Wynik w = krok_przez_zaokraglenia(K, t);
                    EXPECT_GE(G_gore, w.w_gore) << "K = " << K << ", t = " << t;
                    EXPECT_LE(G_dol, w.w_dol) << "K = " << K << ", t = " << t;
                    if (p != Polozenie::niepewne) {
                        EXPECT_EQ(w.w_gore, P.przyrost(T).mlodsze()) << "K = " << K << ", t = " << t;
                    }
                }
                ++sprawdzone;
            }
        }
    }
    EXPECT_GT(sprawdzone, 150);
}

// From where T stands, zapas reaches the last T still in the same region.
TEST(Binada, ZapasSiegaKoncaObszaru) {
    const Progi<U128> P(14);
    for (u64 m : {u64{0}, u64{3}}) {
        for (u64 L = 0; L < P.jednostka.mlodsze(); ++L) {
            const Polozenie p = P.polozenie(U128(L), U128(m));
            if (p == Polozenie::niepewne) {
                continue;
            }
            const U128 koniec = U128(L) + P.obszary(U128(m)).zapas(U128(L), p);
            ASSERT_EQ(nazwa(P.polozenie(koniec, U128(m))), nazwa(p)) << "L = " << L << ", m = " << m;
            ASSERT_NE(nazwa(P.polozenie(koniec + U128(1), U128(m))), nazwa(p)) << "L = " << L << ", m = " << m;
        }
    }
}

// The kernels' constants are the bounds with margin 0: with them the gain
// rounded up and down of every whole term, as the roundings give it.
TEST(Binada, StaleJakZaokraglenia) {
    std::mt19937_64 los(7);
    for (int K : {1, 5, 11, 12, 20}) {
        const Stale c = stale(K, 0, 0);
        for (int i = 0; i < 3000; ++i) {
            const u64 t = los() % (u64{1} << (K + 8));
            const Wynik w = krok_przez_zaokraglenia(K, t);
            ASSERT_EQ((t + c.w_gore) >> c.j, w.w_gore) << "K = " << K << ", t = " << t;
            ASSERT_EQ((t + c.w_dol) >> c.j, w.w_dol) << "K = " << K << ", t = " << t;
        }
    }
}

// A map made of steps, and plateaus of one gain, give what the steps give
// one by one: m += g, and after a tie bit 0 cleared.
TEST(Binada, AlgebraRemisowJakKrokPoKroku) {
    std::mt19937_64 los(9);
    for (int proba = 0; proba < 2000; ++proba) {
        Mapa w;
        std::vector<std::pair<u64, bool>> kroki;
        const int ile = 1 + static_cast<int>(los() % 12);
        for (int i = 0; i < ile; ++i) {
            const u64 g = los() % 1000;
            const bool remis = los() % 3 == 0;
            const u64 d = 1 + los() % 4;
            for (u64 k = 0; k < d; ++k) {
                kroki.push_back({g, remis});
            }
            // d steps of one gain: the first, then d - 1 of dalszy.
            dodaj_krok(w, g, remis);
            dodaj_bez_remisow(w, (d - 1) * dalszy(g, remis));
        }
        for (u64 m0 : {(u64{1} << 52) + 10, (u64{1} << 52) + 11}) {
            u64 m = m0;
            u64 z_algebry = m0;
            for (const auto& [g, remis] : kroki) {
                m = (m + g) & ~static_cast<u64>(remis);
            }
            // The same through the algebra: a step that repeats the one before
            // adds dalszy.
            for (std::size_t i = 0; i < kroki.size(); ++i) {
                const auto& [g, remis] = kroki[i];
                const bool powtorzony = i > 0 && kroki[i - 1] == kroki[i];
                z_algebry = powtorzony ? z_algebry + dalszy(g, remis) : po_pierwszym(z_algebry, g, remis);
            }
            double s = std::ldexp(static_cast<double>(m0), 3);
            ASSERT_TRUE(zastosuj(w, s, rozloz_sume(s)));
            EXPECT_EQ(s, std::ldexp(static_cast<double>(m), 3)) << proba;
            EXPECT_EQ(z_algebry, m) << proba;
        }
    }
}

// A sum is taken apart where its m has all 53 bits; not a subnormal one.
TEST(Binada, RozlozSumeTylkoZPelnymM) {
    EXPECT_TRUE(rozloz_sume(0x1p-1000, false).ok);
    EXPECT_EQ(rozloz_sume(0x1p-1000, false).m, u64{1} << 52);
    EXPECT_TRUE(rozloz_sume(0x1p-1022, false).ok);
    EXPECT_FALSE(rozloz_sume(0x1p-1030, false).ok);
    EXPECT_FALSE(rozloz_sume(0x1p-1074, false).ok);
    EXPECT_FALSE(rozloz_sume(0x1p-1030, true).ok);
    EXPECT_TRUE(rozloz_sume(12345, true).ok);
    EXPECT_FALSE(rozloz_sume(12345.5, true).ok);
}

} // namespace
