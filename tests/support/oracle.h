#pragma once

#include <cstdint>

// The series evaluated independently of the program, with MPFR: every extended
// operation is an MPFR operation at 64 bits rounded to nearest (ties to even),
// with the extended exponent range, and every return of a call is rounded to
// 53 bits. The arguments are walked down by subtracting 1 as the recursion
// does; where that stops changing the argument the base is the closed form
// x(x + 1)(2x - 1)/2, each operation rounded to 64 bits, then to 53.
double oracle(long double x);

// The term (a * a) * 3 - (a + a) of the same emulation, for a whole a.
long double oracle_term(std::uint64_t a);

// The same emulation from the partial sum s: the steps at a, a + 1, ...,
// a + n - 1 (whole arguments below 2^64), each added and rounded to 53 bits.
double oracle_steps(double s, std::uint64_t a, std::uint64_t n);

// The same from any argument x0 of the extended format (fractional ones too).
double oracle_steps_from(double s, long double x0, std::uint64_t n);
