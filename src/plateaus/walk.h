#pragma once

#include "ground/fraction.h"
#include "ground/wide_integers.h"
#include "step_model/binade.h"
#include "step_model/polynomial.h"

// The walk of the plateaus (plateaus/plateaus.h) within one binade of the sum: from a
// term, where it stands against the levels (step_model/binade.h's classifier, with the
// margin eps of step_model/polynomial.h); how far the plateau it lies on reaches, from
// the exact polynomial; the plateau applied at once; and so on to the next.
// Terms within eps of a level take the extended term itself (extended/steps.h).

// Where the plateaus go: to m itself, which must stay below 2^53.
class ToSum {
public:
    explicit ToSum(u64 m) : m_(m) {}
    u64 m() const { return m_; }

    // Up to d >= 1 steps of the gain gain, all tying or none (the tie
    // algebra of step_model/binade.h): as many as keep m below 2^53, and how many.
    u64 plateau(u64 gain, bool tie, u64 d);

private:
    u64 m_;
};

// Or to the map of a stretch (step_model/binade.h), made before m is known.
class ToMap {
public:
    Map map;

    // All d >= 1 steps, or none where the map outgrows a binade (then it is
    // no longer ready).
    u64 plateau(u64 gain, bool tie, u64 d);
};

// Plateau after plateau from a, for at most n terms of the arguments
// a + ph * 2^-F (polynomial at them, u their fraction), in the binade of the
// thresholds P (in units 2^-2F, K >= K_q), into target; a >= 2, for the bound
// on |t - T| of step_model/polynomial.h. Stops where target takes
// fewer steps than a plateau has (the sum leaves its binade), and where a
// term is more than N or the binade can take; returns the terms taken.
// Counts the plateaus in plateau_count.
template <class N, class Target>
u64 walk_binade(Target& target, const Thresholds<N>& P, u64 a, u64 n, const Polynomial& polynomial, const Fraction& u,
                u64& plateau_count);

extern template u64 walk_binade<U128, ToSum>(ToSum&, const Thresholds<U128>&, u64, u64, const Polynomial&,
                                             const Fraction&, u64&);
extern template u64 walk_binade<U128, ToMap>(ToMap&, const Thresholds<U128>&, u64, u64, const Polynomial&,
                                             const Fraction&, u64&);
extern template u64 walk_binade<U192, ToSum>(ToSum&, const Thresholds<U192>&, u64, u64, const Polynomial&,
                                             const Fraction&, u64&);
