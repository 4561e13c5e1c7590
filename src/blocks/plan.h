#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ground/forced.h"
#include "step_model/terms.h"

// Where the blocks (blocks/blocks.h) expect the partial sum to be: the terms cut into
// stretches, each of one form (step_model/terms.h) and each either in one binade of the
// sum or around the place where the sum passes a binade's edge.
struct Interval {
    u64 a = 0;             // its first argument
    u64 n = 0;             // its terms
    std::optional<int> k;  // the binade the sum is expected in; none: it may cross an edge here
    Form form;             // of all its terms
};

// The stretches of the terms at a0 .. a0 + n - 1 (each plus the fraction u)
// added to the partial sum s, in order, each term in exactly one: the blocks
// add the terms the stretches hold, so this the plan promises, and checks,
// while its binades are only expected. The binades come from the exact sums
// (estimated in doubles), which the rounded ones follow closely: within a
// margin that grows with the arguments the binade is left to be seen. An
// expectation only: the blocks check where the sum really is. s is a sum
// that split_sum takes apart (step_model/binade.h; the blocks ask for no plan
// before), whose k the first stretch starts from.
std::vector<Interval> plan_intervals(double s, u64 a0, u64 n, const Fraction& u);

// For tests: plans with the given margin, a share of the sum (0: the plan's
// own). A negative one puts each edge of two binades later than the sums
// reach it, so that the blocks meet the sum in another binade than planned,
// as no plan with its own margin makes them. Returns the margin forced
// before. Every bit stays.
double force_plan_margin(double share);

// force_plan_margin(share) while it lives.
using ForcedPlanMargin = Forced<double, force_plan_margin>;
