#include "plateaus/walk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "ground/search.h"
#include "plateaus/growth.h"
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

// ---- The walk's state -----------------------------------------------------
//
// The walk stands at a term d terms past an origin a0, `level` levels above
// the origin's gain g0, where T has grown by W = W(d) and
// L = (T + h + q) mod 2^K. So, at the term a0 + d,
//   T + h + q = (g0 + level) 2^K + L   and   L0 + W = level 2^K + L.
// The position changes at every region; the origin (Origin, below) only where
// W would pass d_max, where the guesses' series no longer serves, and where
// the gain's width in bits changes, and with it the margin.
template <class Int>
struct Position {
    u64 d = 0;
    u64 level = 0;
    Int W{};
    Int L{};
};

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

// Regions taken in one go (Origin::level_run, Origin::region_run): their
// steps applied to a target's run value, which the run carries in a
// register. A level run's regions are whole levels: from a position whose
// term lies in the no-tie region of its level, one region a level, each the
// level's whole no-tie region, the term past it in the next level's.
template <class Int>
struct RegionRun {
    u64 regions = 0;     // regions taken; 0: none (the rest as before)
    u64 value = 0;       // the target's run value after them
    Position<Int> at{};  // the position past them
};

// What a step did: reached a term in the origin's width of gains, or one of
// a gain of more bits (the origin moves there), or one whose gain reaches
// 2^53 (the walk ends before it).
enum class Stepped { same_width, wider_gain, gain_too_large };

// The origin a0, its gain g0, its L0 and dT0, the margin of its gain's width
// in bits and the regions that margin gives: every term of a gain g lies
// below the next level, (g + 1) 2^K - h - q, which has K + bit_width(g) bits,
// so eps_below that serves for every gain of g's width.
template <class Int>
class Origin {
public:
    // From the term a, n terms in all, where T stands at gain g and L, and
    // grows by dT to the next argument.
    Origin(const Thresholds<Int>& thresholds, u64 a, u64 n, u64 g, const Int& L, const Int& dT, int F)
        : thresholds_(thresholds), F_(F), count_(n), a0_(a), g0_(g), L0_(L), dT0_(dT) {
        set();
    }

    // The position at the origin itself.
    Position<Int> start() const { return {0, 0, Int(0), L0_}; }

    u64 argument(const Position<Int>& at) const { return a0_ + at.d; }
    u64 gain(const Position<Int>& at) const { return g0_ + at.level; }
    Standing standing(const Position<Int>& at) const { return regions_.standing(at.L); }
    // Whether the position's gain has the width in bits of g0's, whose margin
    // the origin's regions take.
    bool in_width(const Position<Int>& at) const { return at.level < wider_level_; }
    // T's growth from the position's argument to the next.
    Int growth_to_next(const Position<Int>& at) const { return growth_.per_term(at.d); }

    // The end of the region of the kind standing (not uncertain) that the
    // term at the position lies in, at most count terms of it (count the
    // terms left): from the series' guess where it checks exactly at once, as
    // for nearly every region, else missed. No call, no store: the walk's
    // quick round runs on this alone.
    [[gnu::always_inline]] RegionEnd<Int> region_end_quickly(const Position<Int>& at, Standing standing,
                                                             [[maybe_unused]] u64 count) const {
        SUMA_CHECK(at.d + count == count_);
        const Int Z = bound_from_origin(at, standing);
        u64 D = 0;
        Int W_D{};
        if (quick_first_past(guess_, growth_, Z, at.d, last_, D, W_D)) {
            return {RegionEnd<Int>::past, D - at.d, D, W_D};
        }
        return {RegionEnd<Int>::missed};
    }

    // The same where the quick guess missed: past last; or where the series
    // no longer serves, so that the origin moves here (or, at the origin, the
    // root serves); or at a neighbour of the guess; or else found by a search
    // out from it. Taken by value, as moved is (below).
    [[gnu::noinline]] static RegionEnd<Int> region_end_slowly(Origin o, Position<Int> at, Standing standing,
                                                              u64 count) {
        return o.slowly(at, standing, count);
    }

