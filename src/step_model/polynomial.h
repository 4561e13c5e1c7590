#pragma once

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/wide_integers.h"
#include "step_model/widths.h"

// The polynomial of the series, T(x) = 3x^2 - 2x: exact at the arguments of
// one series, and the bound on how far the x87 unit's rounded terms stray
// from it (its estimates in doubles: step_model/estimates.h). Every unit that
// follows T takes it from here; only the blocks' exact form computes its
// whole terms 3a^2 - 2a in 64 bits itself (step_model/terms.h, blocks/run.h).
//
// In units 2^-2F an argument a + ph * 2^-F is B = a * 2^F + ph, and its term
// the whole number T = B (3B - 2^(F+1)): 128 bits hold it for B below 2^62,
// 192 bits for every B below 2^64 (step_model/widths.h). The x87 unit's term
// t of an argument x >= 2, whose last place is 2^f, is a whole number of
// units too, and lies within 2.25 * 2^f of T: so within eps = 3 * 2^f, the
// margin that every way following T instead of the x87 unit's terms leaves
// around each threshold, taking the x87 unit's own term within it. The
// proof, rounding by rounding: docs/design.md, section 3.

// The last places of the x87 unit's term that bound how far it lies from T:
// 3 * 2^place units for a term whose last place is 2^place units, rounded up
// to a whole unit (so at least 1, where that last place is below a unit).
template <class N>
constexpr N eps(int place) {
    return place >= 0 ? 3 * pow2<N>(place) : N(place == -1 ? 2 : 1);
}

// eps for every term below a value of `bits` bits (in units): such a term,
// rounded up at most to the next power of two, has its last place at most
// 2^(bits - 63).
template <class N>
constexpr N eps_below(int bits) {
    return eps<N>(bits - 63);
}

// T's growth from B to the next argument, B + 2^F, in units 2^-2F:
// dT = (6B + 2^F) 2^F.
template <class N>
N growth_per_term(u64 B, int F) {
    return (N(multiply(B, 6)) + (N(1) << F)) << F;
}

// T's growth over d terms from an argument where it grows by dT to the next:
// d dT + 3d(d - 1) 2^2F, exactly (T is a quadratic, its second difference
// 6 * 2^2F), in N bits, which must hold it.
template <class N>
N growth_over(const N& dT, u64 d, int F) {
    return dT * d + (N(multiply(d, d - 1)) * 3 << (2 * F));
}

// T(B0 + d 2^F) - T(B0) in units 2^-2F, for B0 + d 2^F below 2^62, where 128
// bits hold T, and so its growth.
inline U128 exact_growth(u64 B0, int F, u64 d) {
    return growth_over(growth_per_term<U128>(B0, F), d, F);
}

// The polynomial at the arguments a + ph * 2^-F of one series. Its exact
// values take arguments whose B = a * 2^F + ph is below 2^64, as every
// argument of a series is (ground/fraction.h).
class Polynomial {
public:
    explicit Polynomial(const Fraction& u);

    // a * 2^F + ph, for arguments whose B is below 2^64.
    u64 B(u64 a) const {
        SUMA_CHECK(a <= (~u64{0} - u_.ph) >> u_.F);
        return (a << u_.F) + u_.ph;
    }

    // T at a in units 2^-2F, in N bits: U128 for B below 2^62 (T below
    // 3 * 2^124), U192 for any.
    template <class N>
    N T(u64 a) const {
        // The second factor is positive (the argument is at least 1) and
        // below 3 * 2^64; for B below 2^62 it fits 64 bits.
        const u64 B_a = B(a);
        SUMA_REQUIRE(N::bits >= 192 || B_a < (u64{1} << B_bits_128));
        const U128 factor = multiply(B_a, 3) - (U128(2) << u_.F);
        const N low_part = N(multiply(B_a, factor.low()));
        return factor.high() == 0 ? low_part : low_part + (N(multiply(B_a, factor.high())) << 64);
    }

    // The argument a, roughly.
    double x(u64 a) const { return static_cast<double>(a) + phi_; }

    // The arguments' fraction.
    const Fraction& fraction() const { return u_; }

private:
    Fraction u_;
    double phi_;  // ph * 2^-F, roughly
};
