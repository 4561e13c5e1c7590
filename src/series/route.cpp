#include "series/route.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "blocks/blocks.h"
#include "plateaus/plateaus.h"
#include "step_model/binade.h"
#include "step_model/estimates.h"
#include "step_model/polynomial.h"

namespace {

// Plain extended steps in the time the plateaus take for one level of the
// sum's binades: where there are no kernels to compare with, or past the
// blocks' limit. On the machine of 2026-12-16 (blocks/kernels/kernels.h) a
// level took 4.2 ns on all of its 2 cores and a plain step 6.3 ns, where the
// x87 unit is slow; a step takes about 3 ns where it is quick, and the
// model's steps a third more: about one, whichever. Time only.
constexpr double steps_per_level = 1;
// Fractional arguments below this take the plain steps. The blocks could
// start at once (sum_by_blocks takes plain steps until a sum of 0 can be
// taken apart), but over these first terms, where the sum passes a binade
// every few hundred terms and the terms' form changes at every power of two,
// they cost more: from argument 2 instead, about 650 thousand instructions
// more at every count from 5000.5 to 123456789.123 (callgrind, 2026-12-19).
// Time only.
constexpr u64 first_fractional_block_argument = 4096;

std::atomic<bool> blocks_forced{false};  // by force_blocks

// weight * count, or a large number where that would not fit: progress units
// only.
u64 product(u64 weight, u64 count) {
    constexpr u64 large = u64{1} << 62;
    return count != 0 && weight > large / count ? large : weight * count;
}

// The binades of the partial sum over the terms from .. to - 1 after a (the
// terms from a on added to s), as estimated: visit(first, end, k) for each
// stretch of terms that comes with the sum in the binade k, in order, while it
// returns true. Sums below 2^53 are judged as one binade, k = 0: their last
// place is 1 at most, where the plateaus never pay.
template <class Visit>
void for_each_binade_of(double s, u64 a, u64 from, u64 to, const Fraction& u, Visit visit) {
    if (!std::isfinite(s)) {
        return;
    }
    for_each_binade(s, Polynomial(u).x(a), from, to, s >= 0x1p53 ? binade_of(s) : 0, 0,
                    [&](u64 first, u64, u64 end, int k) { return visit(first, end, k); });
}

}  // namespace

u64 before_plateaus(double s, u64 a, u64 n, double terms_per_level_here, const Fraction& u) {
    if (!std::isfinite(s)) {
        return 0;
    }
    // Binades are judged whole, wherever the series ends: the terms a + d for
    // every d up to ~0 - a exist, n or not.
    const double x0 = Polynomial(u).x(a);
    u64 start = n;
    for_each_binade_of(s, a, 0, ~u64{0} - a, u, [&](u64 first, u64 end, int k) {
        if (first >= n) {
            return false;
        }
        const double growth = approx_mean_growth(x0 + static_cast<double>(first), static_cast<double>(end - first));
        if (std::ldexp(1.0, k) >= terms_per_level_here * growth) {
            start = first;
            return false;
        }
        return true;
    });
    return start;
}

double estimated_levels(double s, u64 a, u64 from, u64 to, const Fraction& u) {
    const double x0 = Polynomial(u).x(a);
    double levels = 0;
    for_each_binade_of(s, a, from, to, u, [&](u64 first, u64 end, int k) {
        levels += approx_levels(x0 + static_cast<double>(first), static_cast<double>(end - first), k);
        return true;
    });
    return levels;
}

Route plan_route(double s, u64 a, u64 n, const Fraction& u, const Kernels* kernels) {
    Route route;
    // Progress units: terms of the blocks, or plain steps without kernels.
    const double terms_per_level_here = kernels == nullptr ? steps_per_level : kernels->terms_per_level;
    // Progress units: terms of the blocks; a level, and a plain step, weigh as
    // many as the blocks take in its time (steps_per_level steps a level).
    const auto plateau_weight = static_cast<u64>(std::max<long long>(1, std::llround(terms_per_level_here)));
    const auto step_weight =
        static_cast<u64>(std::max<long long>(1, std::llround(terms_per_level_here / steps_per_level)));
    u64 done = 0;  // terms routed so far, from a
    auto take = [&](Way way, u64 count, u64 weight, u64 budget) {
        count = std::min(count, n - done);
        if (count > 0) {
            route.stretches.push_back({way, a + done, count, weight, budget});
            route.budget += budget;
            done += count;
        }
    };
    auto plain_steps = [&](u64 count) {
        take(Way::plain_steps, count, step_weight, product(step_weight, std::min(count, n - done)));
    };
    // The terms not routed yet before the argument x, and up to x itself.
    auto before_argument = [&](u64 x) { return x > a + done ? x - (a + done) : 0; };
    auto through_argument = [&](u64 x) {
        return x >= a + done && done < n ? std::min(x - (a + done), n - done - 1) + 1 : 0;
    };

    // 1. and 2.: the blocks, and the first fractional terms before them.
    const u64 last_for_blocks = kernels == nullptr ? 0 : last_block_argument(u);
    if (last_for_blocks >= a) {
        if (u.F > 0 && last_for_blocks >= first_fractional_block_argument) {
            plain_steps(before_argument(first_fractional_block_argument));
        }
        const u64 before =
            blocks_forced.load(std::memory_order_relaxed) ? n : before_plateaus(s, a, n, terms_per_level_here, u);
        const u64 count = std::min(before > done ? before - done : 0, through_argument(last_for_blocks));
        take(Way::blocks, count, 1, count);
    }
    // 3. to 5.: where the plateaus can take the terms, plain steps up to where
    // they pay; the plateaus; plain steps for whatever lies past them.
    const u64 last_for_plateaus = last_plateau_argument(u);
    if (done < n && last_for_plateaus >= a + done) {
        const u64 before = before_plateaus(s, a, n, steps_per_level, u);
        plain_steps(before > done ? before - done : 0);
        const u64 count = std::min(n - done, through_argument(last_for_plateaus));
        // Cut to 1e15 levels (no series has a tenth of that) so that the
        // budget stays a u64 however odd the partial sum.
        const double levels = std::min(1e15, estimated_levels(s, a, done, done + count, u));
        take(Way::plateaus, count, plateau_weight, product(plateau_weight, static_cast<u64>(levels) + 1));
    }
    plain_steps(n - done);
    return route;
}

bool force_blocks(bool on) {
    return blocks_forced.exchange(on, std::memory_order_relaxed);
}
