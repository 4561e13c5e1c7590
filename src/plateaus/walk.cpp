#include "plateaus/walk.h"

#include "plateaus/origin.h"
#include "plateaus/region_end.h"
#include "plateaus/region_runs.h"
#include "step_model/terms.h"

namespace {

// Where a term t (in units 2^-2F) stands against the thresholds: its gain
// rounded up, floor((t + h + q) / 2^K), and L = (t + h + q) mod 2^K. False
// where the gain reaches 2^53: that term alone takes the sum out of its
// binade.
template <class N>
bool locate(const N& t, const Thresholds<N>& thresholds, u64& gain, N& L) {
    const N g = thresholds.gain(t);
    if (!(g < N(two_to_53))) {
        return false;
    }
    gain = low_word(g);
    L = thresholds.above_level(t);
    return true;
}

// How many of count steps that each add g keep m (below 2^53) below 2^53. A
// product, not a quotient, on the way that every plateau takes.
u64 steps_that_fit(u64 m, u64 g, u64 count) {
    const u64 remaining = two_to_53 - 1 - m;
    if (multiply(count, g) <= U128(remaining)) {
        return count;
    }
    return remaining / g;  // g > 0 here: the sum leaves its binade
}

}  // namespace

// Both targets' plateaus are inline in the walk's loop, the one place that
// takes them: the target stays in registers from one region to the next.
[[gnu::always_inline]] inline u64 ToSum::plateau(u64 gain, bool tie, u64 d) {
    SUMA_CHECK(d >= 1);
    const u64 m = after_first(m_, gain, tie);
    if (!in_binade(m)) {
        return 0;
    }
    const u64 g = further_gain(gain, tie);
    const u64 further = steps_that_fit(m, g, d - 1);
    m_ = m + further * g;
    return 1 + further;
}

[[gnu::always_inline]] inline u64 ToMap::plateau(u64 gain, bool tie, u64 d) {
    SUMA_CHECK(d >= 1);
    const u64 g = further_gain(gain, tie);
    if (steps_that_fit(0, g, d - 1) < d - 1) {
        map.ready = false;
        return 0;
    }
    add_plateau(map, gain, tie, d);
    check_range(map);
    return map.ready ? d : 0;
}

