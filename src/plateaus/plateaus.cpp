#include "plateaus/plateaus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

#include "extended/steps.h"
#include "ground/parallel.h"
#include "plateaus/walk.h"
#include "step_model/estimates.h"
#include "step_model/polynomial.h"
#include "step_model/widths.h"

namespace {

// The walk needs the levels (g + 1/2) * 2^K -+ q as whole numbers of units,
// and q = 2^(K-12) is one from K = 12 on.
constexpr int K_walk = K_q;

// Levels in a binade from which its bulk is mapped on all cores. A binade
// holds at most about 1.76 * 2^52 / x of them (while the sum doubles, x
// grows 2^(1/3) times, and T by about 1.76 x^2 against 2^k near x^3 / 2^52),
// so this many only up to x = 4.8e11, where every count a double holds has
// its B below 2^62: the 128-bit walk alone is mapped on all cores. Time only.
constexpr double levels_for_parallel = 16384;
// Parts it is mapped in, about alike in levels: enough that two cores or a
// few more share them evenly, few enough that each part's start (one exact T)
// costs nothing; one for each of the most cores the work is spread over.
// Time only.
constexpr u64 parts = most_cores;

// How many of the n terms from a surely keep m below 2^53: each step gains
// at most T / 2^k + 1 (h + q is barely more than half of 2^k, eps tiny), so
// that many while their sum stays below what m has left, with room for the
// estimate's roundings (estimate_room of it, far above the doubles' 2^-50 or
// so). Time only: a part that leaves the binade is walked again.
constexpr double estimate_room = 0x1p-32;
u64 surely_in_binade(const Binade& binade, u64 a, u64 n, const Polynomial& polynomial) {
    const double unit = std::ldexp(1.0, binade.k);
    const double remaining = static_cast<double>(two_to_53 - 1 - binade.m) * (1 - estimate_room) * unit;
    // The first d + 1 terms that may not fit, less one.
    return reaches(0, polynomial.x(a), 1, n + 1, remaining, unit) - 1;
}

// The parts of the first `count` terms from a that hold about alike many
// levels: T grows by about as much over each (to cut them, in doubles).
std::vector<u64> part_bounds(u64 a, u64 count, const Polynomial& polynomial) {
    const double x0 = polynomial.x(a);
    const double growth = approx_growth(x0, static_cast<double>(count)) / parts;
    std::vector<u64> bounds(parts + 1, count);
    bounds[0] = 0;
    for (u64 i = 1; i < parts; ++i) {
        const double d = inverse_growth(x0, growth * static_cast<double>(i));
        bounds[i] = std::clamp(static_cast<u64>(std::max(0.0, d)), bounds[i - 1], count);
    }
    return bounds;
}

// The progress of the plateaus, in levels of the sum's binades as
// step_model/estimates.h's approx_levels counts them: reported after each
// binade and each part of one, from here alone.
class LevelProgress {
public:
    LevelProgress(const Progress& progress, u64 budget) : progress_(progress), budget_(budget) {}

