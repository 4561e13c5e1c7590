#pragma once

#include "binada.h"
#include "dlugie.h"
#include "ulamek.h"

// The terms (a * a) * 3 - (a + a) of whole arguments as integers, exactly as the
// extended steps round them (krok.h), in the forms that the kernels take (see
// binada.h: a term t = 2^f * (v + 2^b) + r).
//
// Up to a = 2479700524, 3a^2 < 2^64: every operation is exact. Up to 2.4e9
// t = 3a^2 - 2a is held whole (f = 0), with room left below 2^64 for the
// constants of the rounding. Beyond, up to 2^32, it is held in quarters
// (f = 2): from 2479700525 on (a * a) * 3 and the subtraction round to 64
// significant bits, and in quarters those roundings show. From 2^32 on a * a
// rounds too; those terms come from the extended steps themselves (krok.h's
// wypelnij), held at the scale of their last significant bit (f = their
// exponent - 63) less 2^63, or the kernels follow the exact polynomial
// instead (ciag_wielomianu.h).
//
// Arguments that are not whole share one fraction, a + ph * 2^-F: the count's
// own (x - 1, x - 2, ... are exact in extended). Their terms are always of the
// last kind, at their own scale, which may be below 1.

// The last argument whose term is exact: the last a with 3a^2 below 2^64.
inline constexpr u64 ostatni_dokladny = 2'479'700'524;
static_assert(ostatni_dokladny * ostatni_dokladny <= ~u64{0} / 3 &&
              (ostatni_dokladny + 1) * (ostatni_dokladny + 1) > ~u64{0} / 3);
// The last argument whose term is held whole: below it a term and the
// constants of a step in a binade up to k = 56 (less than 2^56) together stay
// below 2^64. A round number, a little below the last such a (2.47e9).
inline constexpr u64 ostatni_caly = 2'400'000'000;
inline constexpr int k_calych = 56;
static_assert(ostatni_caly <= ostatni_dokladny &&
              3 * ostatni_caly * ostatni_caly - 2 * ostatni_caly < ~u64{0} - (u64{1} << k_calych));
// The first argument whose square rounds in extended.
inline constexpr u64 dwa_do_32 = u64{1} << 32;

enum class Postac {
    dokladna,  // a <= ostatni_caly: v = t
    cwiartki,  // up to 2^32: v = t >> 2 (less one bit for odd a, see wyrazy.cpp)
    rozszerzona,  // from 2^32, and every fractional argument: v = (t >> f) - 2^63
};

// How the terms of a block are held. It holds for a whole block: blocks are
// cut where it changes.
struct Forma {
    Postac postac = Postac::dokladna;
    bool parzyste = false;  // quarters: odd arguments round their difference to an even number of quarters
    int f = 0;
    Ulamek u;  // the arguments' fraction
};

// The form of the term at a (1 <= a < 2^64), or at a + u.
Forma forma(u64 a, const Ulamek& u = {});

// The first argument after a whose form differs from that of a; 0 if none
// below 2^64 does. Found by halving, as the terms' scale never falls while
// a * 2^F + ph stays below 2^62 (the blocks' limit, bloki.h): from one
// argument to the next T grows by about 6x, far more than the roundings'
// 2.25 last places (about 2^-61 of T each) can take back. The polynomial
// runs and the blocks, which take a form for a whole block, rest on that.
u64 nastepna_forma(u64 a, const Ulamek& u = {});

// The constants of a step in the binade k for terms of the form fm, or j = -1
// where the kernels cannot take them (then the plain steps do).
Stale stale_formy(int k, const Forma& fm);

// v and r != 0 of the term at a, for the forms dokladna and cwiartki.
struct Wartosc {
    u64 v = 0;
    bool ogon = false;  // r != 0: the term has bits below its scale
};
Wartosc wartosc(u64 a, const Forma& fm);

// One lane of a kernel: the terms a, a + S, a + 2S, ... (S even) of a block of
// the form dokladna or cwiartki, as sums that grow by a second-order
// recurrence: gorny >> j and dolny >> j are the step's gains rounded up and
// down (binada.h), roznica is the sums' next growth, and each growth adds
// druga_roznica(S) to roznica.
struct Pas {
    u64 gorny = 0;
    u64 dolny = 0;
    u64 roznica = 0;
};
Pas pas(u64 a, u64 S, const Forma& fm, const Stale& c);
u64 druga_roznica(u64 S, const Forma& fm);

// The extended term at a + u in units 2^-2F, in N bits (U128, U192): a
// whole number (wielomian.h). False where N cannot hold it.
template <class N>
bool wyraz_w_jednostkach(u64 a, const Ulamek& u, N& t);

extern template bool wyraz_w_jednostkach<U128>(u64, const Ulamek&, U128&);
extern template bool wyraz_w_jednostkach<U192>(u64, const Ulamek&, U192&);
