#pragma once

#include <bit>
#include <cstdint>

// A double's 64 bits, to compare results bit for bit: two doubles that are
// equal as numbers may differ here (+0 and -0), and two NaNs compare here as
// they never do as numbers.
inline std::uint64_t bits_of(double v) {
    return std::bit_cast<std::uint64_t>(v);
}
