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
