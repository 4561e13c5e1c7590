#include "suma.h"

#include <cfloat>
#include <cstdint>

namespace {

constexpr long double dwa_do_64 = 18446744073709551616.0L;

// The term 3x^2 - 2x. Each operation is rounded to extended on its own, in the
// order the series defines; x + x is exact.
long double wyraz(long double x) {
    return (x * x) * 3.0L - (x + x);
}

// The rounding to double that every call of the series makes before it returns.
double do_double(long double v) {
#if FLT_EVAL_METHOD == 2
    // On 32-bit x86 the compiler may keep a double in an 80-bit register and
    // skip the rounding; a store to memory is what rounds it, so force one.
    volatile double d = static_cast<double>(v);
    return d;
#else
    return static_cast<double>(v);
#endif
}

// The closed form n(n + 1)(2n - 1)/2 in extended, rounded once to double.
double zamknieta(long double x) {
    return do_double(x * (x + 1.0L) * (2.0L * x - 1.0L) / 2.0L);
}

// Terms between two reports of progress: a few milliseconds of work.
constexpr std::uint64_t porcja = std::uint64_t{1} << 20;

// The series bottom up: n terms from the smallest argument a upward. The sums
// are rounded exactly as the recursion rounds them, so the result is the same.
// Below 2^64 every a + 1 is exact, so the arguments are those of the recursion.
double petla(long double a, std::uint64_t n, const Postep& postep) {
    double s = 0;
    for (std::uint64_t zrobione = 0; zrobione < n;) {
        const std::uint64_t koniec = n - zrobione > porcja ? zrobione + porcja : n;
        for (; zrobione < koniec; ++zrobione) {
            s = do_double(wyraz(a) + s);
            a += 1.0L;
        }
        if (postep) {
            postep(zrobione, n);
        }
    }
    return s;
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
        return zamknieta(x);
    }
    // Short series, and the at most two steps that lead from above 2^64 to
    // the range where every step is exact, nest as the definition reads.
    if (x < static_cast<long double>(glebokosc + 1) || x >= dwa_do_64) {
        return do_double(wyraz(x) + suma(x - 1.0L, postep));
    }
    // floor(x) terms: x, x - 1, ..., x - (n - 1), the last one not below 1.
    const auto n = static_cast<std::uint64_t>(x);
    return petla(x - static_cast<long double>(n - 1), n, postep);
}
