#include "wyrazy.h"

#include <cmath>

#include "dlugie.h"
#include "krok.h"

// ---- Quarters: 2.4e9 < a < 2^32 ----------------------------------------------------
//
// Let x = a * a (exact, below 2^64) and T = 3x - 2a, the exact term. The x87
// unit computes y = x * 3 rounded to 64 significant bits, then y - 2a rounded.
// Up to a = 2479700524, 3x < 2^64 and t = T. Above:
//
//   1. 3x is at least 2^64, so y keeps multiples of 2 or 4 (below or
//      above 2^65). For even a, 3x is a multiple of 4: y = 3x. For odd a,
//      a^2 = 1 (mod 8), so 3x = 3 (mod 4): below 2^65 that is a tie between
//      3x - 1 and 3x + 1 that goes to the even half, 3x + 1; above, 3x + 1 is
//      simply the nearer. Either way y = 3x + [a odd], a multiple of 4.
//   2. y - 2a: for even a a multiple of 4, exact at either scale: t = T. For
//      odd a, y - 2a = T + 1 = 2 (mod 4) (T = 1 (mod 4)). Below 2^65 that is
//      exact: t = T + 1. From 2^65 on, where the unit keeps multiples of 4, it
//      is a tie between its two neighbours, which goes to the one with an even
//      number of quarters: t = 4 * (Z & ~1) with Z = (T + 3) / 4.
//
// So in quarters, v = t >> 2 and r = t & 3:
//   even a:                  v = T / 4,            r = 0
//   odd a, t < 2^65:         v = (T - 1) / 4,      r = 2
//   odd a, t >= 2^65:        v = (T + 3) / 4 & ~1, r = 0
// The first two are also what the exact terms give (t = T: odd a have r = 1,
// even r = 0), so in quarters nothing changes where 3x starts to round. Each
// is a quadratic in a over the arguments of one parity but for the last one's
// mask, so a kernel lane that steps by an even S follows one of them with a
// second-order recurrence. The mask costs nothing there: with j >= 13 gora
// is even and dol odd, so (Z & ~1) + gora = (Z + gora) & ~1 and
// (Z & ~1) + dol = (Z + dol - 1) | 1, and the gains shift right by j >= 1,
// which drops bit 0 anyway. Only the lanes' offsets tell the three apart.

