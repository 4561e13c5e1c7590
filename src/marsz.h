#pragma once

#include "binada.h"
#include "dlugie.h"
#include "ulamek.h"
#include "wielomian.h"

// The walk of the plateaus (plaskowyz.h) within one binade of the sum: from a
// term, where it stands against the levels (binada.h's classifier, with the
// margin eps of wielomian.h); how far the plateau it lies on reaches, from
// the exact polynomial; the plateau applied at once; and so on to the next.
// Terms within eps of a level take the extended term itself (krok.h).

// Where the plateaus go: to m itself, which must stay below 2^53.
class DoSumy {
public:
    explicit DoSumy(u64 m) : m_(m) {}
    u64 m() const { return m_; }

    // Up to d >= 1 steps of the gain przyrost, all tying or none (the tie
    // algebra of binada.h): as many as keep m below 2^53, and how many.
    u64 plaskowyz(u64 przyrost, bool remis, u64 d);

private:
    u64 m_;
};

// Or to the map of a stretch (binada.h), made before m is known.
class DoMapy {
public:
    Mapa mapa;

    // All d >= 1 steps, or none where the map outgrows a binade (then it is
    // no longer gotowa).
    u64 plaskowyz(u64 przyrost, bool remis, u64 d);
};

// Plateau after plateau from a, for at most n terms of the arguments
// a + ph * 2^-F (wielomian at them, u their fraction), in the binade of the
// thresholds P (in units 2^-2F, K >= K_q), into cel; a >= 2, for the bound
// on |t - T| of wielomian.h. Stops where cel takes
// fewer steps than a plateau has (the sum leaves its binade), and where a
// term is more than N or the binade can take; returns the terms taken.
// Counts the plateaus in plaskowyze.
template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze);

extern template u64 krocz<U128, DoSumy>(DoSumy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
extern template u64 krocz<U128, DoMapy>(DoMapy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
extern template u64 krocz<U192, DoSumy>(DoSumy&, const Progi<U192>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
