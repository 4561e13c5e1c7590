#pragma once

#include <cstdint>

#include "binada.h"
#include "ciag.h"
#include "dlugie.h"
#include "wyrazy.h"

// Terms of the form z_x87 (whole arguments from 2^32 on, and every fractional
// one) followed by a kernel's lanes from the exact polynomial T = 3b^2 - 2b,
// not from the x87 unit; the x87 unit only redoes the rare pieces that the
// polynomial cannot settle.
//
// Why that is exact. Let b be an argument (b >= 2) and t its term as the x87
// unit rounds it, f its scale (t is a multiple of 2^f, 2^63 <= t / 2^f < 2^64).
//
//   1. x = b * b rounds to 64 bits: off by at most half its last place. As
//      3x >= 2x + 2b (b >= 2), x is at most t / 2: the error is at most 2^f / 4,
//      and three times that after the factor 3.
//   2. y = x * 3 rounds: y is below 2t, the error at most 2^f.
//   3. y - 2b rounds: at most 2^f / 2.
//   So |t - T| <= (3/4 + 1 + 1/2) * 2^f = 2.25 * 2^f < eps = 3 * 2^f.
//
// A step's gain rounded up and down (binada.h), as functions of a real term
// t against the partial sum m * 2^k, with h = 2^(k-1), q = 2^(k-12):
//   gain up(t)   = floor((t + 2^k - h + q) / 2^k)
//   gain down(t) = the largest whole g with g * 2^k < t + 2^k - h - q
// Both grow with t, and gain down <= gain up (a tie: they differ by 1). So
//   G+ = floor((T + 2^k - h + q + eps) / 2^k) >= gain up(t)
//   G- = floor((T + 2^k - h - q - eps) / 2^k) <= gain down(t)
// (the second because t > T - eps strictly). Where G+ = G-, gain up(t) =
// gain down(t) = G+: the step holds no tie and its gain is G+, whatever the
// x87 unit's roundings did. G+ >= G- always, so if the sums of G+ and of G-
// over a piece agree, they agree term by term: a kernel compares the sums of
// a piece, as it does for the exact forms, and a piece where they differ (a
// tie, or a term within eps of a threshold: about 2^-11 of the terms) takes
// the x87 unit's terms.
//
// In integers. With the fraction ph * 2^-F of the arguments (F = 0 for whole
// ones) every T is a whole number of units 2^-2F; so are the two constants,
// rounded outwards (up for G+, down for G-). Over a run from b0 the lanes
// need only T(b0 + d) - T(b0) = 6 b0 d + 3d^2 - 2d, far narrower than T: the
// high part of T(b0) + constant goes to premia once, and a lane holds its
// low part (below 2^k) plus that difference. Where it is too wide for 64
// bits, the lanes drop its low sh bits (J = K - sh is their shift, K = k + 2F):
// each of the lane's start, first and second difference is then floored,
// and after i steps the lane is below the true value by less than
// E = 1 + i + i(i - 1)/2 units, which the upper lane adds to its start. The
// run is kept short enough that E stays a tiny share of 2^J.

class CiagWielomianu : public Ciag {
public:
    enum class Stan {
        gotowy,    // the first n terms of the run, n > 0
        nie_tu,    // the polynomial does not pay or fit here: other means
        za_duzy,   // a gain reaches 2^53: the sum leaves the binade
    };

    // The terms at a .. a + ile - 1 (plus the fraction fm.u) of the form fm,
    // for the binade k; the run takes as many of them (n) as its lanes can
    // carry, at most ile.
    CiagWielomianu(u64 a, u64 ile, int k, const Forma& fm);

    Stan stan() const { return stan_; }
    Pas pas(u64 i, u64 S) const override;
    u64 druga_roznica(u64 S) const override;
    // From the x87 unit's terms.
    void kroki(Mapa& w, u64 od, u64 ile) const override;

private:
    U128 roznica(u64 d) const;  // T(b0 + d) - T(b0) in units 2^-2F
    bool przygotuj(u64 ile);

    u64 a_;
    Forma fm_;
    Stale x87_;      // the constants of the x87 unit's terms
    u64 B0_ = 0;     // b0 * 2^F
    int K_ = 0;      // k + 2F
    int sh_ = 0;     // low bits the lanes drop
    U128 rho_dol_;   // the lanes' low parts, below and above
    U128 rho_gora_;
    Stan stan_ = Stan::nie_tu;
};

// The least terms a run from a covers where the lanes can carry it at all:
// shorter ones are left to other means.
inline constexpr u64 najkrotszy_ciag = 256;
