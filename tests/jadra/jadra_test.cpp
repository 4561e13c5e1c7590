// Every set of kernels this processor has, called directly, also those that the
// choice of instruction set passes over: the maps they make for blocks of every
// form give, applied to a partial sum, what the plain extended steps give, and
// every set makes the very same map. Where there is no x87 unit (64-bit Arm)
// the maps of the sets against each other, the plain steps being the tables'.

#include "jadra/jadra.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "krok.h"
#include "petla_wzorcowa.h"
#include "jadra/wybor.h"

namespace {

struct Blok {
    u64 a;
    u64 n;
};

// Blocks in every form: whole terms, quarters before and after odd terms
// start to round to even, terms of the x87 unit at several scales.
std::vector<Blok> bloki() {
    std::vector<Blok> b;
    std::mt19937_64 los(11);
    const u64 poczatki[] = {1000, 50'000'000, ostatni_caly - 7000, ostatni_caly + 1, ostatni_dokladny - 77,
                            3'000'000'001, nastepna_forma(ostatni_caly + 1), 4'294'000'000, dwa_do_32,
                            10'000'000'003, u64{1} << 40, 999'999'999'999'999};
    for (u64 a : poczatki) {
        for (u64 n : {u64{1}, u64{63}, u64{64}, u64{65}, u64{1000}, u64{5000} + los() % 3000}) {
            // A block lies in one form.
            const u64 koniec = nastepna_forma(a);
            b.push_back({a, koniec == 0 ? n : std::min(n, koniec - a)});
        }
    }
    return b;
}

// The map of the block by the kernels j, for the binade k.
Mapa mapa(const Jadra& j, const Blok& b, int k) {
    Mapa w;
    const Forma fm = forma(b.a);
    const Stale c = stale_formy(k, fm);
    if (c.j < 0) {
        w.gotowa = false;
        return w;
    }
    if (fm.postac != Postac::rozszerzona) {
        mapuj(j, w, CiagFormy(b.a, b.n, fm, c));
    } else {
        std::vector<u64> v(b.n);
        EXPECT_TRUE(wypelnij(v.data(), b.a, b.n, fm.f));
        mapuj(j, w, v.data(), b.n, c);
    }
    return w;
}

std::string opis(const Jadra& j, const Blok& b, double s) {
    return std::string(j.nazwa) + ": a = " + std::to_string(b.a) + ", n = " + std::to_string(b.n) +
           ", s = " + std::to_string(s);
}

TEST(Jadra, MapyDajaToCoKrokiZwykle) {
    const std::vector<const Jadra*> jadra = jadra_procesora();
    ASSERT_FALSE(jadra.empty());
    std::mt19937_64 los(3);
    int sprawdzone = 0;
    for (const Blok& b : bloki()) {
        // Partial sums such as the series reaches here, in their binade, with
        // both parities of m, and one near the binade's top.
        const double zwykla = suma_do(b.a);
        const int k = std::max(0, std::ilogb(zwykla) - 52);
        std::vector<double> sumy;
        for (int i = 0; i < 3; ++i) {
            const u64 m = (u64{1} << 52) + los() % (u64{1} << 51);
            sumy.push_back(std::ldexp(static_cast<double>(m | (i & 1)), k));
        }
        sumy.push_back(std::ldexp(static_cast<double>(dwa_do_53 - 3), k));
        const Mapa wzor = mapa(*jadra.back(), b, k);
        for (const Jadra* j : jadra) {
            const Mapa w = mapa(*j, b, k);
            ASSERT_EQ(w.gotowa, wzor.gotowa) << opis(*j, b, 0);
            if (w.gotowa) {
                ASSERT_EQ(w.remis, wzor.remis) << opis(*j, b, 0);
                ASSERT_EQ(w.P, wzor.P) << opis(*j, b, 0);
                ASSERT_EQ(w.R, wzor.R) << opis(*j, b, 0);
            }
#if SUMA_LONG_DOUBLE_X87  // the reference loop is the x87 unit's
            for (double s : sumy) {
                const double oczekiwana = petla_wzorcowa(s, static_cast<long double>(b.a), b.n);
                double z = s;
                if (zastosuj(w, z, rozloz_sume(s))) {
                    ++sprawdzone;
                    ASSERT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(oczekiwana)) << opis(*j, b, s);
                } else if (w.gotowa) {
                    // Refused only where the sum leaves its binade.
                    ASSERT_GE(oczekiwana, std::ldexp(1.0, 53 + k)) << opis(*j, b, s);
                }
            }
#endif
        }
    }
#if SUMA_LONG_DOUBLE_X87
    EXPECT_GT(sprawdzone, 500);
#endif
}

// Both ways a tie can go: kernels step each 64-term piece with a tie one by
// one, so a block with many ties must still agree with the plain steps.
TEST(Jadra, OdcinkiZRemisamiIdaKrokPoKroku) {
    for (const Jadra* j : jadra_procesora()) {
        // Around 2^53 the sum is 2^53 + even numbers only: k = 1 with ties at
        // every odd term's half.
        const Blok b{208000, 4096};
        const double s = std::ldexp(static_cast<double>((u64{1} << 52) + 12345), 1);
        const Mapa w = mapa(*j, b, 1);
        double z = s;
        ASSERT_TRUE(zastosuj(w, z, rozloz_sume(s))) << j->nazwa;
        EXPECT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(petla_wzorcowa(s, b.a, b.n))) << j->nazwa;
    }
}

