#pragma once

#include "ground/fraction.h"
#include "ground/wide_integers.h"
#include "step_model/binade.h"

// The terms (a * a) * 3 - (a + a) of whole arguments as integers, exactly as the
// extended steps round them (extended/steps.h), in the forms that the kernels take (see
// step_model/binade.h: a term t = 2^f * (v + 2^b) + r).
//
// Up to a = 2479700524, 3a^2 < 2^64: every operation is exact. Up to 2.4e9
// t = 3a^2 - 2a is held whole (f = 0), with room left below 2^64 for the
// constants of the rounding. Beyond, up to 2^32, it is held in quarters
// (f = 2): from 2479700525 on (a * a) * 3 and the subtraction round to 64
// significant bits, and in quarters those roundings show. From 2^32 on a * a
// rounds too; those terms come from the extended steps themselves (extended/steps.h's
// fill_terms), held at the scale of their last significant bit (f = their
// exponent - 63) less 2^63, or the kernels follow the exact polynomial
// instead (blocks/polynomial_run.h).
//
// Arguments that are not whole share one fraction, a + ph * 2^-F: the count's
// own (x - 1, x - 2, ... are exact in extended). Their terms are always of the
// last kind, at their own scale, which may be below 1.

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
// The first argument whose square rounds in extended.
inline constexpr u64 two_to_32 = u64{1} << 32;

enum class Shape {
    exact,     // a <= last_whole_argument: v = t
    quarters,  // up to 2^32: v = t >> 2 (less one bit for odd a, see step_model/terms.cpp)
    extended,  // from 2^32, and every fractional argument: v = (t >> f) - 2^63
};

// How the terms of a block are held. It holds for a whole block: blocks are
// cut where it changes.
struct Form {
    Shape shape = Shape::exact;
    bool even_quarters = false;  // quarters: odd arguments round their difference to an even number of quarters
    int f = 0;
    Fraction u;  // the arguments' fraction
};

// The form of the term at a (1 <= a < 2^64), or at a + u.
Form form_at(u64 a, const Fraction& u = {});

// The first argument after a whose form differs from that of a; 0 if none
// below 2^64 does. Found by halving, as the terms' scale never falls while
// a * 2^F + ph stays below 2^62 (the blocks' limit, blocks/blocks.h): from one
// argument to the next T grows by about 6x, far more than the roundings'
// 2.25 last places (about 2^-61 of T each) can take back. The polynomial
// runs and the blocks, which take a form for a whole block, rest on that.
u64 next_form(u64 a, const Fraction& u = {});

// The constants of a step in the binade k for terms of the form form, or j = -1
// where the kernels cannot take them (then the plain steps do).
StepConstants form_constants(int k, const Form& form);

// v and r != 0 of the term at a, for the forms exact and quarters.
struct TermValue {
    u64 v = 0;
    bool tail = false;  // r != 0: the term has bits below its scale
};
TermValue term_value(u64 a, const Form& form);

// One lane of a kernel: the terms a, a + S, a + 2S, ... (S even) of a block of
// the form exact or quarters, as sums that grow by a second-order
// recurrence: upper >> j and lower >> j are the step's gains rounded up and
// down (step_model/binade.h), difference is the sums' next growth, and each growth adds
// second_difference(S) to difference.
struct Lane {
    u64 upper = 0;
    u64 lower = 0;
    u64 difference = 0;
};
Lane lane(u64 a, u64 S, const Form& form, const StepConstants& c);
u64 second_difference(u64 S, const Form& form);

// The extended term at a + u in units 2^-2F, in N bits (U128, U192): a
// whole number (step_model/polynomial.h). False where N cannot hold it.
template <class N>
bool term_in_units(u64 a, const Fraction& u, N& t);

extern template bool term_in_units<U128>(u64, const Fraction&, U128&);
extern template bool term_in_units<U192>(u64, const Fraction&, U192&);
