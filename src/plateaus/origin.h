#pragma once

#include <algorithm>
#include <bit>
#include <cmath>

#include "ground/platform.h"
#include "ground/wide_integers.h"
#include "plateaus/growth.h"
#include "step_model/binade.h"
#include "step_model/polynomial.h"

// The walk's state (plateaus/walk.h): the origin it measures T's growth from,
// and its position past it. The origin holds what stays fixed from one region
// to the next (a0, its gain g0, L0 and dT0, the margin of g0's width in bits,
// the guess and the growth); the position what every region moves (d, the
// level, W, L). Only the step moves a position, and only moved() an origin.
// Its two readers: the region's end (plateaus/region_end.h) and the runs of
// regions (plateaus/region_runs.h).

// The walk stands at a term d terms past an origin a0, `level` levels above
// the origin's gain g0, where T has grown by W = W(d) and
// L = (T + h + q) mod 2^K. So, at the term a0 + d,
//   T + h + q = (g0 + level) 2^K + L   and   L0 + W = level 2^K + L.
// The position changes at every region; the origin only where W would pass
// d_max, where the guesses' series no longer serves, and where the gain's
// width in bits changes, and with it the margin.
template <class Int>
struct Position {
    u64 d = 0;
    u64 level = 0;
    Int W{};
    Int L{};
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

    // The bound Z on W for the region of the kind standing that the term at
    // the position lies in. W(d) <= Z at the position, as its term lies in
    // the region; the first d past the region is the first with W(d) > Z. No
    // value wraps: the position has level 2^K <= L0 + W(d) and
    // L0 + W(d) - level 2^K <= bound, so Z lies in [W(d), W(d) + 2^K).
    Int bound_from_origin(const Position<Int>& at, Standing standing) const {
        const Int& bound = standing == Standing::tie ? regions_.tie_to : regions_.no_tie_to;
        return thresholds_.unit * at.level + bound - L0_;
    }

    // The least X = W(D) - Z past a level's no-tie region, for the term at D
    // to lie in the next level's (level_run); at most 2^K where that region
    // is not empty.
    Int least_past_region() const { return thresholds_.unit - (regions_.no_tie_to - regions_.no_tie_from); }

    // Whether level runs pay from this origin: where a term grows by little
    // more than the least X, the next term lies too often in a tie region or
    // near a level, and the run stops at its first level. Time only.
    bool level_runs_pay() const { return level_runs_pay_; }

    // The origin's fixed values, for the region's end and the runs.
    const Guess& guess() const { return guess_; }
    const Growth<Int>& growth() const { return growth_; }
    const Regions<Int>& regions() const { return regions_; }
    const Int& unit() const { return thresholds_.unit; }
    const Int& L0() const { return L0_; }
    u64 g0() const { return g0_; }
    // The terms from the origin to the walk's end.
    u64 count() const { return count_; }
    // The last d a region's end is sought at: d_max, or the walk's end.
    u64 last() const { return last_; }
    // The levels up to the first gain of more bits than g0's.
    u64 wider_level() const { return wider_level_; }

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
    // start(). Taken and given by value, as region_end_slowly is
    // (plateaus/region_end.h), so that the walk's other parts keep the
    // origin's values where its quick round and the runs want them.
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
    void set() {
        const int gain_bits = static_cast<int>(std::bit_width(g0_));
        wider_level_ = (u64{1} << gain_bits) - g0_;
        regions_ = thresholds_.regions(eps_below<Int>(thresholds_.K + gain_bits));
        guess_ = Guess(approximately(dT0_), F_);
        // The 64-bit growth's search for d_max starts where W nears its bound.
        growth_ = Growth<Int>(dT0_, F_, count_, guess_.by_root(std::ldexp(1.0, growth_bits_64)));
        last_ = std::min(growth_.d_max(), count_);
        // A run's level passes where X >= least_past_region() and X is at most
        // a term's growth, at least dT0 from here: most pass where dT0 is 8
        // times that or more (a shift of dT0, which cannot wrap).
        level_runs_pay_ = !(regions_.no_tie_to < regions_.no_tie_from) && !((dT0_ >> 3) < least_past_region());
    }

    Thresholds<Int> thresholds_;
    int F_;
    u64 count_;
    u64 a0_;
    u64 g0_;
    Int L0_;
    Int dT0_;
    u64 wider_level_ = 0;
    u64 last_ = 0;
    bool level_runs_pay_ = false;
    Regions<Int> regions_{};
    Guess guess_;
    Growth<Int> growth_;
};
