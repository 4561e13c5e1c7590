#pragma once

#include <cfloat>
#include <cstdint>

#include "postep.h"

// One call of the series, as the definition rounds it. Shared by every way of
// evaluating the series, so that all of them round alike.

// The term 3a^2 - 2a. Each operation is rounded to extended on its own, in the
// order the series defines; a + a is exact.
inline long double wyraz(long double a) {
    return (a * a) * 3.0L - (a + a);
}

// The rounding to double that every call of the series makes before it returns.
inline double do_double(long double v) {
#if FLT_EVAL_METHOD == 2
    // On 32-bit x86 the compiler may keep a double in an 80-bit register and
    // skip the rounding; a store to memory is what rounds it, so force one.
    volatile double d = static_cast<double>(v);
    return d;
#else
    return static_cast<double>(v);
#endif
}

// The sum after the term at a, given the sum s of the smaller terms: the term
// plus s in extended, rounded to double.
inline double krok(double s, long double a) {
    return do_double(wyraz(a) + s);
}

// The closed form n(n + 1)(2n - 1)/2 of the sum of the terms from 1 to n, in
// extended, each operation rounded in this order.
inline long double wzor_zamkniety(long double n) {
    return n * (n + 1.0L) * (2.0L * n - 1.0L) / 2.0L;
}

// The series bottom up from the partial sum s: n steps at a, a + 1, ..., each
// rounded as above, reporting to postep now and then. Exact for every a below
// 2^64, where each a + 1 is exact and so the arguments are those of the
// recursion, whatever their fraction.
double petla(double s, long double a, std::uint64_t n, const Postep& postep);