namespace {

// (T + c) / 4 for a < 2^32, exact where 4 divides T + c, without 66-bit sums.
constexpr u64 cwiartka(u64 a, int c) {
    const u64 x = a * a;
    const auto reszta = static_cast<long long>(3 * (x & 3)) + c - 2 * static_cast<long long>(a);
    return 3 * (x >> 2) + static_cast<u64>(reszta / 4);
}

// The first argument from which odd arguments have t >= 2^65, that is
// Z = (T + 3) / 4 > 2^63 (then (T + 1) / 4, the number of quarters before
// rounding, lies between 2^63 - 1/2 and above).
constexpr u64 pierwszy_parzysty() {
    u64 lo = ostatni_caly + 1, hi = dwa_do_32 - 1;
    while (lo < hi) {
        const u64 mid = lo + (hi - lo) / 2;
        if (cwiartka(mid | 1, 3) > (u64{1} << 63)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

constexpr u64 prog_parzystych = pierwszy_parzysty();

u64 wyraz_dokladny(u64 a) {
    return 3 * a * a - 2 * a;  // exact: below 2^64 up to ostatni_dokladny
}

// The scale of the x87 term at x (a >= 2^32, or any fractional argument):
// its exponent less 63.
int skala_x87(long double x) {
    return std::ilogb(wyraz(x)) - 63;
}

} // namespace

Forma forma(u64 a, const Ulamek& u) {
    if (u.F > 0) {
        return {Postac::z_x87, false, skala_x87(argument(a, u)), u};
    }
    if (a <= ostatni_caly) {
        return {Postac::dokladna, false, 0, u};
    }
    if (a < dwa_do_32) {
        return {Postac::cwiartki, a >= prog_parzystych, 2, u};
    }
    return {Postac::z_x87, false, skala_x87(static_cast<long double>(a)), u};
}

u64 nastepna_forma(u64 a, const Ulamek& u) {
    if (u.F == 0 && a <= ostatni_caly) {
        return ostatni_caly + 1;
    }
    if (u.F == 0 && a < prog_parzystych) {
        return prog_parzystych;
    }
    if (u.F == 0 && a < dwa_do_32) {
        return dwa_do_32;
    }
    // The terms grow with a, so the next scale starts where they reach 2^(64 + f).
    const long double granica = std::ldexp(1.0L, 64 + skala_x87(argument(a, u)));
    u64 lo = a + 1, hi = u.F == 0 ? ~u64{0} : (~u64{0} >> u.F);
    if (wyraz(argument(hi, u)) < granica) {
        return 0;
    }
    while (lo < hi) {
        const u64 mid = lo + (hi - lo) / 2;
        if (wyraz(argument(mid, u)) >= granica) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

Stale stale_formy(int k, const Forma& fm) {
    Stale brak;
    brak.j = -1;
    switch (fm.postac) {
    case Postac::dokladna:
        // t + gora below 2^64 (see ostatni_caly).
        return k >= 0 && k <= k_calych ? stale(k, 0, 0) : brak;
    case Postac::cwiartki:
        // gora even and dol odd, for the lanes of Pas; v + gora below 2^64
        // (v < 0.75 * 2^64).
        return k - 2 >= 13 && k - 2 <= 61 ? stale(k, 2, 0) : brak;
    case Postac::z_x87:
        // v < 2^63 and gora < 2^j: their sum stays below 2^64.
        return k - fm.f >= 12 && k - fm.f <= 63 ? stale(k, fm.f, 63) : brak;
    }
    return brak;
}

Wartosc wartosc(u64 a, const Forma& fm) {
    if (fm.postac == Postac::dokladna) {
        return {wyraz_dokladny(a), false};
    }
    if ((a & 1) == 0) {
        return {cwiartka(a, 0), false};
    }
    if (!fm.parzyste) {
        return {cwiartka(a, -1), true};
    }
    return {cwiartka(a, 3) & ~u64{1}, false};
}

Pas pas(u64 a, u64 S, const Forma& fm, const Stale& c) {
    Pas p;
    // The growth from a to a + S of 3a^2 - 2a.
    const u64 wzrost = 6 * S * a + 3 * S * S - 2 * S;
    if (fm.postac == Postac::dokladna) {
        const u64 v = wyraz_dokladny(a);
        p.gora = v + c.gora;
        p.dol = v + c.dol;
        p.krok = wzrost;
        return p;
    }
    p.krok = wzrost / 4;
    if ((a & 1) == 0) {
        const u64 v = cwiartka(a, 0);
        p.gora = v + c.gora;
        p.dol = v + c.dol;
    } else if (!fm.parzyste) {
        const u64 v = cwiartka(a, -1);
        p.gora = v + c.gora;
        p.dol = v + c.dol + 1;  // r != 0
    } else {
        // v = Z & ~1 with r = 0; the mask drops out of the gains (see above).
        const u64 z = cwiartka(a, 3);
        p.gora = z + c.gora;
        p.dol = z + c.dol - 1;
    }
    return p;
}

u64 druga_roznica(u64 S, const Forma& fm) {
    return fm.postac == Postac::dokladna ? 6 * S * S : 6 * S * S / 4;
}

namespace {

// A whole number held by the x87 unit, stored as a 64-bit integer. It must be
// one already, so no rounding happens here.
long long calkowita(long double x) {
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
    long long w;
    asm("fistpll %0" : "=m"(w) : "t"(x) : "st");
    return w;
#else
    return static_cast<long long>(x);
#endif
}

} // namespace

bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u) {
    // t * 2^-f is m exactly where f is the term's scale, and m - 2^63 then
    // lies in [0, 2^63). A term of another scale gives a negative number or
    // overflows: either way bit 63 ends up set.
    const long double skala = std::ldexp(1.0L, -f);
    long double x = argument(a, u);
    u64 lub = 0;
    for (u64 i = 0; i < n; ++i) {
        v[i] = static_cast<u64>(calkowita(wyraz(x) * skala - 0x1p63L));
        lub |= v[i];
        x += 1.0L;
    }
    return (lub >> 63) == 0;
}

// ---- The term in integers alone ---------------------------------------------------

namespace {

// x * 2^e (x whole, e >= 0) rounded to 64 significant bits, to nearest, ties to even.
Wyraz zaokraglij(U128 x, int e) {
    const int n = dlugosc(x);
    if (n + e <= 64) {
        return {x.lo << e, 0};  // below 2^64: exact
    }
    if (n <= 64) {
        return {x.lo << (64 - n), e - (64 - n)};  // exact, normalized
    }
    const int s = n - 64;
    u64 m = w_prawo(x, s).lo;
    const U128 reszta = dolne(x, s);
    const U128 polowa = w_lewo(U128{0, 1}, s - 1);
    if (mniejsze(polowa, reszta) || (!mniejsze(reszta, polowa) && (m & 1) != 0)) {
        if (++m == 0) {  // carried into 2^64
            return {u64{1} << 63, e + s + 1};
        }
    }
    return {m, e + s};
}

} // namespace

Wyraz wyraz_calkowity(u64 a) {
    // a * a
    const Wyraz kwadrat = zaokraglij(mnoz(a, a), 0);
    // (a * a) * 3
    const Wyraz iloczyn = zaokraglij(mnoz(kwadrat.m, 3), kwadrat.f);
    // ... - (a + a): a + a is exact; the difference is positive. Aligned at the
    // product's scale while that fits 124 bits; above, the bits of a + a below
    // the scale 2^e0 only tell that something is there (a sticky bit, one place
    // below the rest), which is all that rounding to 64 bits can see of them.
    const U128 dwa_a{a >> 63, a << 1};
    if (iloczyn.f <= 60) {
        return zaokraglij(odejmij(w_lewo(U128{0, iloczyn.m}, iloczyn.f), dwa_a), 0);
    }
    const int e0 = iloczyn.f - 60;
    const U128 y = w_lewo(U128{0, iloczyn.m}, 60);
    const bool lepki = dolne(dwa_a, e0).lo != 0 || dolne(dwa_a, e0).hi != 0;
    const U128 roznica = odejmij(w_lewo(odejmij(y, w_prawo(dwa_a, e0)), 1), U128{0, lepki ? u64{1} : 0});
    return zaokraglij(roznica, e0 - 1);
}
