#pragma once

#include <cstdint>

#include "dlugie.h"

// The partial sum of the series as m * 2^k, and what one step of the series
// does to m while the sum stays in its binade: the thresholds of a step,
// stated once here; the blocks, the polynomial runs and the plateaus only
// hold the terms in their own units.
//
// A partial sum s is m * 2^k with 2^52 <= m < 2^53, so s lies in the binade
// [2^e, 2^(e+1)) with e = k + 52; k may be negative. With whole terms a whole
// sum below 2^53 is taken as it is (k = 0, m = s): there every step is exact.
// Adding a term t while the sum stays in that binade:
//
//   1. The extended sum s + t keeps 64 significant bits, 11 more than a double:
//      it is rounded to a multiple of 2^p, p = k - 11 (nothing to do if the
//      terms are multiples of 2^p already). s has only zeros below 2^k, so
//      this rounds the low k bits L of t alone, to nearest, ties to even.
//   2. Rounding to double keeps multiples of 2^k: m grows by t >> k, plus 1 if
//      the rounded L is above half of 2^k. Where it is exactly half, a tie, m
//      itself decides: the sum goes to the even neighbour.
//
// Both roundings together come down to two thresholds on L. With h = 2^(k-1)
// and q = 2^(k-12) (half the extended sum's last place; q = 0 where the terms
// are multiples of 2^p, so that step 1 rounds nothing), L rounds to exactly h
// when h - q <= L <= h + q (h is even at 2^p, so the ends of that range go to
// it), and above h when L > h + q. So, for a term t whole in the units at
// hand:
//   gain up   = floor((t + h + q) / 2^k)       a tie counted up
//   gain down = floor((t + h - q - 1) / 2^k)   a tie counted down
// The step ties where they differ, by 1: where (t + h + q) mod 2^k <= 2q. A
// step without a tie is m += the gain; a step with one is m += gain up, then
// bit 0 of m cleared. Its gain changes only where t passes a level, the
// (g + 1/2) * 2^k - q and + q.
//
// Nothing here needs whole numbers of 1: terms that are multiples of 2^f with
// f < 0 (fractional arguments) and sums with k < 0 are the same in units of
// 2^f, where 2^k is 2^K units, K = k - f (the blocks' j, the polynomial's and
// the plateaus' K).
//
// Terms that are multiples of a power of two need not be held whole. Write
// t = 2^f * (v + B) + r with 0 <= r < 2^f, and j = k - f. Where 2^(k-12) is a
// multiple of 2^f (j >= 12), or f = 0, h + q and h - q are multiples of 2^f,
// so
//   gain up   = (v + (h + q)) >> j + B / 2^j
//   gain down = (v + (h - q - 1) + [r != 0]) >> j + B / 2^j
// with h and q at the scale 2^f. A kernel thus needs v, r != 0 and these few
// constants, never t itself, which may be far wider than 64 bits.
//
// Which steps tie depends on the terms alone, so a block of steps acts on m as
// a map that depends on m only through its parity before the first tie:
//   no tie:  m -> m + P
//   a tie:   m -> ((m + P) & ~1) + R
// A map is only right while the sum stays in its binade; applying it checks
// that (the sum never falls, so the end decides).

inline constexpr u64 dwa_do_53 = u64{1} << 53;

// The thresholds of a step in the binade whose last place 2^k is 2^K units
// (K >= 1), where q is one unit or more, or 0.
template <class N>
struct Progi {
    explicit constexpr Progi(int K_)
        : K(K_), jednostka(potega<N>(K_)), h(potega<N>(K_ - 1)), q(K_ >= 12 ? potega<N>(K_ - 12) : N(0)) {}

    int K;
    N jednostka;  // 2^K, the sum's last place
    N h;          // half of it
    N q;          // half the extended sum's last place

    // floor((t + h + q) / 2^K) and (t + h + q) mod 2^K: the gain, a tie counted
    // up, and where t lies between two levels: the step ties where that is at
    // most 2q.
    N w_gore(N t) const { return (t + h + q) >> K; }
    N nad_poziomem(N t) const { return reszta(t + h + q, K); }
};

// A partial sum taken apart.
struct Binada {
    bool ok = false;  // s is a sum that the integer steps can carry
    int k = 0;
    u64 m = 0;
};

// s as m * 2^k; not ok for a sum that is negative, not finite, or (with whole
// terms) below 2^53 and not whole. Without whole terms 0 is not ok either.
Binada rozloz(double s, bool cale_wyrazy = true);

// m * 2^k as a double (exact for m < 2^53).
double zloz(u64 m, int k);

// The constants of one step for the kernels, at the scale 2^f of the terms
// (see the top of the file): j = k - f, and what v takes before the shift.
struct Stale {
    int j = 0;
    u64 w_gore = 0;  // h + q: a tie counts up
    u64 w_dol = 0;   // h - q - 1, and r != 0: a tie counts down
    u64 premia = 0;  // B / 2^j, added to every gain
};

// The constants for the binade k and terms held at the scale 2^f with the
// offset B = 2^b (b = 0: no offset), where j = k - f allows it.
Stale stale(int k, int f, int b);

// The map of a block of steps.
struct Mapa {
    bool gotowa = true;  // false: none, as the block leaves the binade or its terms do not fit
    bool remis = false;
    u64 P = 0;
    u64 R = 0;
};

// Appends one step with its gain (rounded up) and whether it ties.
inline void dodaj_krok(Mapa& w, u64 przyrost, bool remis) {
    if (!w.remis) {
        w.P += przyrost;
        w.remis = remis;
    } else {
        w.R = (w.R + przyrost) & ~static_cast<u64>(remis);
    }
}

// Appends steps known to hold no tie, with the sum of their gains.
inline void dodaj_bez_remisow(Mapa& w, u64 suma_przyrostow) {
    (w.remis ? w.R : w.P) += suma_przyrostow;
}

// A valid result is below 2^53, so a map past that is no use; noting it early
// also keeps the sums far from overflowing.
inline void sprawdz_zakres(Mapa& w) {
    if (w.P >= dwa_do_53 || w.R >= dwa_do_53) {
        w.gotowa = false;
    }
}

// One step from the term's v and r != 0 at the constants c.
inline void dodaj_wyraz(Mapa& w, u64 v, bool reszta, const Stale& c) {
    const u64 w_gore = ((v + c.w_gore) >> c.j) + c.premia;
    const u64 w_dol = ((v + c.w_dol + reszta) >> c.j) + c.premia;
    dodaj_krok(w, w_gore, w_gore != w_dol);
}

// Applies the map to s = m * 2^k. False if the sum would leave the binade
// (then s is left as it was).
bool zastosuj(const Mapa& w, double& s, const Binada& b);
