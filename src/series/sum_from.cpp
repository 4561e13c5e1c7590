#include "series/sum_from.h"

#include <algorithm>
#include <cmath>

#include "blocks/blocks.h"
#include "blocks/kernels/choice.h"
#include "extended/steps.h"
#include "ground/x87_control_word.h"
#include "plateaus/plateaus.h"
#include "series/route.h"

namespace {

// The progress of one stretch of the route, which reports in its own units
// (terms, or plateaus), as part of the whole: before units before it, weight
// units each, at most budget in all.
Progress stretch_progress(const Progress& progress, const Stretch& o, u64 before, u64 all_units) {
    if (!progress) {
        return {};
    }
    return [&progress, before, weight = o.weight, budget = o.budget, all_units](u64 done, u64) {
        const u64 count = done > budget / weight ? budget : weight * done;
        progress(before + count, all_units);
    };
}

}  // namespace

double sum_from(double s, u64 a, u64 n, const Progress& progress, const Fraction& u) {
    if (n == 0) {
        return s;
    }
    // Arguments are at least 1: the blocks, the plateaus and the plain steps
    // all start from there (a = 0 has no term of the series).
    SUMA_CHECK(a >= 1);
    const FullX87ControlWord word;
    // An infinite sum stays what it is, and so does a NaN after its first step.
    if (!std::isfinite(s)) {
        return step(s, argument(a, u));
    }
    const Kernels* kernels = chosen_kernels();
    const Route t = plan_route(s, a, n, u, kernels);
    u64 before = 0;
    for (const Stretch& o : t.stretches) {
        const Progress p = stretch_progress(progress, o, before, t.budget);
        switch (o.way) {
            case Way::plain_steps:
                s = plain_loop(s, argument(o.a, u), o.n, p);
                break;
            case Way::blocks:
                s = sum_by_blocks(s, o.a, o.n, u, *kernels, p);
                break;
            case Way::plateaus:
                s = sum_by_plateaus(s, o.a, o.n, u, p, o.budget / o.weight);
                break;
        }
        before += o.budget;
    }
    if (progress) {
        progress(t.budget, t.budget);
    }
    return s;
}
