#include "wyrazy.h"

#include "krok.h"
#include "szukaj.h"

// ---- Quarters: 2.4e9 < a < 2^32 ----------------------------------------------------
//
// Let x = a * a (exact, below 2^64) and T = 3x - 2a, the exact term. The
// extended steps compute y = x * 3 rounded to 64 significant bits, then y - 2a
// rounded.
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
// second-order recurrence. The mask costs nothing there: with j >= 13 the
// constant h + q is even and h - q - 1 odd (binada.h), so
// (Z & ~1) + (h + q) = (Z + h + q) & ~1 and
// (Z & ~1) + (h - q - 1) = (Z + h - q - 2) | 1, and the gains shift right by j >= 1,
// which drops bit 0 anyway. Only the lanes' offsets tell the three apart.

namespace {

// (T + c) / 4 for a < 2^32, exact where 4 divides T + c, without 66-bit sums.
constexpr u64 cwiartka(u64 a, int c) {
    const u64 x = a * a;
    const auto poprawka = static_cast<long long>(3 * (x & 3)) + c - 2 * static_cast<long long>(a);
    return 3 * (x >> 2) + static_cast<u64>(poprawka / 4);
}

// The first argument from which odd arguments round their terms to an even
// number of quarters: where t >= 2^65, that is Z = (T + 3) / 4 > 2^63 (then
// (T + 1) / 4, the number of quarters before rounding, lies between
// 2^63 - 1/2 and above).
constexpr u64 poczatek_parzystych_cwiartek =
    pierwszy(ostatni_caly + 1, dwa_do_32 - 1, [](u64 a) { return cwiartka(a | 1, 3) > (u64{1} << 63); });

u64 wyraz_dokladny(u64 a) {
    return 3 * a * a - 2 * a;  // exact: below 2^64 up to ostatni_dokladny
}

// The scale of the extended term at a + u (a >= 2^32, or any fractional
// argument): its exponent less 63.
int skala_wyrazu(u64 a, const Ulamek& u) {
    return skala(wyraz(argument(a, u)));
}

} // namespace

Forma forma(u64 a, const Ulamek& u) {
    if (u.F > 0) {
        return {Postac::rozszerzona, false, skala_wyrazu(a, u), u};
    }
    if (a <= ostatni_caly) {
        return {Postac::dokladna, false, 0, u};
    }
    if (a < dwa_do_32) {
        return {Postac::cwiartki, a >= poczatek_parzystych_cwiartek, 2, u};
    }
    return {Postac::rozszerzona, false, skala_wyrazu(a, u), u};
}

u64 nastepna_forma(u64 a, const Ulamek& u) {
    if (u.F == 0 && a <= ostatni_caly) {
        return ostatni_caly + 1;
    }
    if (u.F == 0 && a < poczatek_parzystych_cwiartek) {
        return poczatek_parzystych_cwiartek;
    }
    if (u.F == 0 && a < dwa_do_32) {
        return dwa_do_32;
    }
    // The terms grow with a, so the next scale starts where they pass 2^(64 + f).
    const int f = skala_wyrazu(a, u);
    const u64 ostatni = u.F == 0 ? ~u64{0} : (~u64{0} >> u.F);
    if (skala_wyrazu(ostatni, u) == f) {
        return 0;
    }
    return pierwszy(a + 1, ostatni, [&](u64 b) { return skala_wyrazu(b, u) > f; });
}

Stale stale_formy(int k, const Forma& fm) {
    Stale brak;
    brak.j = -1;
    switch (fm.postac) {
    case Postac::dokladna:
        // t + h + q below 2^64 (see ostatni_caly).
        return k >= 0 && k <= k_calych ? stale(k, 0, 0) : brak;
    case Postac::cwiartki:
        // h + q even and h - q - 1 odd, for the lanes of Pas; v + h + q below 2^64
        // (v < 0.75 * 2^64).
        return k - 2 >= 13 && k - 2 <= 61 ? stale(k, 2, 0, true) : brak;
    case Postac::rozszerzona:
        // v < 2^63 and h + q < 2^j: their sum stays below 2^64.
        return k - fm.f >= K_q && k - fm.f <= 63 ? stale(k, fm.f, 63) : brak;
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
        p.gorny = v + c.w_gore;
        p.dolny = v + c.w_dol;
        p.roznica = wzrost;
        return p;
    }
    p.roznica = wzrost / 4;
    if ((a & 1) == 0) {
        const u64 v = cwiartka(a, 0);
        p.gorny = v + c.w_gore;
        p.dolny = v + c.w_dol;
    } else if (!fm.parzyste) {
        const u64 v = cwiartka(a, -1);
        p.gorny = v + c.w_gore;
        p.dolny = v + c.w_dol + 1;  // r != 0
    } else {
        // v = Z & ~1 with r = 0; the mask drops out of the gains (see above).
        const u64 z = cwiartka(a, 3);
        p.gorny = z + c.w_gore;
        p.dolny = z + c.w_dol - 1;
    }
    return p;
}

u64 druga_roznica(u64 S, const Forma& fm) {
    return fm.postac == Postac::dokladna ? 6 * S * S : 6 * S * S / 4;
}

template <class N>
bool wyraz_w_jednostkach(u64 a, const Ulamek& u, N& t) {
    const Rozszerzona x = wyraz(argument(a, u));
    const u64 M = x.znaczaca;            // t = M * 2^skala
    const int s = skala(x) + 2 * u.F;  // t * 2^2F = M * 2^s
    if (s >= 0) {
        if (s + 64 > N::bitow) {
            return false;
        }
        t = N(M) << s;
        return true;
    }
    // A whole number of units: M's low -s bits are clear. Should they not be,
    // the plateaus take the plain step.
    if (s <= -64 || (M & ((u64{1} << -s) - 1)) != 0) {
        return false;
    }
    t = N(M >> -s);
    return true;
}

template bool wyraz_w_jednostkach<U128>(u64, const Ulamek&, U128&);
template bool wyraz_w_jednostkach<U192>(u64, const Ulamek&, U192&);
