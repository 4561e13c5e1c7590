#include "series/suma.h"

#include <cstddef>

#include "extended/steps.h"
#include "ground/stack.h"
#include "ground/x87_control_word.h"
#include "series/sum_from.h"

namespace {

const Extended two_to_64 = power_of_two(64);

// A short series, nested as the definition reads: x below nesting_depth + 1.
// Nothing but x lives in its frame.
double nested(Extended x) {
    return x >= 1 ? step(nested(step_down(x)), x) : 0;  // ordered: NaN is not at least 1
}

// The stack one nested call takes at most, in bytes: measured at about 30 in
// an optimised build (g++ and clang), 64 (g++) and 120 (clang) unoptimised,
// 130 under AddressSanitizer optimised and 344 unoptimised (clang), so at
// least half as much again; and what the deepest call's step and everything
// below the series need besides.
#if SUMA_ADDRESS_SANITIZER && !defined(__OPTIMIZE__)
constexpr std::size_t nested_call_bytes = 640;
#elif SUMA_ADDRESS_SANITIZER || !defined(__OPTIMIZE__)
constexpr std::size_t nested_call_bytes = 256;
#else
constexpr std::size_t nested_call_bytes = 128;
#endif
constexpr std::size_t stack_reserve = 64 * 1024;

// Whether the calling thread's stack holds a series of `calls` nested calls:
// a small stack (ulimit -s, a thread made small) takes the loop instead,
// which gives the same bits. Asked for every nested series, however short:
// a few system calls a count (the C library reads the process's map of its
// memory), and no frame size assumed of any build.
bool stack_holds(u64 calls) {
    return calls * nested_call_bytes + stack_reserve <= stack_left();
}

double suma_of(Extended x, const Progress& progress) {
    if (!(x >= 1)) {  // ordered: NaN is not at least 1
        return 0;
    }
    if (step_down(x) == x) {               // the recursion would never reach its end
        return to_double(closed_form(x));  // the closed form, rounded once
    }
    // floor(x) calls with a term, and the last one's call of nested(below 1).
    if (x < Extended(nesting_depth + 1) && stack_holds(to_u64(x) + 1)) {
        return nested(x);
    }
    // From 2^64 to 2^65 the extended values are the even numbers (64 bits of
    // significand), and x - 1 lies halfway between x - 2 and x: it rounds to
    // the one whose significand is even, x itself where x is a multiple of 4
    // (so the closed form, above),
    // else x - 2, a multiple of 4. That is the closed form again, but for
    // x - 2 = 2^64, whose x - 1 = 2^64 - 1 is exact. From 2^65 on x - 1 rounds
    // back to x. So at most two steps nest here, as the definition reads:
    // 2^64 + 2 steps to 2^64, and 2^64 to the loop below; 2^64 steps there at
    // once; every other x steps once, to a multiple of 4 whose series is the
    // closed form.
    if (x >= two_to_64) {
        return step(suma_of(step_down(x), progress), x);
    }
    // floor(x) terms: x, x - 1, ..., the last one not below 1, summed from
    // the last one up with the same roundings: the arguments 1 + phi, 2 +
    // phi, ..., n + phi, whole or with the count's own fraction.
    const CountParts parts = split_count(x);
    return sum_from(0, 1, parts.n, progress, parts.u);
}

double suma_at_full_precision(long double x, const Progress& progress) {
    const FullX87ControlWord word;
    return suma_of(Extended(x), progress);
}

}  // namespace

double suma(long double x) {
    return suma_at_full_precision(x, Progress{});
}

double suma(long double x, const Progress& progress) {
    return suma_at_full_precision(x, progress);
}
