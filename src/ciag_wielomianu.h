#pragma once

#include <cstdint>

#include "binada.h"
#include "jadra/ciag.h"
#include "dlugie.h"
#include "wielomian.h"
#include "wyrazy.h"

// Terms of the form z_x87 (whole arguments from 2^32 on, and every fractional
// one) followed by a kernel's lanes from the exact polynomial T (wielomian.h),
// not from the x87 unit; the x87 unit only redoes the rare pieces that the
// polynomial cannot settle.
//
// Why that is exact. The x87 unit's term t lies within eps of T (wielomian.h).
// A step's gain rounded up and down (binada.h), as functions of a real term t
// in the binade of last place 2^k (h = 2^(k-1), q = 2^(k-12)):
//   gain up(t)   = floor((t + h + q) / 2^k)
//   gain down(t) = the largest whole g with g * 2^k < t + h - q
// Both grow with t, and gain down <= gain up (a tie: they differ by 1). So
//   G+ = floor((T + h + q + eps) / 2^k) >= gain up(t)
//   G- = floor((T + h - q - eps) / 2^k) <= gain down(t)
// (the second because t > T - eps strictly). Where G+ = G-, gain up(t) =
// gain down(t) = G+: the step holds no tie and its gain is G+, whatever the
// x87 unit's roundings did. G+ >= G- always, so if the sums of G+ and of G-
// over a piece agree, they agree term by term: a kernel compares the sums of
// a piece, as it does for the exact forms, and a piece where they differ (a
// tie, or a term within eps of a threshold: about 2^-11 of the terms) takes
// the x87 unit's terms.
//
// In integers. Every T is a whole number of units 2^-2F, where 2^k is 2^K
// units (K = k + 2F); so are the thresholds h + q + eps and h - q - eps, with
// q rounded up to a unit (it only widens them). Over a run from b0 the lanes
// need only T's growth from b0, far narrower than T: the high part of
// T(b0) + threshold goes to premia once, and a lane holds its low part (below
// 2^K) plus that growth. Where it is too wide for 64 bits, the lanes drop its
// low sh bits (J = K - sh is their shift): each of the lane's start, first
// and second difference is then floored, and after i steps the lane is below
// the true value by less than E = 1 + i + i(i - 1)/2 units, which the upper
// lane adds to its start. The run is kept short enough that E stays a tiny
// share of 2^J.

class CiagWielomianu : public Ciag {
public:
    // The terms at a .. a + ile - 1 (plus the fraction fm.u) of the form fm,
    // for the binade k; the run takes as many of them (n) as its lanes can
    // carry, at most ile.
    CiagWielomianu(u64 a, u64 ile, int k, const Forma& fm);

    // Whether the run is there: n > 0 terms. Where the polynomial does not
    // pay or fit, the x87 unit's terms serve instead.
    bool gotowy() const { return n > 0; }
    Pas pas(u64 i, u64 S) const override;
    u64 druga_roznica(u64 S) const override;
    // From the x87 unit's terms.
    void po_kolei(Mapa& w, u64 od, u64 ile) const override;

private:
    U128 przyrost(u64 d) const { return przyrost_dokladny(B0_, fm_.u.F, d); }
    // Takes the first ile terms where the lanes can carry them; true where
    // that settles it (a run of n terms, or none at all).
    bool przygotuj(u64 ile);

    u64 a_;
    Forma fm_;
    Stale x87_;      // the constants of the x87 unit's terms
    u64 B0_ = 0;     // b0 * 2^F
    int K_ = 0;      // k + 2F
    int sh_ = 0;     // low bits the lanes drop
    U128 rho_dolny_;  // the lanes' low parts, below and above
    U128 rho_gorny_;
};

// The least terms a run from a covers where the lanes can carry it at all:
// shorter ones are left to other means.
inline constexpr u64 najkrotszy_ciag = 256;
