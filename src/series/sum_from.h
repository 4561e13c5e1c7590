#pragma once

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/progress.h"

// The partial sum after the terms at a >= 1, a + 1, ..., a + n - 1 (each plus the
// fraction u, none by default; a + n - 1 below 2^64) have been added one by one to the partial sum
// s, each step rounded as the series rounds it: bit for bit what
// plain_loop(s, a + u, n) gives. The route (series/route.h) says which terms go to the
// blocks (blocks/blocks.h), the plain steps (extended/steps.h) and the plateaus (plateaus/plateaus.h);
// this carries it out, reporting progress to progress in the route's units, a
// measure of work that grows about evenly with the time taken. Like suma, it
// holds the x87 control word of ground/x87_control_word.h while it runs.
// s may be any double. The fast ways take apart only a sum they can carry in
// integers (step_model/binade.h's split_sum): a negative sum, which no
// series reaches, takes plain steps until it is not negative, reporting no
// progress; one that is not finite, one step (it stays as that step makes it).
double sum_from(double s, u64 a, u64 n, const Progress& progress, const Fraction& u = {});
