#pragma once

#include <algorithm>

#include "ground/platform.h"
#include "ground/search.h"
#include "plateaus/growth.h"
#include "plateaus/origin.h"

// Where the region that a position's term lies in ends (plateaus/origin.h):
// the first d past the region's bound Z on W, guessed in doubles and checked
// exactly in integers (plateaus/growth.h). The walk takes no end that
// first_past has not accepted.

// A region's end, seen from a position: the terms of the region from there
// (at most the count asked for), the first term past it, D terms from the
// origin, and W(D). Or: the region holds every term asked for (then D and W
// are not to step to); or the origin must move to the position first; or
// (from the quick guess alone) missed, for region_end_slowly to find.
template <class Int>
struct RegionEnd {
    enum Kind { past, rest, move_origin, missed } kind = past;
    u64 terms = 0;
    u64 D = 0;
    Int W{};
};

// The end of the region of the kind standing (not uncertain) that the term
// at the position lies in, at most count terms of it (count the terms left):
// from the series' guess where it checks exactly at once, as for nearly
// every region, else missed. No call, no store: the walk's quick round runs
// on this alone.
template <class Int>
[[gnu::always_inline]] inline RegionEnd<Int> region_end_quickly(const Origin<Int>& origin, const Position<Int>& at,
                                                                Standing standing, [[maybe_unused]] u64 count) {
    SUMA_CHECK(at.d + count == origin.count());
    const Int Z = origin.bound_from_origin(at, standing);
    u64 D = 0;
    Int W_D{};
    if (quick_first_past(origin.guess(), origin.growth(), Z, at.d, origin.last(), D, W_D)) {
        return {RegionEnd<Int>::past, D - at.d, D, W_D};
    }
    return {RegionEnd<Int>::missed};
}

// The same where the quick guess missed: past last; or where the series no
// longer serves, so that the origin moves here (or, at the origin, the root
// serves); or at a neighbour of the guess; or else found by a search out
// from it. The origin taken by value, as Origin::moved takes it.
template <class Int>
[[gnu::noinline]] RegionEnd<Int> region_end_slowly(Origin<Int> origin, Position<Int> at, Standing standing, u64 count) {
    const Guess& guess = origin.guess();
    const Growth<Int>& growth = origin.growth();
    const Int Z = origin.bound_from_origin(at, standing);
    if (at.d == growth.d_max()) {
        return {RegionEnd<Int>::move_origin};  // W cannot reach past d_max from here
    }
    const u64 last = origin.last();
    const Int W_last = growth.W(last);
    if (!(Z < W_last)) {
        if (last == at.d + count) {
            return {RegionEnd<Int>::rest, count, last, W_last};
        }
        // Up to d_max, whose term is still in the region: the walk steps
        // there and goes on from a new origin.
        return {RegionEnd<Int>::past, last - at.d, last, W_last};
    }
    const double Z_approx = approximately(Z), w = guess.w(Z_approx);
    if (!guess.serves(w) && at.d > 0) {
        return {RegionEnd<Int>::move_origin};
    }
    const u64 D0 = guess.serves(w) ? std::clamp(guess.by_series(w), at.d + 1, last)
                                   : clamped(guess.by_root(Z_approx), at.d + 1, last);
    const Int W0 = growth.W(D0);
    if (first_past(growth, Z, D0, W0)) {
        return {RegionEnd<Int>::past, D0 - at.d, D0, W0};
    }
    if (!(Z < W0) && D0 < last && first_past(growth, Z, D0 + 1, W0 + growth.per_term(D0))) {
        return {RegionEnd<Int>::past, D0 + 1 - at.d, D0 + 1, W0 + growth.per_term(D0)};
    }
    if (Z < W0 && D0 - 1 > at.d && first_past(growth, Z, D0 - 1, W0 - growth.per_term(D0 - 1))) {
        return {RegionEnd<Int>::past, D0 - 1 - at.d, D0 - 1, W0 - growth.per_term(D0 - 1)};
    }
    const u64 D = first_true_from(at.d + 1, last, D0, [&](u64 i) { return Z < growth.W(i); });
    return {RegionEnd<Int>::past, D - at.d, D, growth.W(D)};
}