namespace {

#if SUMA_CHECKING
// The walk's state against T at its argument, recomputed from scratch.
template <class Int, class N>
void check_state(const Origin<Int>& origin, const Position<Int>& at, const Thresholds<N>& thresholds,
                 const Polynomial& polynomial) {
    const u64 a = origin.argument(at);
    const N T = polynomial.T<N>(a);
    SUMA_CHECK(origin.in_width(at));
    SUMA_CHECK(thresholds.gain(T) == N(origin.gain(at)));
    SUMA_CHECK(thresholds.above_level(T) == N(at.L));
    SUMA_CHECK(growth_per_term<N>(polynomial.B(a), polynomial.fraction().F) == N(origin.growth_to_next(at)));
}
#endif

// What the walk does next: each part of it below says so, and the walk
// loops over them until it is done.
enum class Next {
    quick_round,    // regions whose guesses check at once, in runs or one by one
    term_too_near,  // a term within the margin of a level: its extended term decides it
    missed_guess,   // a region whose end the quick guess missed: found from the guess
    move_origin,    // the origin moves to the position first
    done,           // the sum leaves its binade, the walk's last term is taken, or a gain would reach 2^53
};

// The walk of n terms from the origin into target; thresholds in N bits,
// for the extended terms. Returns the terms taken. Each part takes a run of
// levels or regions (level_run, region_run), or one region, or one term too
// near a level: guess and check (region_end_quickly, else
// region_end_slowly), the plateau, the step (step_to); the origin moves only
// where the check or the step says so.
template <class Int, class N, class Target>
u64 walk_regions(Target& to, Origin<Int> origin, const Thresholds<N>& thresholds, u64 n, const Polynomial& polynomial) {
    // The target, and the origin, as values of this loop's own, which no
    // other store can reach: their fields stay in registers from one region
    // to the next. The parts are lambdas over them, each called from one
    // place, and so inline.
    Target target = to;
    Position<Int> at = origin.start();
    u64 taken = 0;
    Standing standing = Standing::uncertain;  // the position's, where the quick round left it

    // In the builds that check, the state against T at the end of every
    // region and every move of the origin.
    const auto checked = [&] {
#if SUMA_CHECKING
        check_state(origin, at, thresholds, polynomial);
#endif
    };
    // At the end of every region: what the step says comes next.
    const auto after_step = [&](Stepped stepped) {
        if (stepped == Stepped::gain_too_large) {
            return Next::done;  // the next term alone would take the sum out of its binade
        }
        if (stepped == Stepped::wider_gain) {
            return Next::move_origin;  // a new margin, for the gains of the new width
        }
        checked();
        return Next::quick_round;
    };

    // Region after region while each guess checks at once and each step
    // stays in the width of gains: most of them in the runs, each a loop of
    // its own over the origin's values; the rest with no call and no store
    // but the target's and the position's.
    const auto quick_round = [&] {
        for (;;) {
            standing = origin.standing(at);
            if (standing == Standing::uncertain) {
                return Next::term_too_near;
            }
            RegionRun<Int> run;
            if (standing == Standing::no_tie && origin.level_runs_pay()) {
                run = level_run(origin, at, target.run_value());
            }
            if (run.regions == 0) {
                run = region_run(origin, at, standing, target.run_value(), target.run_takes_ties());
            }
            if (run.regions > 0) {
                target.set_run_value(run.value);
                taken += run.at.d - at.d;  // short of n: the run stops before last
                at = run.at;               // in the width of gains: a run stops short of the next
                checked();
                continue;
            }
            const RegionEnd<Int> end = region_end_quickly(origin, at, standing, n - taken);
            if (end.kind == RegionEnd<Int>::missed) {
                return Next::missed_guess;
            }
            const u64 got = target.plateau(origin.gain(at), standing == Standing::tie, end.terms);
            taken += got;
            if (got < end.terms || taken == n) {
                return Next::done;
            }
            const Next next = after_step(origin.step_to(at, end.D, end.W));
            if (next != Next::quick_round) {
                return next;
            }
        }
    };

    // A term within the margin of a level: the extended term itself decides
    // its step.
    const auto term_too_near = [&] {
        N t, Lt;
        u64 gain_t = 0;
        if (!term_in_units(origin.argument(at), polynomial.fraction(), t) || !locate(t, thresholds, gain_t, Lt) ||
            target.plateau(gain_t, thresholds.standing(Lt, N(0)) == Standing::tie, 1) == 0) {
            return Next::done;
        }
        if (++taken == n) {
            return Next::done;
        }
        if (!origin.can_step_one(at)) {
            origin = Origin<Int>::moved(origin, at);
            at = origin.start();
        }
        return after_step(origin.step_one(at));
    };

    // A region whose end the quick guess missed.
    const auto missed_guess = [&] {
        const RegionEnd<Int> end = region_end_slowly(origin, at, standing, n - taken);
        if (end.kind == RegionEnd<Int>::move_origin) {
            return Next::move_origin;
        }
        const u64 got = target.plateau(origin.gain(at), standing == Standing::tie, end.terms);
        taken += got;
        if (got < end.terms || end.kind == RegionEnd<Int>::rest || taken == n) {
            return Next::done;
        }
        return after_step(origin.step_to(at, end.D, end.W));
    };

    for (Next next = Next::quick_round; next != Next::done;) {
        switch (next) {
            case Next::quick_round:
                next = quick_round();
                break;
            case Next::term_too_near:
                next = term_too_near();
                break;
            case Next::missed_guess:
                next = missed_guess();
                break;
            case Next::move_origin:
                origin = Origin<Int>::moved(origin, at);
                at = origin.start();
                checked();
                next = Next::quick_round;
                break;
            case Next::done:
                break;
        }
    }
    to = target;
    return taken;
}

}  // namespace

template <class N, class Target>
u64 walk_binade(Target& target, const Thresholds<N>& thresholds, u64 a, u64 n, const Polynomial& polynomial) {
    SUMA_REQUIRE(a >= 2 && n >= 1 && thresholds.K >= K_q);
    // N's limits (step_model/widths.h), up to the last argument: B below 2^62
    // and K below 127 in 128 bits, B below 2^64 and K below 131 in 192.
    const bool in_192 = N::bits == 192;
    const u64 last = last_below(polynomial.fraction(), in_192 ? B_bits_192 : B_bits_128);
    SUMA_REQUIRE(arguments_within(a, n, last) && thresholds.K < (in_192 ? K_limit_192 : K_limit_128));
    u64 g = 0;
    N L;
    if (!locate(polynomial.T<N>(a), thresholds, g, L)) {
        return 0;
    }
    const int F = polynomial.fraction().F;
    const N dT = growth_per_term<N>(polynomial.B(a), F);
    // In 64 bits where 2^K is at most 2^62 and T's growth to the next argument
    // below 2^62 (plateaus/growth.h), at the last term too (the growth only
    // grows): a level's values, and W up to 2^63, fit.
    if (thresholds.K <= growth_bits_64 &&
        growth_per_term<N>(polynomial.B(a + n - 1), F) < N(u64{1} << growth_bits_64)) {
        Origin<u64> origin(Thresholds<u64>(thresholds.K), a, n, g, low_word(L), low_word(dT), F);
        return walk_regions(target, origin, thresholds, n, polynomial);
    }
    Origin<N> origin(thresholds, a, n, g, L, dT, F);
    return walk_regions(target, origin, thresholds, n, polynomial);
}

template u64 walk_binade<U128, ToSum>(ToSum&, const Thresholds<U128>&, u64, u64, const Polynomial&);
template u64 walk_binade<U128, ToMap>(ToMap&, const Thresholds<U128>&, u64, u64, const Polynomial&);
template u64 walk_binade<U192, ToSum>(ToSum&, const Thresholds<U192>&, u64, u64, const Polynomial&);
template u64 walk_binade<U192, ToMap>(ToMap&, const Thresholds<U192>&, u64, u64, const Polynomial&);
