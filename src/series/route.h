#pragma once

#include <cstdint>
#include <vector>

#include "blocks/kernels/kernels.h"
#include "ground/forced.h"
#include "ground/fraction.h"

// The route of a series: which stretches of its terms go to which of the
// three ways of summing them, and what each weighs in the progress reports.
//
//   plain_steps  the plain extended steps, one by one (extended/steps.h);
//   blocks       blocks of 2^16 terms mapped by the kernels on all cores
//                (blocks/blocks.h);
//   plateaus     runs of terms with equal gains, taken at once
//                (plateaus/plateaus.h).
//
// A route only ever costs time, never a bit: every way guards its own bits
// and takes the plain steps where its integers cannot carry a step. So the
// route is judged from estimates alone, in doubles, and does no arithmetic
// of the series.

enum class Way {
    plain_steps,
    blocks,
    plateaus,
};

struct Stretch {
    Way way = Way::plain_steps;
    u64 a = 0;       // its first argument (plus the fraction)
    u64 n = 0;       // its terms, at least 1
    u64 weight = 1;  // progress units of one term, or, for the plateaus, of one level
    u64 budget = 0;  // progress units of the whole stretch
};

struct Route {
    std::vector<Stretch> stretches;  // in order; together they take every term once
    u64 budget = 0;                  // progress units of all of them
};

// The route of the terms at a .. a + n - 1 (each plus the fraction u), added
// to the partial sum s, with the kernels kernels (nullptr: none pays here).
//
// In this order, each part possibly empty:
//   1. fractional arguments below 4096: plain steps (cheaper there than
//      the blocks: series/route.cpp);
//   2. the blocks, up to where the plateaus pay against them, and within the
//      blocks' own limit (last_block_argument);
//   3. plain steps, up to where the plateaus pay against those;
//   4. the plateaus, up to their own limit (last_plateau_argument);
//   5. plain steps for the rest.
// A term of the blocks weighs 1 in the progress; a plain step and a level
// as much as they cost in terms of the blocks (kernels.h).
Route plan_route(double s, u64 a, u64 n, const Fraction& u, const Kernels* kernels);

// How many of the terms at a .. a + n - 1 come before the plateaus pay
// against a way that takes `terms_per_level_here` terms in the time the plateaus take
// for one level. Judged binade by binade of the sum (from the exact sums,
// which the rounded ones follow closely enough for this): within the binade
// of last place 2^k the levels number about the term's growth over it
// divided by 2^k, so the plateaus pay where 2^k >= terms_per_level_here * (the term's mean
// growth over the binade): where a level spans at least terms_per_level_here terms.
// That mean grows about 1.26 times a binade while 2^k doubles: once the
// plateaus pay they pay in every later binade, and where they start does not
// depend on where the series ends.
u64 before_plateaus(double s, u64 a, u64 n, double terms_per_level_here, const Fraction& u);

// About how many levels of the sum's binades the terms at a0 + from .. a0 +
// to - 1 pass, the terms from a0 on added to the partial sum s: the plateaus'
// work, which their progress counts, judged binade by binade from the exact
// sums as before_plateaus judges them (step_model/estimates.h).
double estimated_levels(double s, u64 a0, u64 from, u64 to, const Fraction& u);

// For tests: with true, the blocks take every term they can, past where the
// plateaus would pay, so that tests reach them through sum_from (series/sum_from.h) far
// up. Returns what was set before. Not to be called while a series is being
// summed.
bool force_blocks(bool on);

// force_blocks(true) while it lives.
class ForcedBlocks : public Forced<bool, force_blocks> {
public:
    ForcedBlocks() : Forced(true) {}
};
