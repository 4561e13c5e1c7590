#pragma once

#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/wide_integers.h"

// The partial sum of the series as m * 2^k, and what one step of the series
// does to m while the sum stays in its binade: the thresholds of a step,
// stated once here; the blocks, the polynomial runs and the plateaus only
// hold the terms in their own units.
//
// A sum s is m * 2^k with 2^52 <= m < 2^53 (a whole sum below 2^53: k = 0,
// m = s). With h = 2^(k-1) and q = 2^(k-12), half the extended sum's last
// place (0 where the terms are multiples of 2^(k-11)), a step that adds the
// term t while the sum stays in its binade has
//   gain up   = floor((t + h + q) / 2^k)       a tie counted up
//   gain down = floor((t + h - q - 1) / 2^k)   a tie counted down
// and ties where they differ, by 1. Without a tie m += the gain; with one
// m += gain up, then bit 0 of m is cleared. Which steps tie depends on the
// terms alone, so a block of steps is a map of m (Map):
//   no tie:  m -> m + P
//   a tie:   m -> ((m + P) & ~1) + R
// The same holds in units 2^-2F, where 2^k is 2^K units (K = k + 2F, the
// polynomial runs' and the plateaus'), and for terms held at their scale
// 2^f less an offset, as the kernels hold them (j = k - f). Why, step by
// step: docs/design.md, section 1.

inline constexpr u64 two_to_53 = u64{1} << 53;

// Whether m * 2^k is still a sum of the binade: m below 2^53. The one test of
// it, where a map is applied, a map grows and a plateau steps.
constexpr bool in_binade(u64 m) {
    return m < two_to_53;
}

// The binade whose last place is 2^k, in units 2^-2F (the polynomial runs'
// and the plateaus' units): its last place is 2^K units, K = k + 2F.
constexpr int K_of_binade(int k, int F) {
    return k + 2 * F;
}

// From K = 12 on, q = 2^(K-12) is a whole unit: the thresholds h - q and
// h + q are whole numbers of units. Below, the extended sum rounds nothing
// of a whole term, and q is 0.
inline constexpr int K_q = 12;

// Where a term stands against the levels, for a term known only to lie
// within a margin of a value (the polynomial's T; the term itself where it is
// known exactly): whether every term there ties, none does, or that cannot be
// told (then the caller asks the extended term itself).
enum class Standing {
    tie,        // every term within the margin ties, at the same gain
    no_tie,     // none ties, and all have the same gain
    uncertain,  // some may differ: take the extended term
};

// The regions of a level where every term within the margin e of T steps
// alike (the classifier, below), as bounds on L; a region whose lower bound
// lies above its upper one is empty.
template <class N>
struct Regions {
    N tie_from, tie_to;        // every such term ties
    N no_tie_from, no_tie_to;  // none does

    // Which region L lies in, or uncertain.
    Standing standing(const N& L) const {
        if (L >= tie_from && L <= tie_to) {
            return Standing::tie;
        }
        if (L >= no_tie_from && L <= no_tie_to) {
            return Standing::no_tie;
        }
        return Standing::uncertain;
    }
};

// The width of N in bits (u64, U128, U192).
template <class N>
inline constexpr int type_bits = N::bits;
template <>
inline constexpr int type_bits<u64> = 64;

// The thresholds of a step in the binade whose last place 2^k is 2^K units
// (K >= 1), where q is one unit or more, or 0; and the one classifier of a
// term against them, which the blocks' constants (step_constants, below), the
// polynomial runs (blocks/polynomial_run.h) and the walk of the plateaus
// (plateaus/walk.h) all take.
//
// The classifier. With g = floor((T + h + q) / 2^K) and L = (T + h + q) mod
// 2^K for a whole T, every whole term t with |t - T| <= e
//   - gains g and ties where e <= L <= 2q - e;
//   - gains g and does not tie where 2q + 1 + e <= L <= 2^K - 1 - e;
//   - may do otherwise elsewhere: too near to tell.
// The bounds of the gains over all such t, as a kernel sums them,
//   G+ = floor((T + round_up(e)) / 2^K)   = g + [L + e >= 2^K]
//   G- = floor((T + round_down(e)) / 2^K) = g - [L < 2q + 1 + e]
// agree exactly where it says no_tie; with e = 0 (exact terms) they are the
// gain rounded up and down. Why: docs/design.md, section 2.
template <class N>
struct Thresholds {
    // K checked before any shift by it: a shift past N's width is undefined,
    // and would let the compiler assume the check away.
    explicit constexpr Thresholds(int K_)
        : K(checked(K_)), unit(pow2<N>(K)), h(pow2<N>(K - 1)), q(K >= K_q ? pow2<N>(K - K_q) : N(0)) {}

    int K;
    N unit;  // 2^K, the sum's last place
    N h;     // half of it
    N q;     // half the extended sum's last place

    // floor((t + h + q) / 2^K) and (t + h + q) mod 2^K: the gain, a tie counted
    // up, and where t lies between two levels (L above).
    N gain(N t) const { return (t + h + q) >> K; }
    N above_level(N t) const { return low_bits(t + h + q, K); }

    // The classifier's regions for the margin e (above), e below h: they lie
    // within [0, 2^K).
    Regions<N> regions(N e) const {
        SUMA_REQUIRE(e < h);
        const N two_q = q + q;
        // Each region is empty exactly where its bounds cross: the tie region
        // where 2q < 2e (no room between the margins; its upper bound, kept
        // from wrapping, is then 2q - e or 0, below e), the no-tie region where
        // 2q + 2e + 1 >= 2^K (its upper bound, 2^K - 1 - e, is then at most
        // 2q + e). With e < h neither wraps.
        return {e, two_q >= e ? two_q - e : N(0), two_q + N(1) + e, unit - N(1) - e};
    }

