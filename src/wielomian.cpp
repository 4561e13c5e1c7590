/*
 * Estimates in doubles how many terms bring a sum up to a bound.
 */
#include "wielomian.h"

#include <algorithm>
#include <cmath>

#include "szukaj.h"

// ph * 2^-F: ph = 3 with F = 2 gives 0.75.
Wielomian::Wielomian(const Ulamek& u) : u_(u), phi_(std::ldexp(static_cast<double>(u.ph), -u.F)) {}

u64 siega(double s, double x, u64 od, u64 do_, double g, double na_wyraz) {
    return pierwszy(od, do_, [&](u64 d) {
        const auto y = static_cast<double>(d);
        return s + suma_przyblizona(x, y) + y * na_wyraz >= g;
    });
}
