#include "suma.h"

#include "dalej.h"
#include "krok.h"
#include "slowo_x87.h"

namespace {

const Rozszerzona dwa_do_64 = dwa_do(64);

// A short series, nested as the definition reads: x below glebokosc + 1.
// Nothing but x lives in its frame, so that glebokosc of them fit any stack.
double zagniezdzona(Rozszerzona x) {
    return x >= 1 ? krok(zagniezdzona(poprzedni(x)), x) : 0;  // ordered: NaN is not at least 1
}

double suma_od(Rozszerzona x, const Postep& postep) {
    if (!(x >= 1)) {  // ordered: NaN is not at least 1
        return 0;
    }
    if (poprzedni(x) == x) {  // the recursion would never reach its end
        return do_double(wzor_zamkniety(x));  // the closed form, rounded once
    }
    if (x < Rozszerzona(glebokosc + 1)) {
        return zagniezdzona(x);
    }
    // From 2^64 to 2^65 the extended values are the even numbers (64 bits of
    // significand), and x - 1 lies halfway between x - 2 and x: it rounds to
    // the one whose significand is even, x itself where x is a multiple of 4
    // (so the closed form, above),
    // else x - 2, a multiple of 4. That is the closed form again, but for
    // x - 2 = 2^64, whose x - 1 = 2^64 - 1 is exact. From 2^65 on x - 1 rounds
    // back to x. So the steps here are 2^64 + 2 and 2^64, or 2^64 alone, at
    // most two, nested as the definition reads.
    if (x >= dwa_do_64) {
        return krok(suma_od(poprzedni(x), postep), x);
    }
    // floor(x) terms: x, x - 1, ..., the last one not below 1, summed from
    // the last one up with the same roundings: the arguments 1 + phi, 2 +
    // phi, ..., n + phi, whole or with the count's own fraction.
    const Rozbior r = rozbierz(x);
    return dalej(0, 1, r.n, postep, r.u);
}

double suma_w_pelnej_precyzji(long double x, const Postep& postep) {
    const PelneSlowoX87 slowo;
    return suma_od(Rozszerzona(x), postep);
}

} // namespace

double suma(long double x) {
    return suma_w_pelnej_precyzji(x, Postep{});
}

double suma(long double x, const Postep& postep) {
    return suma_w_pelnej_precyzji(x, postep);
}
