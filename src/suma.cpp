#include "suma.h"

#include <bit>
#include <cstdint>

#include "krok.h"
#include "szybka.h"

namespace {

const Rozszerzona dwa_do_64 = dwa_do(64);

// phi in [0, 1) as ph * 2^-F with the fewest bits F: its significand without
// the zeros below its last bit (at most 64 bits: phi is exact in extended).
Ulamek ulamek(Rozszerzona phi) {
    if (phi.znaczaca == 0) {
        return {};
    }
    const int zera = std::countr_zero(phi.znaczaca);  // phi = m * 2^skala, skala < 0
    return {phi.znaczaca >> zera, -skala(phi) - zera};
}

// A short series, nested as the definition reads: x below glebokosc + 1.
// Nothing but x lives in its frame, so that glebokosc of them fit any stack.
double zagniezdzona(Rozszerzona x) {
    return x >= 1 ? krok(zagniezdzona(x - 1), x) : 0;  // ordered: NaN is not at least 1
}

double suma_od(Rozszerzona x, const Postep& postep) {
    if (!(x >= 1)) {  // ordered: NaN is not at least 1
        return 0;
    }
    if (x - 1 == x) {  // the recursion would never reach its end
        return do_double(wzor_zamkniety(x));  // the closed form, rounded once
    }
    if (x < Rozszerzona(glebokosc + 1)) {
        return zagniezdzona(x);
    }
    // The at most two steps that lead from above 2^64 to the range where
    // every step is exact nest as the definition reads.
    if (x >= dwa_do_64) {
        return krok(suma_od(x - 1, postep), x);
    }
    // floor(x) terms: x, x - 1, ..., x - (n - 1), the last one not below 1,
    // summed from the last one up with the same roundings.
    const u64 n = do_u64(x);
    const Rozszerzona najmniejszy = x - Rozszerzona(n - 1);
    // Blocks of terms at a time, whole or with the count's own fraction: the
    // arguments are 1 + phi, 2 + phi, ..., n + phi.
    return dalej(0, 1, n, postep, ulamek(najmniejszy - 1));
}

} // namespace

double suma(long double x) {
    return suma_od(Rozszerzona(x), Postep{});
}

double suma(long double x, const Postep& postep) {
    return suma_od(Rozszerzona(x), postep);
}
