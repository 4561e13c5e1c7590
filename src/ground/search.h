#pragma once

#include <cstdint>

// The first d in [lo, hi) at which holds(d) holds, for a property that once
// true stays true (false, ..., false, true, ..., true); hi where none does.
// Halving: about 64 calls at most.
template <class Predicate>
constexpr std::uint64_t first_true(std::uint64_t lo, std::uint64_t hi, Predicate holds) {
    while (lo < hi) {
        const std::uint64_t middle = lo + (hi - lo) / 2;
        if (holds(middle)) {
            hi = middle;
        } else {
            lo = middle + 1;
        }
    }
    return hi;
}

// The same, starting from a guess: steps that double out from it, to a
// bracket, then halving. About 2 log2 of the guess's error, plus 2 calls.
template <class Predicate>
constexpr std::uint64_t first_true_from(std::uint64_t lo, std::uint64_t hi, std::uint64_t guess, Predicate holds) {
    if (lo >= hi) {
        return hi;
    }
    const std::uint64_t c = guess < lo ? lo : guess >= hi ? hi - 1 : guess;
    if (holds(c)) {
        hi = c;
        for (std::uint64_t jump = 1; hi > lo; jump *= 2) {
            const std::uint64_t d = hi - (jump < hi - lo ? jump : hi - lo);
            if (!holds(d)) {
                lo = d + 1;
                break;
            }
            hi = d;
        }
    } else {
        lo = c + 1;
        for (std::uint64_t jump = 1; lo < hi; jump *= 2) {
            const std::uint64_t d = lo + (jump < hi - lo ? jump : hi - lo) - 1;
            if (holds(d)) {
                hi = d;
                break;
            }
            lo = d + 1;
        }
    }
    return first_true(lo, hi, holds);
}
