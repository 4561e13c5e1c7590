#pragma once

#include <cfloat>
#include <cstdint>

#include "postep.h"
#include "rozszerzona.h"
#include "ulamek.h"

// The steps of the series in the x87 80-bit extended format, as its
// definition rounds them: the one door through which every value of extended
// arithmetic that decides a bit of the result passes. Behind it, where the
// platform has an x87 unit and SUMA_BEZ_X87 is not defined (x86, the Windows
// target), the unit itself computes them: it is quicker there. Everywhere
// else (64-bit Arm, where long double is quad; compilers whose long double is
// a double; x86 with SUMA_BEZ_X87) the model of rozszerzona.h does, in
// integers, bit for bit alike and whatever the x87 control word says. The
// rest of the program holds extended values as Rozszerzona and computes
// nothing of them itself.
#if (defined(__i386__) || defined(__x86_64__)) && LDBL_MANT_DIG == 64 && !defined(SUMA_BEZ_X87)
#define SUMA_JEDNOSTKA_X87 1
#else
#define SUMA_JEDNOSTKA_X87 0
#endif

// The argument a + ph * 2^-F, rounded to extended where it has more than 64
// significant bits (never for the arguments of a series).
Rozszerzona argument(u64 a, const Ulamek& u);

// The term (a * a) * 3 - (a + a), each operation rounded to extended on its
// own, in this order; a + a is exact.
Rozszerzona wyraz(Rozszerzona a);

// The sum after the term at a, given the sum s of the smaller terms: the term
// plus s in extended, rounded to double.
double krok(double s, Rozszerzona a);

// The closed form n(n + 1)(2n - 1)/2 of the sum of the terms from 1 to n, in
// extended, each operation rounded in this order.
Rozszerzona wzor_zamkniety(Rozszerzona n);

// The series bottom up from the partial sum s: n steps at a, a + 1, ..., each
// rounded as above, reporting (steps done, n) to postep now and then. Exact
// for every a below 2^64, where each a + 1 is exact and so the arguments are
// those of the recursion, whatever their fraction.
double petla(double s, Rozszerzona a, u64 n, const Postep& postep);

// The terms at a .. a + n - 1 (each plus the fraction u) held at the scale 2^f
// less 2^63 (the form z_x87 of wyrazy.h): v = t / 2^f - 2^63, for terms t
// whose last significant bit is 2^f. False if one of them is not of that scale.
bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u = {});
