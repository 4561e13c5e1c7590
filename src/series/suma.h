#pragma once

#include <cstdint>

#include "ground/progress.h"

// The sum of the terms 3i^2 - 2i for i = x, x - 1, x - 2, ... down to the last
// argument not below 1, computed in the x87 80-bit extended format (extended/steps.h:
// by the x87 unit, or by its model in integers). x is taken as it is where
// long double is that format, and where it is wider (64-bit Arm) rounded to
// it; a double, as the dialogue reads the count, is exact in either.
//
// Every call of the series rounds each operation of its term, (x * x) * 3 - (x + x),
// to extended, adds the rest of the sum (a double) in extended and rounds that
// sum to double. The result is bit for bit that value for every argument for
// which the series ends. An argument below 1, or not a number, gives 0. Where
// subtracting 1 no longer changes the argument (from 2^65 on, multiples of 4
// above 2^64, and infinity) the series never ends; there the result is the closed form x(x + 1)(2x - 1)/2,
// evaluated in extended and rounded once to double (infinity where it overflows).
//
// No bit depends on the caller's x87 control word: the series holds the word
// of ground/x87_control_word.h while it runs, on every thread it uses, and gives the
// caller's back when it ends, however it ends.
double suma(long double x);

// The same value as suma(x), reporting progress to progress when it is set: only
// for series summed by the loop, never for the nested calls of a short one.
double suma(long double x, const Progress& progress);

// The longest series that suma evaluates by nested calls, one per term, where
// the calling thread's stack holds them (ground/stack.h). Longer series, and
// any series on a stack too small for its calls, are summed by a loop with
// the same roundings, so that no count can exhaust the stack (1 MiB on the
// 32-bit Windows target, what ulimit -s says on Linux). 4000 calls take
// under 200 KiB in an optimised build (24 to 48 bytes each, measured); the
// nesting asks for room for 128 bytes a call and 64 KiB besides, about
// 564 KiB, a little over half the Windows stack (series/suma.cpp).
inline constexpr unsigned long long nesting_depth = 4000;
