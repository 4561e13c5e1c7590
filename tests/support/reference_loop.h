#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "ground/fraction.h"

// The series bottom up in the plainest form there is, kept apart from the
// program as the reference for its faster evaluations, in the platform's own
// long double: the x87 unit's arithmetic on x86, where the tests that use it
// run. From the partial sum s, n steps at a, a + 1, ..., each term
// (a * a) * 3 - (a + a) and each sum in extended, each sum rounded to double.

// The first whole argument whose square rounds in extended.
inline constexpr std::uint64_t two_to_32 = std::uint64_t{1} << 32;

inline long double reference_term(long double a) {
    return (a * a) * 3.0L - (a + a);
}

inline double reference_to_double(long double v) {
#if FLT_EVAL_METHOD == 2
    // Where doubles are computed in the x87 unit's registers (32-bit x86),
    // the compiler may keep the sum there unrounded; a store rounds it.
    const volatile double rounded = static_cast<double>(v);
    return rounded;
#else
    return static_cast<double>(v);
#endif
}

inline double reference_loop(double s, long double a, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        s = reference_to_double(reference_term(a) + s);
        a += 1.0L;
    }
    return s;
}

// The argument a + ph * 2^-F in long double.
inline long double reference_argument(std::uint64_t a, const Fraction& u) {
    return static_cast<long double>(a) + std::ldexp(static_cast<long double>(u.ph), -u.F);
}

// The closed form n(n + 1)(2n - 1)/2 of the sum of the terms from 1 to n.
inline long double reference_closed_form(long double n) {
    return n * (n + 1) * (2 * n - 1) / 2;
}

// The sum of the terms at 1 + phi, 2 + phi, ..., a - 1 + phi from their
// closed form, rounded to double: a partial sum such as a series reaches at
// a, an input to start from (not an expected value).
inline double sum_before(std::uint64_t a, long double phi = 0) {
    const auto n = static_cast<long double>(a - 1);
    return static_cast<double>(reference_closed_form(n) + 6 * phi * (n * (n + 1) / 2) + n * (3 * phi * phi - 2 * phi));
}
