// The terms as integers: the integer emulation of (a * a) * 3 - (a + a) against
// the x87 unit (and, natively, against MPFR), and the forms the kernels take
// against that emulation, most densely where the roundings change.

#include "wyrazy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "krok.h"
#include "petla_wzorcowa.h"
#include "wyraz_calkowity.h"
#ifdef SUMA_WYROCZNIA
#include "wyrocznia.h"
#endif

namespace {

long double jako_x87(const Wyraz& w) {
    return std::ldexp(static_cast<long double>(w.m), w.f);
}

// The first argument of quarters whose odd terms round to an even number of them.
u64 poczatek_parzystych_cwiartek() {
    return nastepna_forma(ostatni_caly + 1);
}

// Arguments where something changes, each with a stretch around it.
std::vector<u64> brzegi() {
    std::vector<u64> b = {1, ostatni_caly, ostatni_dokladny, ostatni_dokladny + 1,
                          poczatek_parzystych_cwiartek(), dwa_do_32, ~u64{0} - 100};
    for (int e = 2; e < 64; ++e) {
        b.push_back(u64{1} << e);  // a itself a power of two
    }
    // Where a's term passes a power of two: its scale changes.
    for (u64 a = dwa_do_32; a != 0 && b.size() < 200; a = nastepna_forma(a)) {
        b.push_back(a);
    }
    return b;
}

// Arguments to check: around each edge, and spread over every size.
std::vector<u64> argumenty() {
    std::vector<u64> w;
    for (u64 b : brzegi()) {
        const u64 od = b > 300 ? b - 300 : 1;
        for (u64 a = od; a - od < 600 && a != 0; ++a) {  // up to 2^64 - 1 at most
            w.push_back(a);
        }
    }
    std::mt19937_64 los(32);
    for (int i = 0; i < 400000; ++i) {
        const int bity = 1 + static_cast<int>(los() % 64);
        const u64 a = los() >> (64 - bity);
        w.push_back(a == 0 ? 1 : a);
    }
    return w;
}

TEST(Wyrazy, EmulacjaCalkowitaJakJednostkaX87) {
    for (u64 a : argumenty()) {
        const Wyraz w = wyraz_calkowity(a);
        ASSERT_EQ(jako_x87(w), wyraz_wzorcowy(static_cast<long double>(a))) << "a = " << a;
        ASSERT_TRUE(w.f == 0 || w.m >> 63 == 1) << "a = " << a;
    }
}

#ifdef SUMA_WYROCZNIA
TEST(Wyrazy, EmulacjaCalkowitaJakMpfr) {
    const std::vector<u64> a = argumenty();
    for (std::size_t i = 0; i < a.size(); i += 7) {
        ASSERT_EQ(jako_x87(wyraz_calkowity(a[i])), wyraz_wyroczni(a[i])) << "a = " << a[i];
    }
}
#endif

// The exact term t = m * 2^f shifted right by s, and whether bits were lost.
Wartosc przesun(const Wyraz& w, int s) {
    if (w.f >= s) {
        return {w.m << (w.f - s), false};
    }
    const int o = s - w.f;
    return {w.m >> o, (w.m & ((u64{1} << o) - 1)) != 0};
}

// The forms held by the kernels: v and r != 0 of every argument below 2^32.
TEST(Wyrazy, FormyZgadzajaSieZEmulacja) {
    std::vector<u64> a;
    for (u64 b : {u64{1000}, ostatni_caly, ostatni_dokladny, poczatek_parzystych_cwiartek(), dwa_do_32 - 2000}) {
        for (u64 x = b - 999; x <= b + 999 && x < dwa_do_32; ++x) {
            a.push_back(x);
        }
    }
    std::mt19937_64 los(5);
    for (int i = 0; i < 200000; ++i) {
        a.push_back(1 + los() % (dwa_do_32 - 1));
    }
    for (u64 x : a) {
        const Forma fm = forma(x);
        ASSERT_NE(fm.postac, Postac::rozszerzona) << x;
        const Wartosc w = wartosc(x, fm);
        const Wartosc oczekiwana = przesun(wyraz_calkowity(x), fm.f);
        ASSERT_EQ(w.v, oczekiwana.v) << "a = " << x;
        ASSERT_EQ(w.ogon, oczekiwana.ogon) << "a = " << x;
    }
}

// A kernel lane steps by S from its first argument; after any number of steps
// its sums are v plus the constants, as the form gives them, but for bit 0,
// which the gains' shift by j drops.
TEST(Wyrazy, PasyIdaZaWartosciami) {
    for (u64 start : {u64{1}, u64{123456789}, ostatni_caly - 500, ostatni_caly + 1, ostatni_dokladny - 300,
                      poczatek_parzystych_cwiartek() - 1, poczatek_parzystych_cwiartek(), poczatek_parzystych_cwiartek() + 1,
                      dwa_do_32 - 2001}) {
        const Forma fm = forma(start);
        const Stale c = stale_formy(41, fm);
        ASSERT_GT(c.j, 0);
        for (u64 S : {u64{2}, u64{4}}) {
            for (u64 pas0 = 0; pas0 < S; ++pas0) {
                Pas p = pas(start + pas0, S, fm, c);
                for (u64 a = start + pas0; a < start + 2000; a += S) {
                    if (forma(a).postac != fm.postac || forma(a).parzyste != fm.parzyste) {
                        break;  // a block never passes the form's end
                    }
                    const Wartosc w = wartosc(a, fm);
                    ASSERT_EQ(p.gorny | 1, (w.v + c.w_gore) | 1) << "a = " << a << ", S = " << S;
                    ASSERT_EQ(p.dolny | 1, (w.v + c.w_dol + w.ogon) | 1) << "a = " << a << ", S = " << S;
                    p.gorny += p.roznica;
                    p.dolny += p.roznica;
                    p.roznica += druga_roznica(S, fm);
                }
            }
        }
    }
}

// The extended terms at their scale, less 2^63; a stretch that passes into
// the next scale, or holds a term of another scale, is refused.
TEST(Wyrazy, WypelnijDajeZnaczacaBezNajwyzszegoBitu) {
    std::vector<u64> v(3000);
    for (u64 a : {dwa_do_32, u64{10'000'000'000}, u64{1} << 40, u64{999'999'999'999'999}, u64{1} << 62}) {
        const Forma fm = forma(a);
        ASSERT_EQ(fm.postac, Postac::rozszerzona);
        ASSERT_TRUE(wypelnij(v.data(), a, v.size(), fm.f)) << a;
        for (u64 i = 0; i < v.size(); ++i) {
            const Wyraz w = wyraz_calkowity(a + i);
            ASSERT_EQ(w.f, fm.f) << a + i;
            ASSERT_EQ(v[i], w.m - (u64{1} << 63)) << a + i;
        }
    }
    const u64 brzeg = nastepna_forma(dwa_do_32);
    EXPECT_FALSE(wypelnij(v.data(), brzeg - 10, 20, forma(brzeg - 10).f));
    EXPECT_TRUE(wypelnij(v.data(), brzeg, 20, forma(brzeg).f));
    EXPECT_FALSE(wypelnij(v.data(), brzeg, 20, forma(brzeg - 1).f));
    // A term whose 64 bits are all set, one scale below the next term's:
    // 2^64 (2^64 - 1), the last before 2^128. At the next scale it is 2^63 -
    // 1/2, which must not pass for 2^63.
    const u64 jedynki = 10'650'232'656'628'343'401u;
    const Wyraz w = wyraz_calkowity(jedynki);
    ASSERT_EQ(w.m, ~u64{0});
    ASSERT_EQ(w.f, 64);
    ASSERT_EQ(forma(jedynki).f, 64);
    ASSERT_EQ(forma(jedynki + 1).f, 65);
    EXPECT_TRUE(wypelnij(v.data(), jedynki, 1, 64));
    EXPECT_EQ(v[0], ~u64{0} >> 1);
    EXPECT_FALSE(wypelnij(v.data(), jedynki, 1, 65));
    EXPECT_FALSE(wypelnij(v.data(), jedynki, 2, 65));
    EXPECT_TRUE(wypelnij(v.data(), jedynki + 1, 2, 65));
}

// The form holds from an argument up to the next one that nastepna_forma names,
// and changes there.
TEST(Wyrazy, FormaZmieniaSieTamGdzieNastepna) {
    auto rowne = [](const Forma& x, const Forma& y) {
        return x.postac == y.postac && x.parzyste == y.parzyste && x.f == y.f;
    };
    std::vector<u64> a = {1, ostatni_caly, ostatni_caly + 1, poczatek_parzystych_cwiartek(), dwa_do_32 - 1, dwa_do_32};
    for (u64 x = dwa_do_32; x != 0 && a.size() < 40; x = nastepna_forma(x)) {
        a.push_back(x);
    }
    for (u64 x : a) {
        const u64 dalej = nastepna_forma(x);
        if (dalej == 0) {
            EXPECT_TRUE(rowne(forma(x), forma(~u64{0}))) << x;
            continue;
        }
        ASSERT_GT(dalej, x);
        EXPECT_TRUE(rowne(forma(x), forma(dalej - 1))) << x;
        EXPECT_FALSE(rowne(forma(x), forma(dalej))) << x;
    }
}

} // namespace
