#pragma once

#include <cstdint>

#include "suma.h"

// The largest argument that the integer evaluation takes: every term 3a^2 - 2a
// is then an exact 64-bit integer with room left for its rounding.
inline constexpr std::uint64_t szybki_limit = 2'400'000'000;

// The partial sum after the terms at a, a + 1, ..., a + n - 1 (whole arguments)
// have been added one by one to the partial sum s, each step rounded as the
// series rounds it: bit for bit what petla(s, a, n) gives. Where the arguments
// stay within 1..szybki_limit and s is a whole number, whole blocks of terms
// are summed in integer arithmetic on all cores; anything else takes the
// plain steps. Reports progress to postep like petla.
double dalej(double s, std::uint64_t a, std::uint64_t n, const Postep& postep);
