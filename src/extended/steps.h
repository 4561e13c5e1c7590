#pragma once

#include "extended/extended.h"
#include "ground/fraction.h"
#include "ground/platform.h"
#include "ground/progress.h"

// The steps of the series in the x87 80-bit extended format, as its
// definition rounds them: the one door through which every value of extended
// arithmetic that decides a bit of the result passes. Behind it, where
// SUMA_X87_UNIT (ground/platform.h), the x87 unit itself computes them: it is
// quicker there. Everywhere else (64-bit Arm, where long double is quad; x86
// with SUMA_NO_X87) the model of extended/extended.h does, in integers, bit for bit
// alike. The unit computes them at the control word full_control_word
// (ground/x87_control_word.h), which the series holds while it runs (series/suma.h, series/sum_from.h);
// these functions assume it and set nothing.
//
// "The extended term" (or the x87 term) of an argument is the term with the
// x87 unit's roundings, whichever computes it here: the same bits.
//
// The rest of the program holds extended values as Extended and computes
// nothing of them itself. What it may do with them, all exact and free of any
// rounding: compare them, read their fields and scale, change their sign,
// make them from integers and doubles and turn them into doubles, long
// doubles and integers (extended/extended.h). Every operation that rounds, or
// could, is a function of this door. The compiler holds everyone to that:
// the model's operators live in namespace model, which argument-dependent
// lookup does not search, so that a + b on Extended values compiles only
// where a file asks for them by name, as steps.cpp does (a test checks that
// it fails elsewhere).

// The argument a + ph * 2^-F: made without arithmetic from the whole number
// a * 2^F + ph, which is below 2^64 for every argument of a series
// (ground/fraction.h); rounded to extended where it is not.
Extended argument(u64 a, const Fraction& u);

// x - 1, rounded to extended: the step down of the recursion. Exact for
// every x from 1 below 2^64; above, it may round (back to x, from 2^65 on).
Extended step_down(Extended x);

// A count x with 1 <= x < 2^64 taken apart, exactly and without arithmetic:
// x = n + ph * 2^-F with n = floor(x) whole and the fraction u. The series of
// x then has the n arguments 1 + u, 2 + u, ..., n + u.
struct CountParts {
    u64 n = 0;
    Fraction u;
};
CountParts split_count(Extended x);

// The term (a * a) * 3 - (a + a), each operation rounded to extended on its
// own, in this order; a + a is exact.
Extended term(Extended a);

// The sum after the term at a, given the sum s of the smaller terms: the term
// plus s in extended, rounded to double.
double step(double s, Extended a);

// The sum after n >= 1 steps from a sum s that is not finite, the first at
// a: an infinity stays what it is, and a NaN what its first step makes it,
// so one step gives what all n would. Every way of summing takes this one.
double steps_from_not_finite(double s, Extended a);

// The closed form n(n + 1)(2n - 1)/2 of the sum of the terms from 1 to n, in
// extended, each operation rounded in this order.
Extended closed_form(Extended n);

// The series bottom up from the partial sum s: n steps at a, a + 1, ..., each
// rounded as above, reporting (steps done, n) to progress now and then. Each
// a + 1 is exact, and so the arguments are those of the recursion, while
// every argument up to the last, fraction included, has at most 64
// significant bits: a * 2^F + ph below 2^64, as for every argument of a
// series.
double plain_loop(double s, Extended a, u64 n, const Progress& progress);

// The extended terms at a .. a + n - 1 (each plus the fraction u) held at
// the scale 2^f less 2^63 (the form `extended` of step_model/terms.h): v = t / 2^f
// - 2^63, for terms t whose last significant bit is 2^f. False if one of them
// is of another scale (or negative), whatever its bits; v is then not used.
bool fill_terms(u64* v, u64 a, u64 n, int f, const Fraction& u);

// The plain extended steps that step and plain_loop have taken in this process,
// on every thread: every way of summing the series falls back to them where
// its integers cannot carry a step, and that never costs a bit, only time.
// So tests watch this count, to see a way fall back more than it should.
u64 plain_steps_taken();
