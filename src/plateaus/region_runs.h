#pragma once

#include "ground/platform.h"
#include "plateaus/growth.h"
#include "plateaus/origin.h"
#include "step_model/binade.h"

// Regions taken in one go from a position (plateaus/origin.h), for as long as
// each region's end comes from the series' guess and checks exactly at once:
// level_run, whole levels without ties, and region_run, each level's tie and
// no-tie regions in turn. Each is a loop of its own over the origin's values,
// which it copies into locals that nothing else can reach, so that they stay
// in registers from one region to the next. Where a run stops, the walk's
// quick round (plateaus/walk.cpp) takes the regions one by one.

// What a run did: its steps applied to a target's run value (ToSum, ToMap in
// plateaus/walk.h), which the run carries in a register.
template <class Int>
struct RegionRun {
    u64 regions = 0;     // regions taken; 0: none (the rest as before)
    u64 value = 0;       // the target's run value after them
    Position<Int> at{};  // the position past them
};

// The levels from the position on, in one go: from a position whose term
// lies in the no-tie region of its level, one region a level, each the
// level's whole no-tie region, the term past it in the next level's. The run
// goes on as long as each region's end comes from the series' guess, checked
// exactly at once, and lies before last, the term there one level up and in
// that level's no-tie region, below the next gain of more bits, and value, a
// target's run value, stays below 2^53 with their gains (short of where the
// sum would leave its binade, which the walk then finds region by region):
// their steps tie nowhere, so their gains add to it as one sum.
//
// Each level's bound Z is the last one's plus 2^K: a bound of the region a
// position lies in, so it wraps nowhere (Origin::bound_from_origin). Past
// the region's end D, with X = W(D) - Z (at least 1 as D is the first past
// Z), the next term has L = X + no_tie_to - 2^K above the next level
// (L0 + W(D) - (level + 1) 2^K), and lies in its no-tie region where
// 2^K - (no_tie_to - no_tie_from) <= X <= 2^K.
template <class Int>
[[gnu::noinline]] RegionRun<Int> level_run(const Origin<Int>& origin, const Position<Int>& from, u64 value) {
    SUMA_CHECK(origin.standing(from) == Standing::no_tie);
    SUMA_CHECK(in_binade(value));
    const u64 room = two_to_53 - value;
    const Guess guess = origin.guess();
    const Growth<Int> growth = origin.growth();
    const Int unit = origin.unit();
    const Int X_least = origin.least_past_region();
    const u64 last = origin.last(), level_end = origin.wider_level() - 1, g0 = origin.g0();
    Int Z = origin.bound_from_origin(from, Standing::no_tie);
    Int W = from.W;
    u64 d = from.d, level = from.level, gains = 0;
    while (level < level_end) {
        u64 D = 0;
        Int W_D{};
        if (!quick_first_past(guess, growth, Z, d, last - 1, D, W_D)) {
            break;
        }
        const Int X = W_D - Z;  // past Z, as W(D) > Z
        // The term past D in the next level's no-tie region (above). Both ends
        // carry bits: below X_least it could tie, past unit it lies a level
        // further up, and the run would count it one level low.
        if (X < X_least || unit < X) {
            break;
        }
        // The gain g0 + level for each of the D - d terms: below room with
        // the sum, or the run ends before this level.
        u64 level_gains = 0;
        if (__builtin_mul_overflow(g0 + level, D - d, &level_gains) || !(level_gains < room - gains)) {
            break;
        }
        gains += level_gains;
        d = D;
        W = W_D;
        ++level;
        Z = Z + unit;
    }
    return {level - from.level, value + gains, {d, level, W, origin.L0() + W - unit * level}};
}

// The regions from the position on, in one go, in their order along W: the
// tie region of each level, then its no-tie region, whether or not a term
// lies in it. Each region's bounds on W are its bounds on L moved by the
// level and L0, so its end D, the first d with W(d) past its upper bound Z,
// comes from the series' guess at Z alone and is checked exactly at once; no
// guess waits for the last region's outcome, nor a branch on it (the walk
// alone on one core took about 7% less a level than region by region, each
// bound chosen by where the last term landed: the best of eight runs each,
// 2026-12-19). The terms of a region are those from the last region's end to
// its own, none or more; each region's plateau goes to value, a target's run
// value, by the tie algebra (step_model/binade.h).
//
// The run goes on as long as each end lies before last, the term there
// within 2^K past Z (at most one level up) and below the next gain of more
// bits, the first term of each region not below the region (in the uncertain
// gap between two regions: the walk's term_too_near takes it), value below
// 2^53 and, without ties (a map before its first tie), no term in a tie
// region. Where level runs pay, it stops before a no-tie region, for them.
// Every bound it compares or converts is that of a region at or past the
// position's, at least W there, so it is a true value in range
// (Origin::bound_from_origin); only level_W, 2^K level - L0, wraps at level
// 0, and it is used only within those sums, modulo the width.
template <class Int>
[[gnu::noinline]] RegionRun<Int> region_run(const Origin<Int>& origin, const Position<Int>& from, Standing standing,
                                            u64 value, bool ties) {
    SUMA_CHECK(standing == Standing::tie || standing == Standing::no_tie);
    SUMA_CHECK(in_binade(value));
    const bool to_level_runs = origin.level_runs_pay();
    const Guess guess = origin.guess();
    const Growth<Int> growth = origin.growth();
    const Regions<Int> regions = origin.regions();
    const Int unit = origin.unit();
    const Int L0 = origin.L0();
    const u64 last = origin.last(), wider_level = origin.wider_level(), g0 = origin.g0();
    u64 D = from.d, level = from.level, regions_taken = 0;
    Int W = from.W;
    // The region of the kind tie at the level: false where the run stops
    // before it. The position's own region needs no look below it.
    const auto take_region = [&](bool tie, u64 at_level, bool own) -> bool {
        const Int level_W = unit * at_level - L0;  // wraps at level 0: only summed
        if (!own && W < level_W + (tie ? regions.tie_from : regions.no_tie_from)) {
            return false;  // the first term left lies below the region
        }
        const Int Z = level_W + (tie ? regions.tie_to : regions.no_tie_to);
        u64 D_end = 0;
        Int W_end{};
        if (at_level + 1 >= wider_level || !quick_first_past(guess, growth, Z, 0, last - 1, D_end, W_end) ||
            !(W_end - Z < unit)) {
            return false;
        }
        SUMA_CHECK(D_end >= D);  // D is the first past the last region's bound
        const u64 terms = D_end - D;
        if (tie && !ties && terms != 0) {
            return false;
        }
        u64 next = 0;
        if (!plateau_in_binade(value, g0 + at_level, tie, terms, next)) {
            return false;
        }
        value = next;
        regions_taken += terms != 0;
        D = D_end;
        W = W_end;
        level = at_level;
        return true;
    };
    const bool own_tie = standing == Standing::tie;
    bool going = own_tie ? take_region(true, level, true) && !to_level_runs && take_region(false, level, false)
                         : take_region(false, level, true);
    for (u64 next_level = level + 1; going; ++next_level) {
        going = take_region(true, next_level, false) && !to_level_runs && take_region(false, next_level, false);
    }
    if (regions_taken == 0) {
        return {};
    }
    // The first term left: past the last region taken, within 2^K of its
    // bound, so at most one level above it.
    Int L = L0 + W - unit * level;
    if (!(L < unit)) {
        L = L - unit;
        ++level;
    }
    return {regions_taken, value, {D, level, W, L}};
}
