#pragma once

#include "ground/fraction.h"
#include "ground/wide_integers.h"
#include "step_model/binade.h"
#include "step_model/polynomial.h"
#include "step_model/widths.h"

// The walk of the plateaus (plateaus/plateaus.h) through the terms of one
// binade of the sum. At each term, where T stands against the levels
// (step_model/binade.h's classifier, with the margin eps of
// step_model/polynomial.h) says how every term near it steps: all tie at one
// gain, none does, or too near a level to tell. From a term that is not too
// near, every term up to the end of its region steps alike: a plateau,
// applied to the target at once. A term too near to tell takes its extended
// term (extended/steps.h), which decides it exactly.
//
// The walk holds where T stands, not T: its gain g (a tie counted up) and
// L = (T + h + q) mod 2^K, both as T's growth W from an origin moves them,
// W(d) = T(a0 + d) - T(a0) = d dT0 + 3d(d - 1) 2^2F, an exact quadratic in d
// (dT0 the growth from a0 to the next argument). Each region ends where W
// passes a bound known from the origin alone: the end is guessed in doubles,
// checked exactly in integers, and the state steps there. The integers are 64
// bits wherever the binade's unit 2^K is at most 2^62 and every growth of a
// term below it, else the N bits that hold T itself (U128 or U192).

// Where the plateaus go: to m itself, which must stay below 2^53.
class ToSum {
public:
    explicit ToSum(u64 m) : m_(m) {}
    u64 m() const { return m_; }

    // Up to d >= 1 steps of the gain gain, all tying or none (the tie
    // algebra of step_model/binade.h): as many as keep m below 2^53, and how
    // many. Inline, defined where the walk takes it (plateaus/walk.cpp).
    inline u64 plateau(u64 gain, bool tie, u64 d);
    // The value the walk's region runs step on, by the tie algebra, with
    // ties or without: m itself.
    u64 run_value() const { return m_; }
    bool run_takes_ties() const { return true; }
    void set_run_value(u64 value) { m_ = value; }

private:
    u64 m_;
};

// Or to the map of a stretch (step_model/binade.h), made before m is known.
class ToMap {
public:
    Map map;

    // All d >= 1 steps, or none where the map outgrows a binade (then it is
    // no longer ready). Inline, as ToSum's.
    inline u64 plateau(u64 gain, bool tie, u64 d);
    // The value the walk's region runs step on: before the map's first tie,
    // P, for steps without ties only; after it, R, which every further step
    // takes by the tie algebra (step_model/binade.h).
    u64 run_value() const { return map.tie ? map.R : map.P; }
    bool run_takes_ties() const { return map.tie; }
    void set_run_value(u64 value) { (map.tie ? map.R : map.P) = value; }
};

// The terms at a .. a + n - 1 of polynomial's arguments (a >= 2, for the
// bound on |t - T| of step_model/polynomial.h) added to target, each step
// bit for bit as the extended steps take it, in the binade whose thresholds
// lie in units 2^-2F (K >= K_q, where q is a whole unit). N holds the exact
// terms, within its limits (step_model/widths.h; checked). Stops where target
// takes fewer steps than a plateau holds (the sum leaves its binade), before
// a term whose gain reaches 2^53, and before a term too near a level whose
// extended term N cannot hold (step_model/terms.h's term_in_units); returns
// the terms taken, and the caller steps on from there.
template <class N, class Target>
u64 walk_binade(Target& target, const Thresholds<N>& thresholds, u64 a, u64 n, const Polynomial& polynomial);

extern template u64 walk_binade<U128, ToSum>(ToSum&, const Thresholds<U128>&, u64, u64, const Polynomial&);
extern template u64 walk_binade<U128, ToMap>(ToMap&, const Thresholds<U128>&, u64, u64, const Polynomial&);
extern template u64 walk_binade<U192, ToSum>(ToSum&, const Thresholds<U192>&, u64, u64, const Polynomial&);
extern template u64 walk_binade<U192, ToMap>(ToMap&, const Thresholds<U192>&, u64, u64, const Polynomial&);
