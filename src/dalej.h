#pragma once

#include "platforma.h"
#include "postep.h"
#include "ulamek.h"

// The partial sum after the terms at a, a + 1, ..., a + n - 1 (each plus the
// fraction u, none by default) have been added one by one to the partial sum
// s, each step rounded as the series rounds it: bit for bit what
// petla(s, a + u, n) gives. The route (trasa.h) says which terms go to the
// blocks (bloki.h), the plain steps (krok.h) and the plateaus (plaskowyz.h);
// this carries it out, reporting progress to postep in the route's units, a
// measure of work that grows about evenly with the time taken. Like suma, it
// holds the x87 control word of slowo_x87.h while it runs.
double dalej(double s, u64 a, u64 n, const Postep& postep, const Ulamek& u = {});
