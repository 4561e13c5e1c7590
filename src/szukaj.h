#pragma once

#include <cstdint>

// The first d in [lo, hi) at which spelnia(d) holds, for a property that once
// true stays true (false, ..., false, true, ..., true); hi where none does.
// Halving: about 64 calls at most.
template <class Wlasnosc>
constexpr std::uint64_t pierwszy(std::uint64_t lo, std::uint64_t hi, Wlasnosc spelnia) {
    while (lo < hi) {
        const std::uint64_t srodek = lo + (hi - lo) / 2;
        if (spelnia(srodek)) {
            hi = srodek;
        } else {
            lo = srodek + 1;
        }
    }
    return hi;
}

// The same, starting from a guess: steps that double out from it, to a
// bracket, then halving. About 2 log2 of the guess's error, plus 2 calls.
template <class Wlasnosc>
constexpr std::uint64_t pierwszy_od(std::uint64_t lo, std::uint64_t hi, std::uint64_t zgadniete, Wlasnosc spelnia) {
    if (lo >= hi) {
        return hi;
    }
    const std::uint64_t c = zgadniete < lo ? lo : zgadniete >= hi ? hi - 1 : zgadniete;
    if (spelnia(c)) {
        hi = c;
        for (std::uint64_t skok = 1; hi > lo; skok *= 2) {
            const std::uint64_t d = hi - (skok < hi - lo ? skok : hi - lo);
            if (!spelnia(d)) {
                lo = d + 1;
                break;
            }
            hi = d;
        }
    } else {
        lo = c + 1;
        for (std::uint64_t skok = 1; lo < hi; skok *= 2) {
            const std::uint64_t d = lo + (skok < hi - lo ? skok : hi - lo) - 1;
            if (spelnia(d)) {
                hi = d;
                break;
            }
            lo = d + 1;
        }
    }
    return pierwszy(lo, hi, spelnia);
}
