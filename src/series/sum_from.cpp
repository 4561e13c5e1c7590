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
// (terms, or levels of the plateaus), as part of the whole: before units
// before it, weight units each, at most budget in all.
Progress stretch_progress(const Progress& progress, const Stretch& stretch, u64 before, u64 all_units) {
    if (!progress) {
        return {};
    }
    return [&progress, before, weight = stretch.weight, budget = stretch.budget, all_units](u64 done, u64) {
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
    // all start from there (a = 0 has no term of the series). The last whole
    // part a + n - 1 is below 2^64, where the route counts the arguments
    // (suma's counts above 2^64 take the closed form). Past 64 bits with the
    // fraction (a * 2^F + ph of 2^64 or more, never a series' argument) the
    // plain steps take them, each argument rounded as the x87 unit would.
    SUMA_REQUIRE(a >= 1);
    SUMA_REQUIRE(arguments_within(a, n, ~u64{0}));
    const FullX87ControlWord word;
    if (!std::isfinite(s)) {
        return steps_from_not_finite(s, argument(a, u));
    }
    const Kernels* kernels = chosen_kernels();
    const Route route = plan_route(s, a, n, u, kernels);
    u64 before = 0;
    for (const Stretch& stretch : route.stretches) {
        const Progress its_progress = stretch_progress(progress, stretch, before, route.budget);
        switch (stretch.way) {
            case Way::plain_steps:
                s = plain_loop(s, argument(stretch.a, u), stretch.n, its_progress);
                break;
            case Way::blocks:
                s = sum_by_blocks(s, stretch.a, stretch.n, u, *kernels, its_progress);
                break;
            case Way::plateaus:
                s = sum_by_plateaus(s, stretch.a, stretch.n, u, its_progress, stretch.budget / stretch.weight);
                break;
        }
        before += stretch.budget;
    }
    if (progress) {
        progress(route.budget, route.budget);
    }
    return s;
}