    void add(double levels) {
        done_ += levels;
        if (progress_) {
            // (A double far past any budget is cut to 2^62 before it becomes a u64.)
            progress_(std::min(static_cast<u64>(std::min(done_, 0x1p62)), budget_), budget_);
        }
    }

private:
    const Progress& progress_;
    u64 budget_;
    double done_ = 0;
};

// The bulk of the binade from a, where it holds many levels: mapped in parts
// on all cores, the maps applied in order while they keep the sum in its
// binade. Returns the terms taken (0 where it does not pay, and with one
// core); the binade's m follows.
u64 on_all_cores(Binade& binade, u64 a, u64 n, const Polynomial& polynomial, LevelProgress& progress) {
    const Thresholds<U128> thresholds(K_of_binade(binade.k, polynomial.fraction().F));
    const u64 sure = cores() > 1 ? surely_in_binade(binade, a, n, polynomial) : 0;
    const double levels = approx_levels(polynomial.x(a), static_cast<double>(sure), binade.k);
    if (sure <= parts || levels < levels_for_parallel) {
        return 0;
    }
    const std::vector<u64> bounds = part_bounds(a, sure, polynomial);
    std::vector<Map> maps(parts);
    u64 parts_reported = 0;
    run_parallel(
        parts,
        [&](std::size_t i) -> u64 {
            const u64 from = bounds[i], count = bounds[i + 1] - from;
            ToMap target;
            if (count > 0 && walk_binade(target, thresholds, a + from, count, polynomial) != count) {
                target.map.ready = false;
            }
            maps[i] = target.map;
            return 1;
        },
        [&](u64 parts_done) {
            progress.add(levels * static_cast<double>(parts_done - parts_reported) / parts);
            parts_reported = parts_done;
        });
    u64 done = 0;
    double s = join_sum(binade.m, binade.k);
    for (u64 i = 0; i < parts && apply_map(maps[i], s, binade); ++i) {
        binade = split_sum(s, polynomial.fraction());
        done = bounds[i + 1];
    }
    return done;
}

// The terms from a on, at most n, in the binade, in N bits: its bulk where
// it has many levels (128 bits only) on all cores, then the walk up to where
// the sum leaves it. Returns the terms taken; the binade's m follows.
template <class N>
u64 within_binade(Binade& binade, u64 a, u64 n, const Polynomial& polynomial, LevelProgress& progress) {
    u64 done = 0;
    if constexpr (std::is_same_v<N, U128>) {
        done = on_all_cores(binade, a, n, polynomial, progress);
    }
    if (done == n) {
        return done;
    }
    ToSum target(binade.m);
    const u64 walked = walk_binade(target, Thresholds<N>(K_of_binade(binade.k, polynomial.fraction().F)), a + done,
                                   n - done, polynomial);
    progress.add(approx_levels(polynomial.x(a + done), static_cast<double>(walked), binade.k));
    binade.m = target.m();
    return done + walked;
}

}  // namespace

double sum_by_plateaus(double s, u64 a, u64 n, const Fraction& u, const Progress& progress, u64 budget) {
    // Past the arguments whose terms fit, the loop below would not take the
    // plain steps: the route never hands the plateaus such terms.
    SUMA_REQUIRE(arguments_within(a, n, last_plateau_argument(u)));
    SUMA_REQUIRE(!progress || budget >= 1);  // else every report would say (0, 0)
    const Polynomial polynomial(u);
    const u64 last_128 = last_argument_in_128(u);
    LevelProgress levels(progress, budget);
    while (n > 0) {
        if (!std::isfinite(s)) {
            s = steps_from_not_finite(s, argument(a, u));
            break;
        }
        Binade binade = split_sum(s, u);
        const int K = K_of_binade(binade.k, u.F);
        // The terms of one width: 128 bits up to last_128, 192 past it.
        const bool in_128 = a <= last_128;
        const u64 count = in_128 ? std::min(n, last_128 - a + 1) : n;
        u64 taken = 0;  // the terms taken here; none: a plain step
        if (binade.ok && a >= 2 && K >= K_walk) {
            if (K >= (in_128 ? K_limit_128 : K_limit_192)) {
                taken = count;  // every term below h - q: one plateau of gain 0, m as it is
            } else if (in_128) {
                taken = within_binade<U128>(binade, a, count, polynomial, levels);
            } else {
                taken = within_binade<U192>(binade, a, count, polynomial, levels);
            }
        }
        if (taken > 0) {
            s = join_sum(binade.m, binade.k);
            a += taken;
            n -= taken;
        } else {
            // The plain extended step, for what the plateaus leave: the step
            // that leaves the binade, a sum that the integers cannot take
            // apart, a term too large for them.
            s = step(s, argument(a, u));
            ++a;
            --n;
        }
    }
    if (progress) {
        progress(budget, budget);
    }
    return s;
}
