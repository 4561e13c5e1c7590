// Writes the table of far counts and their series sums, computed once by the
// plain extended steps (petla_wzorcowa.h) from 1 up, as C++ hex-float literals:
// counts past 1e10, whose series no test can afford to step through on each
// run. One pass of whole terms records every whole count on its way; each
// fractional count is a pass of its own. It takes hours.
//
//   generuj_dalekie calkowite   (the whole counts)
//   generuj_dalekie ulamkowe    (the fractional ones)
//
// Each line is flushed as it is found, so a pass cut short keeps what it has.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "petla_wzorcowa.h"

namespace {

// In order: one pass goes through them all.
const std::uint64_t calkowite[] = {
    7'000'000'000,     10'000'000'000,    12'345'678'901,  17'000'000'000,  20'000'000'000,
    30'000'000'000,    50'000'000'000,    77'777'777'777,  100'000'000'000, 200'000'000'000,
    314'159'265'358,   500'000'000'000,   777'777'777'777, 1'000'000'000'000,
};

const long double ulamkowe[] = {
    10'000'000'000.5L, 20'000'000'000.25L, 50'000'000'000.75L, 100'000'000'000.125L,
};

void wypisz(long double x, double s) {
    std::printf("{%LaL, %a},\n", x, s);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generuj_dalekie calkowite|ulamkowe\n");
        return 2;
    }
    if (std::strcmp(argv[1], "calkowite") == 0) {
        double s = 0;
        std::uint64_t n = 0;
        for (std::uint64_t l : calkowite) {
            s = petla_wzorcowa(s, static_cast<long double>(n + 1), l - n);
            n = l;
            wypisz(static_cast<long double>(n), s);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "ulamkowe") == 0) {
        for (long double x : ulamkowe) {
            const auto n = static_cast<std::uint64_t>(x);
            wypisz(x, petla_wzorcowa(0, x - static_cast<long double>(n - 1), n));
        }
        return 0;
    }
    std::fprintf(stderr, "usage: generuj_dalekie calkowite|ulamkowe\n");
    return 2;
}
