#include "krok.h"

#include <atomic>
#include <bit>

namespace {

// Steps between two reports of progress: a few milliseconds of work.
constexpr u64 porcja = u64{1} << 20;

std::atomic<u64> zwykle{0};  // krokow_zwyklych

void policz(u64 n) {
    zwykle.fetch_add(n, std::memory_order_relaxed);
}

// The loop of petla, whoever takes the steps: krok_(s, x) is the step, and
// nastepny(x) is x + 1.
template <class X, class Krok, class Nastepny>
double petla_z(double s, X x, u64 n, const Postep& postep, Krok krok_, Nastepny nastepny) {
    for (u64 zrobione = 0; zrobione < n;) {
        const u64 koniec = n - zrobione > porcja ? zrobione + porcja : n;
        for (; zrobione < koniec; ++zrobione) {
            s = krok_(s, x);
            x = nastepny(x);
        }
        if (postep) {
            postep(zrobione, n);
        }
    }
    return s;
}

#if SUMA_JEDNOSTKA_X87

// The x87 unit's own steps, in long double.

long double wyraz_x87(long double a) {
    return (a * a) * 3.0L - (a + a);
}

double do_double_x87(long double v) {
#if FLT_EVAL_METHOD == 2
    // On 32-bit x86 the compiler may keep a double in an 80-bit register and
    // skip the rounding; a store to memory is what rounds it, so force one.
    const volatile double d = static_cast<double>(v);
    return d;
#else
    return static_cast<double>(v);
#endif
}

double krok_x87(double s, long double a) {
    return do_double_x87(wyraz_x87(a) + s);
}

// A whole number held by the x87 unit, below 2^63 in magnitude, stored as a
// 64-bit integer: no rounding happens here.
long long calkowita(long double x) {
    long long w;
    asm("fistpll %0" : "=m"(w) : "t"(x) : "st");
    return w;
}

#endif

} // namespace

Rozszerzona argument(u64 a, const Ulamek& u) {
    // ph * 2^-F exactly: ph's bits with the exponent moved down by F.
    Rozszerzona ulamek(u.ph);
    if (ulamek.wykladnik != 0) {
        ulamek.wykladnik = static_cast<std::uint16_t>(ulamek.wykladnik - u.F);
    }
    if (u.F == 0 || a == 0) {
        return u.F == 0 ? Rozszerzona(a) : ulamek;
    }
    if (a > (~u64{0} - u.ph) >> u.F) {
        return Rozszerzona(a) + ulamek;  // more than 64 bits: rounded (never an argument of a series)
    }
    // a * 2^F + ph as a whole number, its exponent moved down by F.
    Rozszerzona x((a << u.F) + u.ph);
    x.wykladnik = static_cast<std::uint16_t>(x.wykladnik - u.F);
    return x;
}

Rozbior rozbierz(Rozszerzona x) {
    SUMA_ZALOZENIE(x >= 1 && x < dwa_do(64));
    // x = znaczaca * 2^s with -63 <= s <= 0: the whole part is the bits above
    // 2^0, the fraction those below, without the zeros below its last bit.
    const int s = skala(x);
    if (s >= 0) {
        return {do_u64(x), {}};
    }
    const u64 ph = x.znaczaca & ((u64{1} << -s) - 1);
    if (ph == 0) {
        return {x.znaczaca >> -s, {}};
    }
    const int zera = std::countr_zero(ph);
    return {x.znaczaca >> -s, {ph >> zera, -s - zera}};
}

#if SUMA_JEDNOSTKA_X87

Rozszerzona poprzedni(Rozszerzona x) {
    return Rozszerzona(do_long_double(x) - 1.0L);
}

Rozszerzona wyraz(Rozszerzona a) {
    return Rozszerzona(wyraz_x87(do_long_double(a)));
}

double krok(double s, Rozszerzona a) {
    policz(1);
    return krok_x87(s, do_long_double(a));
}

Rozszerzona wzor_zamkniety(Rozszerzona n) {
    const long double x = do_long_double(n);
    return Rozszerzona(x * (x + 1.0L) * (2.0L * x - 1.0L) / 2.0L);
}

double petla(double s, Rozszerzona a, u64 n, const Postep& postep) {
    policz(n);
    return petla_z(
        s, do_long_double(a), n, postep, [](double s_, long double x) { return krok_x87(s_, x); },
        [](long double x) { return x + 1.0L; });
}

bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u) {
    // t * 2^-f is exact, and it is the significand, in [2^63, 2^64), exactly
    // where the term's scale is f; a term of any other scale lies outside.
    // The range is checked on t * 2^-f itself: a term one scale below with
    // all 64 bits set gives 2^63 - 1/2, which the store as an integer would
    // round to 2^63.
    const long double do_skali = do_long_double(dwa_do(-f));
    long double x = do_long_double(argument(a, u));
    bool w_skali = true;
    for (u64 i = 0; i < n; ++i) {
        const long double m = wyraz_x87(x) * do_skali;
        w_skali &= m >= 0x1p63L && m < 0x1p64L;
        v[i] = static_cast<u64>(calkowita(m - 0x1p63L));
        x += 1.0L;
    }
    return w_skali;
}

#else

Rozszerzona poprzedni(Rozszerzona x) {
    return x - 1;
}

Rozszerzona wyraz(Rozszerzona a) {
    return model::wyraz(a);
}

double krok(double s, Rozszerzona a) {
    policz(1);
    return model::krok(s, a);
}

Rozszerzona wzor_zamkniety(Rozszerzona n) {
    return model::wzor_zamkniety(n);
}

double petla(double s, Rozszerzona a, u64 n, const Postep& postep) {
    policz(n);
    return petla_z(
        s, a, n, postep, [](double s_, Rozszerzona x) { return model::krok(s_, x); },
        [](Rozszerzona x) { return model::plus_jeden(x); });
}

bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u) {
    // The term's significand is t / 2^f where its scale is f.
    Rozszerzona x = argument(a, u);
    for (u64 i = 0; i < n; ++i) {
        const Rozszerzona t = model::wyraz(x);
        if (skala(t) != f || t.znak || t.wykladnik == 0) {
            return false;
        }
        v[i] = t.znaczaca - (u64{1} << 63);
        x = model::plus_jeden(x);
    }
    return true;
}

#endif

u64 krokow_zwyklych() {
    return zwykle.load(std::memory_order_relaxed);
}
