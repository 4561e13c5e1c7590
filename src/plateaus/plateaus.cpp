#include "plateaus/plateaus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

#include "extended/steps.h"
#include "ground/parallel.h"
#include "plateaus/walk.h"
#include "step_model/polynomial.h"

namespace {

// The walk needs the levels (g + 1/2) * 2^K -+ q as whole numbers of units,
// and q = 2^(K-12) is one from K = 12 on.
constexpr int K_walk = K_q;

// Bounds of the terms, in units 2^-2F. With B = a * 2^F + ph below 2^b (b =
// 62 for 128 bits, 64 for 192), the exact T = 3B^2 - 2B * 2^F lies below
// 3 * 2^(2b); the extended term t, below 2^(2b + 2), has its last place at
// most 2^(2b + 1 - 63) and lies within 2.25 of those of T: |t - T| < 2^(2b - 60).
constexpr int B_bits_128 = 62;
constexpr int B_bits_192 = 64;

// Every value the walk forms lies below a term plus its eps plus two units
// 2^K (a level above it, and one unit more): in units 2^124, below
// 3 + 1 + 2 * 2^(K - 124). So 128 bits hold them up to 2^K = 2^124.
constexpr int K_128 = 124;
static_assert(3 + 1 + 2 * (u64{1} << (K_128 - 2 * B_bits_128)) < (u64{1} << (128 - 2 * B_bits_128)));

// From where h - q = 2^(K-1) - 2^(K-12) lies above every term t, every step
// gains nothing and ties with nothing: the sum stands still. In units
// 2^(2b - 60) the terms lie below 3 * 2^60 + 1: the least such K is 127 for
// 128 bits and 131 for 192.
constexpr int K_still_128 = 127;
constexpr int K_still_192 = 131;
constexpr bool sum_stands_still(int K, int b) {
    const int unit = 2 * b - 60;
    return 3 * (u64{1} << 60) + 1 < (u64{1} << (K - 1 - unit)) - (u64{1} << (K - 12 - unit));
}
static_assert(sum_stands_still(K_still_128, B_bits_128) && !sum_stands_still(K_still_128 - 1, B_bits_128));
static_assert(sum_stands_still(K_still_192, B_bits_192) && !sum_stands_still(K_still_192 - 1, B_bits_192));

// Levels in a binade from which its bulk is mapped on all cores. A binade
// holds at most 2^53 / x of them (its steps gain at most 2^53 units in all,
// each about T / 2^k, while T passes 6x / 2^k levels a step), so this many
// only up to x = 2^39, where every count a double holds has its B below 2^62:
// the 128-bit walk alone is mapped on all cores.
constexpr double levels_for_parallel = 16384;
// Parts it is mapped in, about alike in levels.
constexpr u64 parts = 64;

// How many of the n terms from a surely keep m below 2^53: each step gains
// at most T / 2^k + 1 (h + q is barely more than half of 2^k, eps tiny), so
// that many while their sum stays below what m has left, with some room for
// the estimate's roundings.
u64 surely_in_binade(const Binade& b, u64 a, u64 n, const Polynomial& polynomial) {
    const double unit = std::ldexp(1.0, b.k);
    const double remaining = static_cast<double>(two_to_53 - 1 - b.m) * (1 - 0x1p-32) * unit;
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

// The bulk of the binade of b from a, where it holds many levels: mapped in
// parts on all cores, the maps applied in order while they keep the sum in
// its binade. Returns the terms taken (0 where it does not pay, and with one
// core); m in b follows.
u64 on_all_cores(Binade& b, u64 a, u64 n, const Polynomial& polynomial, const Fraction& u, u64& plateau_count,
                 const std::function<void()>& report) {
    const Thresholds<U128> P(K_of_binade(b.k, u.F));
    const u64 sure = cores() > 1 ? surely_in_binade(b, a, n, polynomial) : 0;
    const double levels = approx_growth(polynomial.x(a), static_cast<double>(sure)) / std::ldexp(1.0, b.k);
    if (sure <= parts || levels < levels_for_parallel) {
        return 0;
    }
    const std::vector<u64> bounds = part_bounds(a, sure, polynomial);
    std::vector<Map> maps(parts);
    const u64 before = plateau_count;
    run_parallel(
        parts,
        [&](std::size_t i) -> u64 {
            const u64 from = bounds[i], count = bounds[i + 1] - from;
            ToMap target;
            u64 here = 0;
            if (count > 0 && walk_binade(target, P, a + from, count, polynomial, u, here) != count) {
                target.map.ready = false;
            }
            maps[i] = target.map;
            return here;
        },
        [&](u64 total_done) {
            plateau_count = before + total_done;
            report();
        });
    u64 done = 0;
    double s = join_sum(b.m, b.k);
    for (u64 i = 0; i < parts && apply_map(maps[i], s, b); ++i) {
        b = split_sum(s, u.F == 0);
        done = bounds[i + 1];
    }
    return done;
}

// The terms from a on, at most n, in the binade of b, in N bits: its bulk
// where it has many levels (128 bits only) on all cores, then plateau after
// plateau up to where the sum leaves it. Returns the terms taken; m in b
// follows.
template <class N>
u64 within_binade(Binade& b, u64 a, u64 n, const Polynomial& polynomial, const Fraction& u, u64& plateau_count,
                  const std::function<void()>& report) {
    u64 done = 0;
    if constexpr (std::is_same_v<N, U128>) {
        done = on_all_cores(b, a, n, polynomial, u, plateau_count, report);
    }
    ToSum target(b.m);
    done += walk_binade(target, Thresholds<N>(K_of_binade(b.k, u.F)), a + done, n - done, polynomial, u, plateau_count);
    b.m = target.m();
    return done;
}

}  // namespace

double sum_by_plateaus(double s, u64 a, u64 n, const Fraction& u, const Progress& progress, u64 budget) {
    // Past the arguments whose terms fit, the loop below would not take the
    // plain steps: the route never hands the plateaus such terms.
    SUMA_CHECK(n == 0 || (a >= 1 && a <= last_plateau_argument(u) && n - 1 <= last_plateau_argument(u) - a));
    const bool whole = u.F == 0;
    const Polynomial polynomial(u);
    // The last argument whose terms 128 bits carry.
    const u64 last_128 = last_below(u, B_bits_128);
    u64 plateau_count = 0;  // plateau_count and plain steps, for progress
    const std::function<void()> report = [&] {
        if (progress) {
            progress(std::min(plateau_count, budget), budget);
        }
    };
    while (n > 0) {
        report();
        if (!std::isfinite(s)) {
            // Infinity stays, and so does a NaN after its first step.
            return step(s, argument(a, u));
        }
        Binade b = split_sum(s, whole);
        const int K = K_of_binade(b.k, u.F);
        const bool in_128 = a <= last_128;
        const u64 count_128 = in_128 ? std::min(n, last_128 - a + 1) : 0;
        u64 w = 0;  // the terms taken here; none: a plain step
        if (!b.ok || a < 2 || K < K_walk) {
            w = 0;
        } else if (in_128 && K <= K_128) {
            w = within_binade<U128>(b, a, count_128, polynomial, u, plateau_count, report);
        } else if (in_128 && K >= K_still_128) {
            w = count_128;  // h - q lies above every term: no gain, no tie
        } else if (K >= K_still_192) {
            break;  // the same for every term below 2^64
        } else {
            w = within_binade<U192>(b, a, n, polynomial, u, plateau_count, report);
        }
        if (w > 0) {
            s = join_sum(b.m, b.k);
            a += w;
            n -= w;
        } else {
            // The plain extended step, for what the plateaus leave: the step
            // that leaves the binade, a sum that the integers cannot take
            // apart, a term too large for them.
            s = step(s, argument(a, u));
            ++a;
            --n;
            ++plateau_count;
        }
    }
    if (progress) {
        progress(budget, budget);
    }
    return s;
}
