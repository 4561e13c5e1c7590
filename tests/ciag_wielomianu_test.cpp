// Runs of terms that the kernels follow by the exact polynomial, against the
// plain extended steps: the terms that matter are those whose exact value lies
// within a few units of the last place of a threshold (binada.h), where the
// x87 unit's roundings can carry the term to the other side. Random terms
// almost never come that close, so they are sought out, whole and fractional,
// in binades where the thresholds are fine enough to find many.

#include "ciag_wielomianu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "duze.h"
#include "jadra/jadra.h"
#include "krok.h"
#include "okna.h"
#include "petla_wzorcowa.h"
#include "jadra/wybor.h"

namespace {

struct Obszar {
    const char* co;
    u64 od;     // the first argument searched
    Ulamek u;   // the arguments' fraction
};

u64 bity(double v) {
    return std::bit_cast<u64>(v);
}

TEST(Wielomian, WyrazyPrzyProgachDajaToCoKrokiZwykle) {
    const Obszar obszary[] = {
        {"past 2^32", dwa_do_32 + 1000, {}},
        {"1e10", 10'000'000'000, {}},
        {"1e12", 1'000'000'000'000, {}},
        {"2^45", u64{1} << 45, {}},
        {"half, 1e8", 100'000'000, {1, 1}},
        {"quarters, 1e9", 1'000'000'000, {3, 2}},
        {"26 bits, 123456789.123", 123'456'789, {static_cast<u64>(0.123 * (1 << 26)), 26}},
        {"half, below 2^51", 1'987'654'321'012'345, {1, 1}},
    };
    const std::vector<const Jadra*> jadra = jadra_procesora();
    constexpr u64 dlugosc = 300;
    int przeciecia = 0;  // terms that the x87 unit puts on the other side of an edge than T
    for (const Obszar& o : obszary) {
        SCOPED_TRACE(o.co);
        // A binade where the sum holds hundreds of these terms and the
        // thresholds lie 2^22 of their last places apart.
        const int f = forma(o.od, o.u).f;
        const int k = f + 22;
        // In units 2^-2F, and finer where the terms' last place is finer still.
        const int e = f + 2 * o.u.F;
        const int skala = std::max(0, -e);
        const int K = k + 2 * o.u.F + skala;
        const Duza h = Duza::potega(K - 1), q = Duza::potega(K - 12);
        const Duza brzegi[] = {h - q, h + q};
        const Duza blisko = Duza::potega(std::max(0, e) + skala + 2);
        std::vector<u64> trafienia;
        for (u64 a = o.od; a < o.od + (u64{1} << 22) && trafienia.size() < 24; ++a) {
            const Duza L = wyraz_dokladnie(a, o.u.ph, o.u.F).w_lewo(skala).modulo(K);
            for (const Duza& b : brzegi) {
                const Duza odleglosc = L < b ? b - L : L - b;
                if (odleglosc <= blisko) {
                    trafienia.push_back(a);
                    const Duza Lt = wyraz_x87_dokladnie(argument_wzorcowy(a, o.u), o.u.F).w_lewo(skala).modulo(K);
                    przeciecia += (L < b) != (Lt < b) || (b < L) != (b < Lt);
                }
            }
        }
        ASSERT_GE(trafienia.size(), 4u);
        for (u64 a : trafienia) {
            for (u64 przed : {u64{3}, u64{200}}) {
                const u64 od = a - przed;
                const Forma fm = forma(od, o.u);
                const u64 koniec = nastepna_forma(od, o.u);
                if (koniec != 0 && koniec < od + dlugosc) {
                    continue;  // a run lies in one form
                }
                const CiagWielomianu z(od, dlugosc, k, fm);
                ASSERT_TRUE(z.gotowy()) << od;
                ASSERT_EQ(z.n, dlugosc) << od;
                for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                    const double s = std::ldexp(static_cast<double>(m), k);
                    const double oczekiwana = petla_wzorcowa(s, argument_wzorcowy(od, o.u), dlugosc);
                    Mapa wzor;
                    mapuj(*jadra.back(), wzor, z);
                    for (const Jadra* j : jadra) {
                        Mapa w;
                        mapuj(*j, w, z);
                        ASSERT_TRUE(w.gotowa == wzor.gotowa && w.remis == wzor.remis && w.P == wzor.P &&
                                    w.R == wzor.R)
                            << j->nazwa << ": a map unlike the scalar one, from " << od;
                        double wynik = s;
                        ASSERT_TRUE(zastosuj(w, wynik, rozloz_sume(s, o.u.F == 0))) << j->nazwa << ", " << od;
                        ASSERT_EQ(bity(wynik), bity(oczekiwana))
                            << j->nazwa << ": from " << od << ", m = " << m << ", near " << a;
                    }
                }
            }
        }
    }
    // Without such terms the search would not have tested the bounds at all.
    EXPECT_GE(przeciecia, 4) << przeciecia;
}

// The margin of 3 last places at its edge: terms whose extended value lies
// more than 2 of its last places from T (okna.h's margin arguments), in a
// binade with a threshold between the two that lies more than 2 places from
// T too. A run bounds each term's gain from T, 3 places around it; with 2 it
// would vouch for T's gain here, not the term's. So each term's bounds, as
// the run's lanes hold them, must hold the term's own gains rounded up and
// down, and may agree only where those do.
TEST(Wielomian, TrzyMiejscaMarginesuWystarczajaADwaNie) {
    int sprawdzone = 0;
    for (const Margines& mg : marginesy) {
        const Ulamek u{mg.ph, mg.F};
        const Duza T = wyraz_dokladnie(mg.a, mg.ph, mg.F);
        const Duza t = wyraz_x87_dokladnie(argument_wzorcowy(mg.a, u), mg.F);
        // The run ends at the argument: the next terms pass a power of two,
        // where their scale, and so the form, changes.
        const u64 od = mg.a + 1 - najkrotszy_ciag;
        const Forma fm = forma(od, u);
        ASSERT_GT(nastepna_forma(od, u), mg.a) << mg.a;
        const int e = fm.f + 2 * mg.F;  // the terms' last place, in units 2^-2F
        ASSERT_LT(Duza::z(2).w_lewo(e), T < t ? t - T : T - t) << mg.a;
        for (int K = e + 13; K < e + 45; ++K) {
            // A threshold between T and t (they step apart), at least 2
            // places from T on its side.
            const Duza c = Duza::potega(K - 1) + Duza::potega(K - 12), dwa_q = Duza::potega(K - 11);
            auto krok = [&](const Duza& x) {
                return std::pair((x + c).w_prawo(K), (x + c).modulo(K) <= dwa_q);
            };
            const Duza L = (T + c).modulo(K), m2 = Duza::z(2).w_lewo(e), jednostka = Duza::potega(K);
            const bool pewne_z_dwoma = (m2 <= L && L + m2 <= dwa_q) ||
                                       (dwa_q + Duza::z(1) + m2 <= L && L + m2 < jednostka);
            if (krok(T) == krok(t) || !pewne_z_dwoma) {
                continue;
            }
            const CiagWielomianu z(od, najkrotszy_ciag, K - 2 * mg.F, fm);
            if (!z.gotowy()) {
                continue;
            }
            for (u64 i = 0; i < z.n; ++i) {
                const Duza ti = wyraz_x87_dokladnie(argument_wzorcowy(od + i, u), mg.F);
                const u64 w_gore = (ti + c).w_prawo(K).w[0] | static_cast<u64>((ti + c).w_prawo(K).w[1]) << 32;
                const bool remis = (ti + c).modulo(K) <= dwa_q;
                const Pas p = z.pas(i, 2);
                const u64 G_gore = (p.gorny >> z.j) + z.premia, G_dol = (p.dolny >> z.j) + z.premia;
                ASSERT_GE(G_gore, w_gore) << mg.a << ", term " << i << ", K = " << K;
                ASSERT_LE(G_dol, w_gore - remis) << mg.a << ", term " << i << ", K = " << K;
                if (G_gore == G_dol) {
                    EXPECT_FALSE(remis) << "the run vouches for a tie at " << od + i << ", K = " << K;
                    EXPECT_EQ(G_gore, w_gore) << "the run vouches for T's gain at " << od + i << ", K = " << K;
                }
            }
            ++sprawdzone;
            break;
        }
    }
    EXPECT_GE(sprawdzone, 4);
}

// Where a run is there and where it steps aside for the x87 unit's terms:
// forms it does not follow, too few terms, binades where the x87 unit's terms
// have no constants (too fine or too coarse for them), the end of 128 bits.
TEST(Wielomian, GdzieCiagJestAGdzieNie) {
    struct Przypadek {
        const char* co;
        u64 a, ile;
        int k;
        Ulamek u;
        bool gotowy;
    };
    // 1e10: terms near 3e20, last place 2^5; the series' own sum near 1e30
    // has its last place 2^47.
    const Przypadek przypadki[] = {
        {"1e10, in the series' own binade", 10'000'000'000, 4096, 47, {}, true},
        {"quarters below 2^32: not of the form", 3'000'000'000, 4096, 40, {}, false},
        {"255 terms: too few for lanes", 10'000'000'000, 255, 47, {}, false},
        {"k - f = 11: no constants for the x87 unit's terms", 10'000'000'000, 4096, 5 + 11, {}, false},
        {"k - f = 12: the finest they have", 10'000'000'000, 4096, 5 + 12, {}, true},
        {"k - f = 64: too coarse", 10'000'000'000, 4096, 5 + 64, {}, false},
        {"past 2^62: T beyond 128 bits", (u64{1} << 62) - 1000, 4096, 120, {}, false},
        {"26 bits of fraction at 1.2e8", 123'456'789, 4096, 30, {0x1f7ced9, 26}, true},
    };
    for (const Przypadek& p : przypadki) {
        const CiagWielomianu z(p.a, p.ile, p.k, forma(p.a, p.u));
        EXPECT_EQ(z.gotowy(), p.gotowy) << p.co;
        if (z.gotowy()) {
            EXPECT_GE(z.n, najkrotszy_ciag) << p.co;
            EXPECT_LE(z.n, p.ile) << p.co;
        }
    }
}

// Where the gain barely grows over a run (sums far above its terms), the
// lanes' values stay far below 2^K; their shift must still be a shift that a
// 64-bit lane can make, and the map still that of the plain steps. Near 2^61,
// up to the largest binades whose values 128 bits hold, where a term gains
// about one unit.
TEST(Wielomian, PrzesuniecieMiesciSieWPasie) {
    struct Przypadek {
        u64 a;
        int od_k, do_k;
    };
    const std::vector<const Jadra*> jadra = jadra_procesora();
    int gotowe = 0;
    for (const Przypadek& p : {Przypadek{1'099'513'029'439, 60, 72}, Przypadek{(u64{1} << 40) + 777, 60, 72},
                               Przypadek{3'000'000'000'000, 60, 72}, Przypadek{(u64{1} << 61) + 777, 116, 126}}) {
        const u64 a = p.a;
        for (int k = p.od_k; k <= p.do_k; ++k) {
            const CiagWielomianu z(a, 4096, k, forma(a));
            if (!z.gotowy()) {
                continue;
            }
            ++gotowe;
            ASSERT_GE(z.j, 1) << a << ", k = " << k;
            ASSERT_LE(z.j, 63) << a << ", k = " << k;
            const double s = std::ldexp(static_cast<double>((u64{1} << 52) + 12345), k);
            const double oczekiwana = petla_wzorcowa(s, static_cast<long double>(a), z.n);
            for (const Jadra* j : jadra) {
                Mapa w;
                mapuj(*j, w, z);
                double wynik = s;
                ASSERT_TRUE(zastosuj(w, wynik, rozloz_sume(s))) << j->nazwa << ", " << a << ", k = " << k;
                ASSERT_EQ(bity(wynik), bity(oczekiwana)) << j->nazwa << ", " << a << ", k = " << k;
            }
        }
    }
    EXPECT_GE(gotowe, 28);
}

} // namespace