    // The levels from the position on, in one go (RegionRun), as long as each
    // region's end comes from the series' guess, checked exactly at once, and
    // lies before last, the term there one level up and in that level's
    // no-tie region, below the next gain of more bits, and value, a target's
    // run value, stays below 2^53 with their gains (short of where the sum
    // would leave its binade, which the walk then finds region by region):
    // their steps tie nowhere, so their gains add to it as one sum. The term
    // at the position lies in its level's no-tie region.
    //
    // Each level's bound Z is the last one's plus 2^K: a bound of the region
    // a position lies in, so it wraps nowhere (bound_from_origin). Past the
    // region's end D, with X = W(D) - Z (at least 1 as D is the first past
    // Z), the next term has L = X + no_tie_to - 2^K above the next level
    // (L0 + W(D) - (level + 1) 2^K), and lies in its no-tie region where
    // 2^K - (no_tie_to - no_tie_from) <= X <= 2^K.
    [[gnu::noinline]] RegionRun<Int> level_run(const Position<Int>& from, u64 value) const {
        SUMA_CHECK(standing(from) == Standing::no_tie);
        SUMA_CHECK(in_binade(value));
        const u64 room = two_to_53 - value;
        // The origin's values as locals of the loop, which nothing else can
        // reach: they stay in registers from one level to the next.
        const Guess guess = guess_;
        const Growth<Int> growth = growth_;
        const Int unit = thresholds_.unit;
        const Int X_least = least_past_region();
        const u64 last = last_, level_end = wider_level_ - 1, g0 = g0_;
        Int Z = bound_from_origin(from, Standing::no_tie);
        Int W = from.W;
        u64 d = from.d, level = from.level, gains = 0;
        while (level < level_end) {
            u64 D = 0;
            Int W_D{};
            if (!quick_first_past(guess, growth, Z, d, last - 1, D, W_D)) {
                break;
            }
            const Int X = W_D - Z;  // past Z, as W(D) > Z
            if (X < X_least || unit < X) {
                break;
            }
            // The gain g0 + level for each of the D - d terms: below room
            // with the sum, or the run ends before this level.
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
        return {level - from.level, value + gains, {d, level, W, L0_ + W - unit * level}};
    }

    // Whether level runs pay from this origin: where a term grows by little
    // more than the least X, the next term lies too often in a tie region or
    // near a level, and the run stops at its first level. Time only.
    bool level_runs_pay() const { return level_runs_pay_; }

    // The regions from the position on, in one go, in their order along W:
    // the tie region of each level, then its no-tie region, whether or not a
    // term lies in it. Each region's bounds on W are its bounds on L moved by
    // the level and L0, so its end D, the first d with W(d) past its upper
    // bound Z, comes from the series' guess at Z alone and is checked exactly
    // at once; no guess waits for the last region's outcome, nor a branch
    // on it (the walk alone on one core took about 7% less a level than
    // region by region, each bound chosen by where the last term landed: the
    // best of eight runs each, 2026-12-19). The terms of a region are those
    // from the last region's end to its own, none or more; each region's
    // plateau goes to value, a target's run value (ToSum, ToMap), by the tie
    // algebra (step_model/binade.h).
    //
    // The run goes on as long as each end lies before last, the term there
    // within 2^K past Z (at most one level up) and below the next gain of
    // more bits, the first term of each region not below the region (in the
    // uncertain gap between two regions: the walk's general round takes it),
    // value below 2^53 and, without ties (a map before its first tie), no
    // term in a tie region. Where level runs pay, it stops before a no-tie
    // region, for them. Every bound it compares or converts is that of a
    // region at or past the position's, at least W there, so it is a true
    // value in range (bound_from_origin); only level_W, 2^K level - L0, wraps
    // at level 0, and it is used only within those sums, modulo the width.
    [[gnu::noinline]] RegionRun<Int> region_run(const Position<Int>& from, Standing standing, u64 value,
                                                bool ties) const {
        SUMA_CHECK(standing == Standing::tie || standing == Standing::no_tie);
        SUMA_CHECK(in_binade(value));
        const bool to_level_runs = level_runs_pay_;
        // The origin's values as locals of the loop, which nothing else can
        // reach: they stay in registers from one region to the next.
        const Guess guess = guess_;
        const Growth<Int> growth = growth_;
        const Regions<Int> regions = regions_;
        const Int unit = thresholds_.unit;
        const Int L0 = L0_;
        const u64 last = last_, wider_level = wider_level_, g0 = g0_;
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

    // The position stepped on to the term D past the origin, where T has
    // grown by W: L past as many levels as it passes.
    [[gnu::always_inline]] Stepped step_to(Position<Int>& at, u64 D, const Int& W) const {
        SUMA_CHECK(D > at.d && D <= growth_.d_max());
        at.d = D;
        at.W = W;
        Int L = L0_ + W - thresholds_.unit * at.level;
        if (!(L < thresholds_.unit)) {
            // One level up, as a rule; more where a term grows by more.
            L = L - thresholds_.unit;
            ++at.level;
            if (!(L < thresholds_.unit)) {
                const Int passed = L >> thresholds_.K;
                if (!(passed < Int(two_to_53))) {
                    return Stepped::gain_too_large;
                }
                at.level += low_word(passed);
                L = low_bits(L, thresholds_.K);
            }
        }
        at.L = L;
        if (at.level >= wider_level_) {
            return gain(at) >= two_to_53 ? Stepped::gain_too_large : Stepped::wider_gain;
        }
        return Stepped::same_width;
    }

    // The position stepped on by the one term there.
    [[gnu::always_inline]] Stepped step_one(Position<Int>& at) const {
        return step_to(at, at.d + 1, at.W + growth_.per_term(at.d));
    }
    // Whether the position can step on by one term from this origin.
    bool can_step_one(const Position<Int>& at) const { return at.d < growth_.d_max(); }

    // The origin o moved up to the position at; the position there is its
    // start(). Taken and given by value, as region_end_slowly is, so that the
    // walk's general round keeps the origin's values where its quick round
    // and the runs want them.
    [[gnu::noinline]] static Origin moved(Origin o, Position<Int> at) {
        o.a0_ += at.d;
        o.g0_ += at.level;
        o.L0_ = at.L;
        o.dT0_ = o.growth_.per_term(at.d);
        o.count_ -= at.d;
        o.set();
        return o;
    }

private:
    // The least X = W(D) - Z past a level's no-tie region, for the term at D
    // to lie in the next level's (level_run); at most 2^K where that region
    // is not empty.
    Int least_past_region() const { return thresholds_.unit - (regions_.no_tie_to - regions_.no_tie_from); }

    // The region's upper bound on L.
    const Int& bound(Standing standing) const {
        return standing == Standing::tie ? regions_.tie_to : regions_.no_tie_to;
    }

    // The bound Z on W for the region of the term at the position.
    // W(d) <= Z at the position, as its term lies in the region; the first d
    // past the region is the first with W(d) > Z. No value wraps: the position
    // has level 2^K <= L0 + W(d) and L0 + W(d) - level 2^K <= bound, so Z lies
    // in [W(d), W(d) + 2^K).
    Int bound_from_origin(const Position<Int>& at, Standing standing) const {
        return thresholds_.unit * at.level + bound(standing) - L0_;
    }

    // The region's end where the series' guess missed: past last; or where
    // the series no longer serves, so that the origin moves here (or, at the
    // origin, the root serves); or at a neighbour of the guess; or else found
    // by a search out from it.
    RegionEnd<Int> slowly(const Position<Int>& at, Standing standing, u64 count) const {
        const Int Z = bound_from_origin(at, standing);
        if (at.d == growth_.d_max()) {
            return {RegionEnd<Int>::move_origin};  // W cannot reach past d_max from here
        }
        const u64 last = last_;
        const Int W_last = growth_.W(last);
        if (!(Z < W_last)) {
            if (last == at.d + count) {
                return {RegionEnd<Int>::rest, count, last, W_last};
            }
            // Up to d_max, whose term is still in the region: the walk steps
            // there and goes on from a new origin.
            return {RegionEnd<Int>::past, last - at.d, last, W_last};
        }
        const double Z_approx = approximately(Z), w = guess_.w(Z_approx);
        if (!guess_.serves(w) && at.d > 0) {
            return {RegionEnd<Int>::move_origin};
        }
        const u64 D0 = guess_.serves(w) ? std::clamp(guess_.by_series(w), at.d + 1, last)
                                        : clamped(guess_.by_root(Z_approx), at.d + 1, last);
        const Int W0 = growth_.W(D0);
        if (first_past(growth_, Z, D0, W0)) {
            return {RegionEnd<Int>::past, D0 - at.d, D0, W0};
        }
        if (!(Z < W0) && D0 < last && first_past(growth_, Z, D0 + 1, W0 + growth_.per_term(D0))) {
            return {RegionEnd<Int>::past, D0 + 1 - at.d, D0 + 1, W0 + growth_.per_term(D0)};
        }
        if (Z < W0 && D0 - 1 > at.d && first_past(growth_, Z, D0 - 1, W0 - growth_.per_term(D0 - 1))) {
            return {RegionEnd<Int>::past, D0 - 1 - at.d, D0 - 1, W0 - growth_.per_term(D0 - 1)};
        }
        const u64 D = first_true_from(at.d + 1, last, D0, [&](u64 i) { return Z < growth_.W(i); });
        return {RegionEnd<Int>::past, D - at.d, D, growth_.W(D)};
    }

    void set() {
        const int gain_bits = static_cast<int>(std::bit_width(g0_));
        wider_level_ = (u64{1} << gain_bits) - g0_;
        regions_ = thresholds_.regions(eps_below<Int>(thresholds_.K + gain_bits));
        guess_ = Guess(approximately(dT0_), F_);
        growth_ = Growth<Int>(dT0_, F_, count_, guess_.by_root(0x1p62));  // where W nears the 64-bit bound
        last_ = std::min(growth_.d_max(), count_);
        // A run's level passes where X >= least_past_region() and X is at most
        // a term's growth, at least dT0 from here: most pass where dT0 is 8
        // times that or more (a shift of dT0, which cannot wrap).
        level_runs_pay_ = !(regions_.no_tie_to < regions_.no_tie_from) && !((dT0_ >> 3) < least_past_region());
    }

    Thresholds<Int> thresholds_;
    int F_;
    u64 count_;  // terms from the origin to the walk's end
    u64 a0_;
    u64 g0_;
    Int L0_;
    Int dT0_;
    u64 wider_level_ = 0;  // levels up to the first gain of more bits than g0's
    u64 last_ = 0;         // the last d a region's end is sought at: d_max, or the walk's end
    bool level_runs_pay_ = false;
    Regions<Int> regions_{};
    Guess guess_;
    Growth<Int> growth_;
};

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

// The walk of n terms from the origin into target; thresholds in N bits,
// for the extended terms. Returns the terms taken. Each round takes a run of
// levels or regions (level_run, region_run), or one region, or one term too
// near a level: guess and check (region_end_quickly, else
// region_end_slowly), the plateau, the step (step_to); the origin moves only
// where the check or the step says so.
template <class Int, class N, class Target>
u64 walk_regions(Target& to, Origin<Int> origin, const Thresholds<N>& thresholds, u64 n, const Polynomial& polynomial) {
    // The target, and the origin, as values of this loop's own, which no
    // other store can reach: their fields stay in registers from one region
    // to the next.
    Target target = to;
    Position<Int> at = origin.start();
    u64 taken = 0;
    while (taken < n) {
        // The quick round, region after region while each guess checks at
        // once and each step stays in the width of gains: most of them in
        // the runs, each a loop of its own over the origin's values; the
        // rest with no call and no store but the target's and the position's.
        enum class Left { uncertain, missed, stepped, full } left;
        Standing standing;
        Stepped stepped = Stepped::same_width;
        for (;;) {
            standing = origin.standing(at);
            if (standing == Standing::uncertain) {
                left = Left::uncertain;
                break;
            }
            RegionRun<Int> run;
            if (standing == Standing::no_tie && origin.level_runs_pay()) {
                run = origin.level_run(at, target.run_value());
            }
            if (run.regions == 0) {
                run = origin.region_run(at, standing, target.run_value(), target.run_takes_ties());
            }
            if (run.regions > 0) {
                target.set_run_value(run.value);
                taken += run.at.d - at.d;  // short of n: the run stops before last
                at = run.at;
#if SUMA_CHECKING
                check_state(origin, at, thresholds, polynomial);
#endif
                continue;
            }
            const RegionEnd<Int> end = origin.region_end_quickly(at, standing, n - taken);
            if (end.kind == RegionEnd<Int>::missed) {
                left = Left::missed;
                break;
            }
            const u64 got = target.plateau(origin.gain(at), standing == Standing::tie, end.terms);
            taken += got;
            if (got < end.terms || taken == n) {
                left = Left::full;  // the sum leaves its binade, or the walk's last term is taken
                break;
            }
            stepped = origin.step_to(at, end.D, end.W);
            if (stepped != Stepped::same_width) {
                left = Left::stepped;
                break;
            }
#if SUMA_CHECKING
            check_state(origin, at, thresholds, polynomial);
#endif
        }
        if (left == Left::full) {
            break;
        }
        // The general round, for what the quick one left.
        if (left != Left::stepped) {
            if (left == Left::uncertain) {
                // Within the margin of a level: the extended term itself decides.
                N t, Lt;
                u64 gain_t = 0;
                if (!term_in_units(origin.argument(at), polynomial.fraction(), t) ||
                    !locate(t, thresholds, gain_t, Lt) ||
                    target.plateau(gain_t, thresholds.standing(Lt, N(0)) == Standing::tie, 1) == 0) {
                    break;
                }
                if (++taken == n) {
                    break;
                }
                if (!origin.can_step_one(at)) {
                    origin = Origin<Int>::moved(origin, at);
                    at = origin.start();
                }
                stepped = origin.step_one(at);
            } else {
                const RegionEnd<Int> end = Origin<Int>::region_end_slowly(origin, at, standing, n - taken);
                if (end.kind == RegionEnd<Int>::move_origin) {
                    origin = Origin<Int>::moved(origin, at);
                    at = origin.start();
                    continue;
                }
                const u64 got = target.plateau(origin.gain(at), standing == Standing::tie, end.terms);
                taken += got;
                if (got < end.terms || end.kind == RegionEnd<Int>::rest || taken == n) {
                    break;  // the sum leaves its binade, or the walk's last term is taken
                }
                stepped = origin.step_to(at, end.D, end.W);
            }
        }
        if (stepped == Stepped::gain_too_large) {
            break;  // the next term alone would take the sum out of its binade
        }
        if (stepped == Stepped::wider_gain) {
            origin = Origin<Int>::moved(origin, at);  // a new margin, for the gains of the new width
            at = origin.start();
        }
#if SUMA_CHECKING
        // In the builds that check, the state against T at the end of every region.
        check_state(origin, at, thresholds, polynomial);
#endif
    }
    to = target;
    return taken;
}

}  // namespace

template <class N, class Target>
u64 walk_binade(Target& target, const Thresholds<N>& thresholds, u64 a, u64 n, const Polynomial& polynomial) {
    SUMA_REQUIRE(a >= 2 && n >= 1 && thresholds.K >= K_q);
    // N's limits: B below 2^62 (up to the last argument) and K below 127 in
    // 128 bits, K below 131 in 192 (any B of a series is below 2^64).
    SUMA_REQUIRE(N::bits == 192 ? thresholds.K < K_limit_192
                                : thresholds.K < K_limit_128 && polynomial.B(a + n - 1) < (u64{1} << B_bits_128));
    u64 g = 0;
    N L;
    if (!locate(polynomial.T<N>(a), thresholds, g, L)) {
        return 0;
    }
    const int F = polynomial.fraction().F;
    const N dT = growth_per_term<N>(polynomial.B(a), F);
    // In 64 bits where 2^K is at most 2^62 and T's growth to the next argument
    // below 2^62, at the last term too (the growth only grows): a level's
    // values, and W up to 2^63, fit.
    if (thresholds.K <= 62 && growth_per_term<N>(polynomial.B(a + n - 1), F) < N(u64{1} << 62)) {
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
