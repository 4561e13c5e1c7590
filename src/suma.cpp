#include "suma.h"

#include <cstdint>

#include "krok.h"
#include "szybka.h"

namespace {

constexpr long double dwa_do_64 = 18446744073709551616.0L;

// phi in [0, 1) as ph * 2^-F with the fewest bits F (at most 64: phi is
// exact in extended).
Ulamek ulamek(long double phi) {
    Ulamek u;
    while (phi != 0 && u.F < 64) {
        phi *= 2;  // exact
        const bool bit = phi >= 1.0L;
        u.ph = (u.ph << 1) | static_cast<std::uint64_t>(bit);
        phi -= bit ? 1.0L : 0.0L;
        ++u.F;
    }
    return u;
}

} // namespace

double suma(long double x) {
    return suma(x, Postep{});
}

double suma(long double x, const Postep& postep) {
    if (!(x >= 1.0L)) {  // ordered: NaN is not at least 1
        return 0;
    }
    if (x - 1.0L == x) {  // the recursion would never reach its end
        return do_double(wzor_zamkniety(x));  // the closed form, rounded once
    }
    // Short series, and the at most two steps that lead from above 2^64 to
    // the range where every step is exact, nest as the definition reads.
    if (x < static_cast<long double>(glebokosc + 1) || x >= dwa_do_64) {
        return do_double(wyraz(x) + suma(x - 1.0L, postep));
    }
    // floor(x) terms: x, x - 1, ..., x - (n - 1), the last one not below 1,
    // summed from the last one up with the same roundings.
    const auto n = static_cast<std::uint64_t>(x);
    const long double najmniejszy = x - static_cast<long double>(n - 1);
    // Blocks of terms at a time, whole or with the count's own fraction: the
    // arguments are 1 + phi, 2 + phi, ..., n + phi.
    return dalej(0, 1, n, postep, ulamek(najmniejszy - 1.0L));
}
