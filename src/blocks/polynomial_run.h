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
// Why that is exact. The extended term t lies within eps of T (step_model/polynomial.h).
// step_model/binade.h's classifier, with the margin e = eps, bounds the gains of every
// such t from T alone (in units 2^-2F, where 2^k is 2^K units):
//   G+ = floor((T + round_up(eps)) / 2^K) >= gain up(t)
//   G- = floor((T + round_down(eps)) / 2^K)  <= gain down(t)
// and G+ = G- exactly where every such t gains the same and none ties.
// G+ >= G- always, so if the sums of G+ and of G- over a piece agree, they
// agree term by term: a kernel compares the sums of a piece, as it does for
// the exact forms, and in a piece where they differ (a tie, or a term within
// eps of a threshold: about 2^-11 of the terms) each group of one term a
// lane where they differ takes the extended terms.
//
// In integers. Every T is a whole number of units 2^-2F, where 2^k is 2^K
// units (K = k + 2F); so are the thresholds. Over a run from its first
// argument a0 the lanes need only T's growth from a0, far narrower than T:
// the high part of T(a0) + lower goes to base_gain once (the part of every
// gain that the run's terms share, as 2^63 / 2^j is for the terms held as
// v + 2^63), and a lane holds its low part (below 2^K) plus that growth.
// Where it is too wide for 64 bits, the lanes drop its low sh bits (their
// shift, the run's j, is K - sh): each of the lane's start, first and second
// difference is then floored, and after i steps the lane is below the true
// value by less than E = 1 + i + i(i - 1)/2 units, which the upper lane adds
// to its start. The run is kept short enough that E stays a tiny share of
// 2^j.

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
