#include "suma.h"

#include <cstdint>

#include "krok.h"
#include "szybka.h"

namespace {

constexpr long double dwa_do_64 = 18446744073709551616.0L;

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
    if (najmniejszy == 1.0L) {
        return dalej(0, 1, n, postep);  // whole counts: whole blocks of terms at a time
    }
    return petla(0, najmniejszy, n, postep);
}
