#pragma once

// The series evaluated independently of the program, with MPFR: every extended
// operation is an MPFR operation at 64 bits rounded to nearest (ties to even),
// with the extended exponent range, and every return of a call is rounded to
// 53 bits. The arguments are walked down by subtracting 1 as the recursion
// does; where that stops changing the argument the base is the closed form
// x(x + 1)(2x - 1)/2, each operation rounded to 64 bits, then to 53.
double wyrocznia(long double x);
