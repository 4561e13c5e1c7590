#pragma once

#include "blocks/run.h"
#include "ground/wide_integers.h"
#include "step_model/binade.h"
#include "step_model/polynomial.h"
#include "step_model/terms.h"
#include "step_model/widths.h"

// Terms of the form extended (whole arguments after last_whole_argument,
// 2.4e9, and every fractional one) followed by a kernel's lanes from the exact
// polynomial T (step_model/polynomial.h), not term by term; the extended steps
// (extended/steps.h's fill_terms) only redo the rare groups of terms (one a
// lane, in a piece of 64) that the polynomial cannot settle.
//
// The extended term lies within eps of T (step_model/polynomial.h), so the
// classifier with the margin eps bounds every gain from T alone, and the
// bounds agree where no term of a piece ties or lies near a threshold. The
// lanes hold T's growth from the run's first argument a0, the high part of
// T(a0) going to base_gain; where that growth is too wide for 64 bits they
// drop its low sh bits (j = K - sh) and the upper lane adds the floors' error
// after i steps, below E = 1 + i + i(i - 1)/2 units of 2^sh, to its start.
// Why that is exact: docs/design.md, section 5.

class PolynomialRun : public Run {
public:
    // The terms at a .. a + count - 1 (plus the fraction form.u) of the form form,
    // for the binade k; the run takes as many of them (n) as its lanes can
    // carry, at most count.
    PolynomialRun(u64 a, u64 count, int k, const Form& form);

    // Whether the run is there: n > 0 terms. Where the polynomial does not
    // pay or fit, the extended terms serve instead.
    bool ready() const { return n > 0; }
    Lane lane(u64 i, u64 S) const override;
    u64 second_difference(u64 S) const override;
    u64 largest_upper() const override;
    // From the extended terms.
    void step_by_step(Map& map, u64 from, u64 count) const override;

private:
    U128 growth(u64 d) const { return exact_growth(B0_, form_.u.F, d); }
    // Whether a run can start here at all: the form, the arguments and the
    // binade that the polynomial and the lanes need.
    bool possible(u64 a, u64 count) const;
    // Sets the lanes' low parts and base_gain; false where the window is too
    // wide to pay or the gains would not fit.
    bool set_thresholds();
    // Takes the first count terms where the lanes can carry them; true where
    // that settles it (a run of n terms, or none at all).
    bool prepare(u64 count);

    u64 a_;
    Form form_;
    std::optional<StepConstants> constants_;  // the constants of the extended terms; none: no run
    u64 B0_ = 0;                              // B of the first argument: a0 * 2^F + ph
    int K_ = 0;                               // k + 2F
    int sh_ = 0;                              // low bits the lanes drop
    U128 rho_lower_;                          // the lanes' low parts, below and above
    U128 rho_upper_;
};

// The least terms a run covers: its start (a few 128-bit products, T and its
// thresholds) costs about what a few hundred of its terms cost in the
// kernels, so shorter stretches, at a block's edge or where the lanes could
// not carry a longer one, take the extended terms instead. Time only.
inline constexpr u64 shortest_run = 256;