// Where the low bits of a term fall right at the edges of the two thresholds
// (binada.h), the last bits of its form decide: the quarters' masks, r != 0,
// the x87 unit's scale. Such terms are rare, so they are sought out: every
// argument of a stretch whose term's low k bits lie within 8 of h - q or
// h + q, with the blocks around it (vector pieces and a tail) summed from
// binades where those bits count, with both parities of m.
TEST(Jadra, WyrazyNaProgachZaokraglen) {
    struct Obszar {
        u64 od;
        int k;
    };
    // 140 terms of up to 2^66 fit in a binade from 2^74 on.
    const Obszar obszary[] = {{2'300'000'000, 22}, {3'000'000'000, 22},
                              {nastepna_forma(ostatni_caly + 1), 22}, {4'000'000'000, 22},
                              {10'000'000'000, 26}};
    for (const Obszar& o : obszary) {
        const long double modul = std::ldexp(1.0L, o.k);
        const long double h = modul / 2, q = std::ldexp(1.0L, o.k - 12);
        std::vector<u64> trafienia;
        for (u64 a = o.od; a < o.od + (u64{1} << 23) && trafienia.size() < 40; ++a) {
            const long double L = std::fmod(wyraz_wzorcowy(static_cast<long double>(a)), modul);
            if (std::fabs(L - (h - q)) <= 8 || std::fabs(L - (h + q)) <= 8) {
                trafienia.push_back(a);
            }
        }
        ASSERT_GE(trafienia.size(), 8u) << o.od;
        for (u64 a : trafienia) {
            for (u64 przesuniecie : {u64{3}, u64{70}}) {
                Blok b{a - przesuniecie, 140};
                const u64 koniec = nastepna_forma(b.a);
                if (forma(b.a).postac != forma(a).postac || (koniec != 0 && koniec < b.a + b.n)) {
                    continue;  // a block lies in one form
                }
                for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                    const double s = std::ldexp(static_cast<double>(m), o.k);
                    const double oczekiwana = petla_wzorcowa(s, static_cast<long double>(b.a), b.n);
                    for (const Jadra* j : jadra_procesora()) {
                        double z = s;
                        ASSERT_TRUE(zastosuj(mapa(*j, b, o.k), z, rozloz_sume(s))) << opis(*j, b, s);
                        ASSERT_EQ(std::bit_cast<u64>(z), std::bit_cast<u64>(oczekiwana)) << opis(*j, b, s);
                    }
                }
            }
        }
    }
}

// A run that says what its last term's bounds are, and nothing else.
class CiagProbny : public Ciag {
public:
    CiagProbny(u64 n_, int j_, u64 premia_, u64 gorny) : gorny_(gorny) {
        n = n_;
        j = j_;
        premia = premia_;
    }
    Pas pas(u64 i, u64) const override {
        Pas p;
        p.gorny = i + 1 == n ? gorny_ : 0;
        return p;
    }
    u64 druga_roznica(u64) const override { return 0; }
    u64 najwiekszy_gorny() const override { return gorny_; }
    void po_kolei(Mapa&, u64, u64) const override {}

private:
    u64 gorny_;
};

// The kernels' contract at its edges: the largest gain, premia included,
// must stay below 2^53, and the shift must be a lane's.
TEST(Jadra, KontraktNaKrawedziach) {
    struct Przypadek {
        u64 n;
        int j;
        u64 premia;
        u64 gorny;
        bool w_kontrakcie;
    };
    const u64 najwiekszy = dwa_do_53 - 1;
    const Przypadek przypadki[] = {
        {100, 0, 0, najwiekszy, true},
        {100, 0, 0, dwa_do_53, false},
        {100, 10, 0, (najwiekszy << 10) | 1023, true},
        {100, 10, 0, dwa_do_53 << 10, false},
        {100, 10, 5, (najwiekszy - 5) << 10, true},
        {100, 10, 5, (najwiekszy - 4) << 10, false},
        {100, 0, najwiekszy, 0, true},
        {100, 0, dwa_do_53, 0, false},
        {100, 63, 0, ~u64{0}, true},
        {100, 64, 0, 0, false},
        {100, -1, 0, 0, false},
        {0, 0, 0, 0, false},
    };
    for (const Przypadek& p : przypadki) {
        EXPECT_EQ(w_kontrakcie(CiagProbny(p.n, p.j, p.premia, p.gorny)), p.w_kontrakcie)
            << "n = " << p.n << ", j = " << p.j << ", premia = " << p.premia << ", gorny = " << p.gorny;
    }
    // A buffer by its largest term, wherever that is.
    Stale c;
    c.j = 10;
    c.w_gore = 511;
    std::vector<u64> v(64, 1000);
    v[17] = (najwiekszy << 10) - 511;
    EXPECT_TRUE(w_kontrakcie(v.data(), v.size(), c));
    v[17] += 1024;
    EXPECT_FALSE(w_kontrakcie(v.data(), v.size(), c));
}

// Through the one way in, a run whose gains reach 2^53 leaves the map not
// gotowa, and no kernel is called: from every set alike.
TEST(Jadra, MapujOdmawiaPozaKontraktem) {
    for (const Jadra* j : jadra_procesora()) {
        Mapa w;
        mapuj(*j, w, CiagProbny(100, 0, 0, dwa_do_53));
        EXPECT_FALSE(w.gotowa) << j->nazwa;
        Stale c;
        const std::vector<u64> v(100, dwa_do_53);
        Mapa z;
        mapuj(*j, z, v.data(), v.size(), c);
        EXPECT_FALSE(z.gotowa) << j->nazwa;
    }
}

TEST(Jadra, WyborJestJednymZDostepnych) {
    const std::vector<const Jadra*> dostepne = jadra_procesora();
    const Jadra* wybrane = jadra();
    if (wybrane != nullptr) {
        EXPECT_EQ(wybrane, dostepne.front());
    }
    wymus_jadra(dostepne.back());
    EXPECT_EQ(jadra(), dostepne.back());
    wymus_jadra(nullptr);
    EXPECT_EQ(jadra(), wybrane);
}

} // namespace
