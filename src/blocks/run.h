#pragma once

#include "ground/platform.h"
#include "step_model/binade.h"
#include "step_model/terms.h"

// A run of consecutive terms as a kernel takes it (kernels.h), whatever their
// form: lanes that a vector kernel follows, and the exact steps for pieces
// that the lanes cannot settle.
//
// A lane takes the terms i, i + S, i + 2S, ... of the run (i < S, S even).
// It holds two sums: shifted right by j, plus base_gain, they bound the term's
// gain (step_model/binade.h) from above and from below. After each term both grow by
// their first difference, and that grows by second_difference(S). Where the two
// bounds agree for every term of a piece, that is the gain and the piece
// holds no tie; where they differ, the piece takes the exact steps.
//
// base_gain is the part of every gain that the run's terms share, added once
// per step instead of being carried in the lanes: 2^b / 2^j for terms held
// as v + 2^b (step_model/binade.h), the high part of T(b0) plus the lower threshold for a
// run of the polynomial (blocks/polynomial_run.h).
//
// The kernels' contract. Every kernel relies on it, and map_with (kernels.h)
// alone checks it, with within_contract below, before any kernel sees a run:
//   1. n >= 1 and 0 <= j <= 63: a shift of a 64-bit lane.
//   2. Every gain bounded from above, base_gain included, is below 2^53, so
//      that pieces_at_once pieces of piece gains add up below 2^63. A run
//      says its largest upper lane value (largest_upper): the terms of a
//      run do not fall (T grows with the argument, and so do the exact
//      forms), so it is the last term's, in the lane whose bound on its own
//      error is the widest.
//   3. Each lane's sums stay below 2^64 before the shift, over the whole run:
//      the promise of lane, as each kind of run makes it.
//   4. A vector kernel's lanes step by an even stride of 2 or more (the forms
//      in quarters follow odd and even arguments apart; a polynomial run's
//      bound on a lane's error counts steps of 2 at least):
//      vector_kernel.inc checks its own at compile time.
// A buffer of terms (the form extended) is checked alike, on its largest
// term: extended terms may stand still, or fall by a last place, from about
// 2^63.8 on.
class Run {
public:
    u64 n = 0;          // terms in the run
    int j = 0;          // the lanes' shift
    u64 base_gain = 0;  // added to every gain

    virtual ~Run() = default;
    virtual Lane lane(u64 i, u64 S) const = 0;
    virtual u64 second_difference(u64 S) const = 0;
    // The largest upper lane value over the run, before the shift, for any
    // stride of 2 or more.
    virtual u64 largest_upper() const = 0;
    // Adds the steps of the terms from .. from + count - 1 of the run to w, one by one.
    virtual void step_by_step(Map& w, u64 from, u64 count) const = 0;
};

// Points 1 and 2 of the contract for a run, and for the n >= 1 terms v at
// the constants c.
bool within_contract(const Run& z);
bool within_contract(const u64* v, u64 n, const StepConstants& c);

// The terms at a .. a + n - 1 of the forms exact and quarters (one form for
// all of them), at the constants c; their bounds are exact.
class FormRun : public Run {
public:
    FormRun(u64 a, u64 n, const Form& form, const StepConstants& c);
    Lane lane(u64 i, u64 S) const override;
    u64 second_difference(u64 S) const override;
    u64 largest_upper() const override;
    void step_by_step(Map& w, u64 from, u64 count) const override;

private:
    u64 a_;
    Form form_;
    StepConstants c_;
};

// The plain integer steps: the terms at a .. a + n - 1 of the forms exact
// and quarters, and the n terms given by v (the form extended: r = 0).
void run_scalar(Map& w, u64 a, u64 n, const Form& form, const StepConstants& c);
void buffer_scalar(Map& w, const u64* v, u64 n, const StepConstants& c);

// Steps in one piece of a vector kernel.
inline constexpr u64 piece = 64;
// Pieces whose gains a vector kernel gathers lane by lane before it adds them
// to the map: gains are below 2^53 (the contract), so 16 pieces of 64 stay
// far from overflow.
inline constexpr int pieces_at_once = 16;
static_assert((piece * pieces_at_once) << 53 <= u64{1} << 63);
