#pragma once

#include "binada.h"
#include "platforma.h"
#include "wyrazy.h"

// A run of consecutive terms as a kernel takes it (jadra.h), whatever their
// form: lanes that a vector kernel follows, and the exact steps for pieces
// that the lanes cannot settle.
//
// A lane takes the terms i, i + S, i + 2S, ... of the run (i < S, S even).
// It holds two sums: shifted right by j, plus premia, they bound the term's
// gain (binada.h) from above and from below. After each term both grow by
// their first difference, and that grows by druga_roznica(S). Where the two
// bounds agree for every term of a piece, that is the gain and the piece
// holds no tie; where they differ, the piece takes the exact steps.
//
// premia is the part of every gain that the run's terms share, added once
// per step instead of being carried in the lanes: 2^b / 2^j for terms held
// as v + 2^b (binada.h), the high part of T(b0) plus the lower threshold for a
// run of the polynomial (ciag_wielomianu.h).
//
// The kernels' contract. Every kernel relies on it, and mapuj (jadra.h)
// alone checks it, with w_kontrakcie below, before any kernel sees a run:
//   1. n >= 1 and 0 <= j <= 63: a shift of a 64-bit lane.
//   2. Every gain bounded from above, premia included, is below 2^53, so
//      that kawalkow_na_raz pieces of kawalek gains add up below 2^63. A run
//      says its largest upper lane value (najwiekszy_gorny): the terms of a
//      run do not fall (T grows with the argument, and so do the exact
//      forms), so it is the last term's, in the lane whose bound on its own
//      error is the widest.
//   3. Each lane's sums stay below 2^64 before the shift, over the whole run:
//      the promise of pas, as each kind of run makes it.
//   4. A vector kernel's lanes step by an even stride of 2 or more (the forms
//      in quarters follow odd and even arguments apart; a polynomial run's
//      bound on a lane's error counts steps of 2 at least):
//      jadro_wektorowe.inc checks its own at compile time.
// A buffer of terms (the form rozszerzona) is checked alike, on its largest
// term: extended terms may stand still, or fall by a last place, from about
// 2^63.8 on.
class Ciag {
public:
    u64 n = 0;       // terms in the run
    int j = 0;       // the lanes' shift
    u64 premia = 0;  // added to every gain

    virtual ~Ciag() = default;
    virtual Pas pas(u64 i, u64 S) const = 0;
    virtual u64 druga_roznica(u64 S) const = 0;
    // The largest upper lane value over the run, before the shift, for any
    // stride of 2 or more.
    virtual u64 najwiekszy_gorny() const = 0;
    // Adds the steps of the terms od .. od + ile - 1 of the run to w, one by one.
    virtual void po_kolei(Mapa& w, u64 od, u64 ile) const = 0;
};

// Points 1 and 2 of the contract for a run, and for the n >= 1 terms v at
// the constants c.
bool w_kontrakcie(const Ciag& z);
bool w_kontrakcie(const u64* v, u64 n, const Stale& c);

// The terms at a .. a + n - 1 of the forms dokladna and cwiartki (one form for
// all of them), at the constants c; their bounds are exact.
class CiagFormy : public Ciag {
public:
    CiagFormy(u64 a, u64 n, const Forma& fm, const Stale& c);
    Pas pas(u64 i, u64 S) const override;
    u64 druga_roznica(u64 S) const override;
    u64 najwiekszy_gorny() const override;
    void po_kolei(Mapa& w, u64 od, u64 ile) const override;

private:
    u64 a_;
    Forma fm_;
    Stale c_;
};

// The plain integer steps: the terms at a .. a + n - 1 of the forms dokladna
// and cwiartki, and the n terms given by v (the form rozszerzona: r = 0).
void ciag_skalarnie(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c);
void bufor_skalarnie(Mapa& w, const u64* v, u64 n, const Stale& c);

// Steps in one piece of a vector kernel.
inline constexpr u64 kawalek = 64;
// Pieces whose gains a vector kernel gathers lane by lane before it adds them
// to the map: gains are below 2^53 (the contract), so 16 pieces of 64 stay
// far from overflow.
inline constexpr int kawalkow_na_raz = 16;
static_assert((kawalek * kawalkow_na_raz) << 53 <= u64{1} << 63);
