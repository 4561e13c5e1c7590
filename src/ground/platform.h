#pragma once

#include <cfloat>
#include <cstdint>

// What the program takes from the compiler and the processor, decided here
// once: the processor, the format of long double, whether the x87 unit does
// the steps, and that the compiler is GCC or clang. Other files test a
// compiler's macro only where the code itself must differ by it, and say so
// there: the 128-bit integer type (ground/wide_integers.h), how doubles are kept
// on 32-bit x86 (FLT_EVAL_METHOD, extended/steps.cpp), how wide a long double
// that is not the x87 format is (LDBL_MANT_DIG, extended/extended.cpp's
// to_long_double), clang's and GCC's ways to compile a region for an
// instruction set (blocks/kernels/vector_kernel.inc); the console, the
// stack left to a thread (ground/stack.cpp) and the cores the process may
// run on (ground/parallel.cpp) test the system (_WIN32, __linux__).
//
// The compiler: GCC or clang (GNU C++). The x87 steps use GNU inline
// assembly, the kernels GNU vector types and per-function instruction sets.
// No other compiler is built or tested.
#if !defined(__GNUC__)
#error "suma is built with GCC or clang (GNU C++: inline assembly, vector types, target attributes)"
#endif

// Every bit of the result rests on IEEE 754 rounding, signed zeros,
// infinities and NaNs behaving as the standard says: -ffast-math (or
// -ffinite-math-only) lets the compiler reassociate and drop them.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "suma must not be built with -ffast-math or -ffinite-math-only"
#endif

using u64 = std::uint64_t;

// The processor (defined or not).
#if defined(__i386__) || defined(__x86_64__)
#define SUMA_X86 1  // x86, 32- or 64-bit: an x87 unit, SSE2 at least where the kernels run
#endif
#if defined(__aarch64__)
#define SUMA_ARM64 1  // 64-bit Arm: Advanced SIMD, no x87 unit
#endif

// 1 where long double is the x87 80-bit format itself (x86 with GCC or clang
// on Linux and MinGW), so that its bytes are the format's; 0 elsewhere
// (64-bit Arm, where it is IEEE quad).
#if defined(SUMA_X86) && LDBL_MANT_DIG == 64
#define SUMA_LONG_DOUBLE_X87 1
#else
#define SUMA_LONG_DOUBLE_X87 0
#endif

// 1 where the x87 unit itself does the extended steps (extended/steps.h); 0 where the
// software model does: without the unit, or with SUMA_NO_X87 for tests.
#if SUMA_LONG_DOUBLE_X87 && !defined(SUMA_NO_X87)
#define SUMA_X87_UNIT 1
#else
#define SUMA_X87_UNIT 0
#endif

// 1 where the compiler instruments the code for AddressSanitizer
// (-fsanitize=address, through SUMA_SANITIZE or given by hand), whose
// frames are several times larger (series/suma.cpp's nested calls); GCC
// says so by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define SUMA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUMA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SUMA_ADDRESS_SANITIZER
#define SUMA_ADDRESS_SANITIZER 0
#endif

// The assumptions the code states, checked, each where it is relied on.
// Either aborts with the assumption's text, file and line where it fails.
//
// SUMA_REQUIRE: a unit's precondition at its entry (the range of an
// argument, the width a value must fit), checked in every build. Each costs
// a comparison or two once a call, where a breach would give a wrong sum
// without a word.
//
// SUMA_CHECK: an invariant inside a unit, in its inner loops as often as not.
// The sanitizer build (SUMA_SANITIZE), builds with SUMA_CHECKS (the test
// command's clang build, with the x87 unit's steps) and debug builds check
// it; release builds leave it out, its expression not evaluated.
//
// SUMA_CHECKING is 1 in those builds, for a check that needs more than one
// expression (a state recomputed from scratch and compared).
[[noreturn]] void suma_check_failed(const char* condition, const char* file, int line);
#define SUMA_REQUIRE(condition) ((condition) ? static_cast<void>(0) : suma_check_failed(#condition, __FILE__, __LINE__))
#if defined(SUMA_SANITIZE) || defined(SUMA_CHECKS) || !defined(NDEBUG)
#define SUMA_CHECKING 1
#define SUMA_CHECK(condition) SUMA_REQUIRE(condition)
#else
#define SUMA_CHECKING 0
#define SUMA_CHECK(condition) static_cast<void>(0)
#endif
