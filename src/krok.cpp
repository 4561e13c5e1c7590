#include "krok.h"

namespace {

// Terms between two reports of progress: a few milliseconds of work.
constexpr std::uint64_t porcja = std::uint64_t{1} << 20;

} // namespace

double petla(double s, long double a, std::uint64_t n, const Postep& postep) {
    for (std::uint64_t zrobione = 0; zrobione < n;) {
        const std::uint64_t koniec = n - zrobione > porcja ? zrobione + porcja : n;
        for (; zrobione < koniec; ++zrobione) {
            s = krok(s, a);
            a += 1.0L;
        }
        if (postep) {
            postep(zrobione, n);
        }
    }
    return s;
}
