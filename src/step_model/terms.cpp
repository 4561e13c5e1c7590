#include "step_model/terms.h"

#include "extended/steps.h"
#include "ground/search.h"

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
// constant h + q is even and h - q - 1 odd (step_model/binade.h), so
// (Z & ~1) + (h + q) = (Z + h + q) & ~1 and
// (Z & ~1) + (h - q - 1) = (Z + h - q - 2) | 1, and the gains shift right by j >= 1,
// which drops bit 0 anyway. Only the lanes' offsets tell the three apart.

namespace {

// (T + c) / 4 for a < 2^32, exact where 4 divides T + c, without 66-bit sums.
constexpr u64 quarters_of(u64 a, int c) {
    const u64 x = a * a;
    const auto correction = static_cast<long long>(3 * (x & 3)) + c - 2 * static_cast<long long>(a);
    return 3 * (x >> 2) + static_cast<u64>(correction / 4);
}

// The first argument from which odd arguments round their terms to an even
// number of quarters: where t >= 2^65, that is Z = (T + 3) / 4 > 2^63 (then
// (T + 1) / 4, the number of quarters before rounding, lies between
// 2^63 - 1/2 and above).
constexpr u64 first_even_quarters =
    first_true(last_whole_argument + 1, two_to_32 - 1, [](u64 a) { return quarters_of(a | 1, 3) > (u64{1} << 63); });

u64 exact_term(u64 a) {
    return 3 * a * a - 2 * a;  // exact: below 2^64 up to last_exact_argument
}

// The scale of the extended term at a + u (a >= 2^32, or any fractional
// argument): its exponent less 63.
int term_scale(u64 a, const Fraction& u) {
    return scale(term(argument(a, u)));
}

}  // namespace

Form form_at(u64 a, const Fraction& u) {
    if (u.F > 0) {
        return {Shape::extended, false, term_scale(a, u), u};
    }
    if (a <= last_whole_argument) {
        return {Shape::exact, false, 0, u};
    }
    if (a < two_to_32) {
        return {Shape::quarters, a >= first_even_quarters, 2, u};
    }
    return {Shape::extended, false, term_scale(a, u), u};
}

u64 next_form(u64 a, const Fraction& u) {
    if (u.F == 0 && a <= last_whole_argument) {
        return last_whole_argument + 1;
    }
    if (u.F == 0 && a < first_even_quarters) {
        return first_even_quarters;
    }
    if (u.F == 0 && a < two_to_32) {
        return two_to_32;
    }
    // The terms grow with a, so the next scale starts where they pass 2^(64 + f).
    const int f = term_scale(a, u);
    const u64 last = u.F == 0 ? ~u64{0} : (~u64{0} >> u.F);
    if (term_scale(last, u) == f) {
        return 0;
    }
    return first_true(a + 1, last, [&](u64 b) { return term_scale(b, u) > f; });
}

StepConstants form_constants(int k, const Form& form) {
    StepConstants none;
    none.j = -1;
    switch (form.shape) {
        case Shape::exact:
            // t + h + q below 2^64 (see last_whole_argument).
            return k >= 0 && k <= k_whole_limit ? step_constants(k, 0, 0) : none;
        case Shape::quarters:
            // h + q even and h - q - 1 odd, for the lanes of Lane; v + h + q below 2^64
            // (v < 0.75 * 2^64).
            return k - 2 >= 13 && k - 2 <= 61 ? step_constants(k, 2, 0, true) : none;
        case Shape::extended:
            // v < 2^63 and h + q < 2^j: their sum stays below 2^64.
            return k - form.f >= K_q && k - form.f <= 63 ? step_constants(k, form.f, 63) : none;
    }
    return none;
}

TermValue term_value(u64 a, const Form& form) {
    if (form.shape == Shape::exact) {
        return {exact_term(a), false};
    }
    if ((a & 1) == 0) {
        return {quarters_of(a, 0), false};
    }
    if (!form.even_quarters) {
        return {quarters_of(a, -1), true};
    }
    return {quarters_of(a, 3) & ~u64{1}, false};
}

Lane lane(u64 a, u64 S, const Form& form, const StepConstants& c) {
    Lane p;
    // The growth from a to a + S of 3a^2 - 2a.
    const u64 growth = 6 * S * a + 3 * S * S - 2 * S;
    if (form.shape == Shape::exact) {
        const u64 v = exact_term(a);
        p.upper = v + c.round_up;
        p.lower = v + c.round_down;
        p.difference = growth;
        return p;
    }
    p.difference = growth / 4;
    if ((a & 1) == 0) {
        const u64 v = quarters_of(a, 0);
        p.upper = v + c.round_up;
        p.lower = v + c.round_down;
    } else if (!form.even_quarters) {
        const u64 v = quarters_of(a, -1);
        p.upper = v + c.round_up;
        p.lower = v + c.round_down + 1;  // r != 0
    } else {
        // v = Z & ~1 with r = 0; the mask drops out of the gains (see above).
        const u64 z = quarters_of(a, 3);
        p.upper = z + c.round_up;
        p.lower = z + c.round_down - 1;
    }
    return p;
}

u64 second_difference(u64 S, const Form& form) {
    return form.shape == Shape::exact ? 6 * S * S : 6 * S * S / 4;
}

template <class N>
bool term_in_units(u64 a, const Fraction& u, N& t) {
    const Extended x = term(argument(a, u));
    const u64 M = x.significand;       // t = M * 2^scale
    const int s = scale(x) + 2 * u.F;  // t * 2^2F = M * 2^s
    if (s >= 0) {
        if (s + 64 > N::bits) {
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

template bool term_in_units<U128>(u64, const Fraction&, U128&);
template bool term_in_units<U192>(u64, const Fraction&, U192&);