    // The classifier itself, for L = above_level(T) and the margin e.
    Standing standing(N L, N e) const { return regions(e).standing(L); }

    // The constants of G+ and G- (above), for e <= h - q - 1: what v takes
    // before the shift, a tie counted up, and down.
    N round_up(N e) const { return h + q + e; }
    N round_down(N e) const {
        SUMA_REQUIRE(e + q < h);
        return h - q - 1 - e;
    }

private:
    static constexpr int checked(int K_) {
        SUMA_REQUIRE(K_ >= 1 && K_ < type_bits<N>);
        return K_;
    }
};

// A partial sum taken apart.
struct Binade {
    bool ok = false;  // s is a sum that the integer steps can carry
    int k = 0;
    u64 m = 0;
};

// The k of the binade of a positive normal sum s: its last place as a double,
// 2^k = 2^(floor(log2 s) - 52). The one place k comes from s.
int binade_of(double s);

// s as m * 2^k; not ok for a sum that is negative, not finite, or (with whole
// terms) below 2^53 and not whole. Without whole terms 0 is not ok either,
// nor is a subnormal sum (m would be below 2^52).
Binade split_sum(double s, bool whole_terms);
// The same for a sum of the terms at arguments with the fraction u: whole
// terms where u has none.
inline Binade split_sum(double s, const Fraction& u) {
    return split_sum(s, u.F == 0);
}

// m * 2^k as a double (exact for m < 2^53).
double join_sum(u64 m, int k);

// The constants of one step for the kernels, at the scale 2^f of the terms
// (docs/design.md, section 1): j = k - f, and what v takes before the shift.
// The terms are exact: the classifier's margin is 0.
struct StepConstants {
    int j = 0;
    u64 round_up = 0;    // Thresholds's round_up(0) = h + q: a tie counts up
    u64 round_down = 0;  // its round_down(0) = h - q - 1: a tie counts down
    u64 base_gain = 0;   // 2^63 / 2^j with the offset, else 0: the part of every gain that the offset gives
};

// The constants for the binade k and terms held at the scale 2^f, as v + 2^63
// with the offset, as v without. j = k - f must be a 64-bit lane's shift,
// 0 <= j <= 63 (so that, with the offset, 2^63 / 2^j is whole).
StepConstants step_constants(int k, int f, bool offset);

// The map of a block of steps.
struct Map {
    bool ready = true;  // false: none, as the block leaves the binade or its terms do not fit
    bool tie = false;
    u64 P = 0;
    u64 R = 0;
};

// The tie algebra, once. A step of gain g adds g to m; a step that ties adds
// g and clears bit 0 (the sum goes to its even neighbour). After a tie m is
// even, and a further tie adds g & ~1. So d steps of one gain g, all tying
// or none, take m to
//   no tie:  m + d * g
//   ties:    ((m + g) & ~1) + (d - 1) * (g & ~1)
// that is, after_first for the first step and further_gain for each further one.
inline u64 after_first(u64 m, u64 g, bool tie) {
    return (m + g) & ~static_cast<u64>(tie);
}
inline u64 further_gain(u64 g, bool tie) {
    return g & ~static_cast<u64>(tie);
}

// Appends one step with its gain (rounded up) and whether it ties. Before
// the map's first tie that only adds to P; after it the map gives the even
// ((m + P) & ~1) plus R, and R follows the algebra above.
inline void add_step(Map& map, u64 gain, bool tie) {
    if (!map.tie) {
        map.P += gain;
        map.tie = tie;
    } else {
        map.R = after_first(map.R, gain, tie);
    }
}

// Appends steps without ties, with the sum of their gains.
inline void add_without_ties(Map& map, u64 gain_sum) {
    (map.tie ? map.R : map.P) += gain_sum;
}

// Appends d >= 1 steps of the gain g, all tying or none: the first step as
// it is, then d - 1 of further_gain(g), which after a tie add g & ~1 to an even m
// and so clear no bit (the tie algebra above). The caller keeps the sums
// below 2^64.
inline void add_plateau(Map& map, u64 g, bool tie, u64 d) {
    SUMA_CHECK(d >= 1);  // d - 1 further steps: d = 0 would wrap
    add_step(map, g, tie);
    (map.tie ? map.R : map.P) += (d - 1) * further_gain(g, tie);
}

// m (below 2^53) after d steps of the gain g, all tying or none, by the
// same algebra, into after: false where that reaches 2^53 or more (the sum
// leaves its binade), or would wrap. No step (d = 0) leaves m as it is:
// without a branch, for the walk's region runs, where d is 0 as often as not.
inline bool plateau_in_binade(u64 m, u64 g, bool tie, u64 d, u64& after) {
    const u64 any = d != 0;  // 1 where there is a first step
    u64 further = 0;
    return !__builtin_mul_overflow(d - any, further_gain(g, tie), &further) &&
           !__builtin_add_overflow(after_first(m, g & (0 - any), tie && any != 0), further, &after) && in_binade(after);
}

// A valid result is below 2^53, so a map past that is no use; noting it early
// also keeps the sums far from overflowing.
inline void check_range(Map& map) {
    if (!in_binade(map.P) || !in_binade(map.R)) {
        map.ready = false;
    }
}

// One step from the term's v at the constants c.
inline void add_term(Map& map, u64 v, const StepConstants& c) {
    const u64 upper = ((v + c.round_up) >> c.j) + c.base_gain;    // the gain, a tie counted up
    const u64 lower = ((v + c.round_down) >> c.j) + c.base_gain;  // and down
    add_step(map, upper, upper != lower);
}

// Applies the map to s = m * 2^k. False if the sum would leave the binade
// (then s is left as it was).
bool apply_map(const Map& map, double& s, const Binade& binade);
