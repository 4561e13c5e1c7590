#include "step_model/terms.h"

#include "extended/steps.h"
#include "ground/search.h"
#include "step_model/polynomial.h"
#include "step_model/widths.h"

namespace {

// The scale of the extended term at a + u: its exponent less 63.
int term_scale(u64 a, const Fraction& u) {
    return scale(term(argument(a, u)));
}

}  // namespace

Form form_at(u64 a, const Fraction& u) {
    if (u.F == 0 && a <= last_whole_argument) {
        return {Shape::exact, 0, u};
    }
    return {Shape::extended, term_scale(a, u), u};
}

u64 next_form(u64 a, const Fraction& u) {
    // The search below rests on the terms' scale never falling, argued only
    // below the blocks' limit.
    const u64 last = last_argument_in_128(u);
    SUMA_REQUIRE(a >= 1 && a <= last);
    if (u.F == 0 && a <= last_whole_argument) {
        return last_whole_argument + 1;
    }
    // The terms grow with a, so the next scale starts where they pass 2^(64 + f).
    const int f = term_scale(a, u);
    if (term_scale(last, u) == f) {
        return 0;
    }
    return first_true(a + 1, last, [&](u64 at) { return term_scale(at, u) > f; });
}

std::optional<StepConstants> form_constants(int k, const Form& form) {
    switch (form.shape) {
        case Shape::exact:
            // t + h + q below 2^64 (see last_whole_argument).
            if (k >= 0 && k <= k_whole_limit) {
                return step_constants(k, 0, false);
            }
            break;
        case Shape::extended:
            // v < 2^63 and h + q < 2^j: their sum stays below 2^64.
            if (k - form.f >= K_q && k - form.f <= 63) {
                return step_constants(k, form.f, true);
            }
            break;
    }
    return std::nullopt;
}

template <class N>
bool term_in_units(u64 a, const Fraction& u, N& t) {
    const Extended rounded = term(argument(a, u));
    const u64 M = rounded.significand;           // t = M * 2^scale
    const int place = scale(rounded) + 2 * u.F;  // t * 2^2F = M * 2^place
    if (place >= 0) {
        if (place + 64 > N::bits) {
            return false;
        }
        t = N(M) << place;
        return true;
    }
    // A whole number of units: M's low -place bits are clear. Should they not
    // be, the plateaus take the plain step.
    if (place <= -64 || (M & ((u64{1} << -place) - 1)) != 0) {
        return false;
    }
    t = N(M >> -place);
    return true;
}

template bool term_in_units<U128>(u64, const Fraction&, U128&);
template bool term_in_units<U192>(u64, const Fraction&, U192&);
