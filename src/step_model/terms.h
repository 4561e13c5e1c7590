#pragma once

#include <optional>

#include "ground/fraction.h"
#include "ground/wide_integers.h"
#include "step_model/binade.h"

// The terms (a * a) * 3 - (a + a) as integers, exactly as the extended steps
// round them (extended/steps.h), in the two forms that the kernels take: a
// term t = 2^f * v, or 2^f * (v + 2^63) with the offset (docs/design.md,
// section 1).
//
//   exact     whole arguments up to 2.4e9: t = 3a^2 - 2a, every operation
//             exact (3a^2 < 2^64 up to 2479700524), held whole (f = 0, no
//             offset), with room left below 2^64 for a step's constants;
//   extended  every other argument (whole ones from 2.4e9 on, and every one
//             with a fraction): the extended term at the scale 2^f of its
//             last significant bit, less 2^63 (v = t / 2^f - 2^63, held with
//             the offset 2^63). The kernels follow the exact polynomial there
//             (blocks/polynomial_run.h), and only the pieces it cannot
//             settle take these terms, from the extended steps themselves
//             (extended/steps.h's fill_terms).
//
// Arguments that are not whole share one fraction, a + ph * 2^-F: the count's
// own (x - 1, x - 2, ... are exact in extended). Their terms may lie at a
// scale below 1.

// The last argument whose term is exact: the last a with 3a^2 below 2^64.
inline constexpr u64 last_exact_argument = 2'479'700'524;
static_assert(last_exact_argument * last_exact_argument <= ~u64{0} / 3 &&
              (last_exact_argument + 1) * (last_exact_argument + 1) > ~u64{0} / 3);
// The last argument whose term is held whole: below it a term and the
// constants of a step in a binade up to k = 56 (less than 2^56) together stay
// below 2^64. A round number, a little below the last such a (2.47e9).
inline constexpr u64 last_whole_argument = 2'400'000'000;
inline constexpr int k_whole_limit = 56;
static_assert(last_whole_argument <= last_exact_argument &&
              3 * last_whole_argument * last_whole_argument - 2 * last_whole_argument <
                  ~u64{0} - (u64{1} << k_whole_limit));

enum class Shape {
    exact,     // a whole a <= last_whole_argument: v = t
    extended,  // any other: v = t / 2^f - 2^63
};

// How the terms of a block are held. It holds for a whole block: blocks are
// cut where it changes.
struct Form {
    Shape shape = Shape::exact;
    int f = 0;   // the terms' scale: 0 for exact terms
    Fraction u;  // the arguments' fraction
};

// The form of the term at a (1 <= a < 2^64), or at a + u.
Form form_at(u64 a, const Fraction& u);

// The first argument after a whose form differs from that of a; 0 if none
// up to the blocks' limit (a * 2^F + ph below 2^62, blocks/blocks.h) does,
// and a must lie within it. Found by halving, as the terms' scale never falls
// there: from one argument to the next T grows by about 6x, more than the
// roundings of the two terms (2.25 last places each, a last place at most
// 2^-63 of T) can take back: by far for small x, and near the limit, where
// x nears 2^62, by a narrow margin only. The polynomial runs and the
// blocks, which take a form for a whole block, rest on it.
u64 next_form(u64 a, const Fraction& u);

// The constants of a step in the binade k for terms of the form form, or none
// where the kernels cannot take them (then the plain steps do).
std::optional<StepConstants> form_constants(int k, const Form& form);

// The exact term 3a^2 - 2a of a whole a <= last_whole_argument.
constexpr u64 exact_term(u64 a) {
    return 3 * a * a - 2 * a;
}

// The extended term at a + u in units 2^-2F, in N bits (U128, U192): a
// whole number (step_model/polynomial.h). False where N cannot hold it.
template <class N>
bool term_in_units(u64 a, const Fraction& u, N& t);

extern template bool term_in_units<U128>(u64, const Fraction&, U128&);
extern template bool term_in_units<U192>(u64, const Fraction&, U192&);
