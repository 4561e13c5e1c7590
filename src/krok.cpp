#include "krok.h"

namespace {

// Steps between two reports of progress: a few milliseconds of work.
constexpr u64 porcja = u64{1} << 20;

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

// A whole number held by the x87 unit, stored as a 64-bit integer. It must be
// one already, so no rounding happens here.
long long calkowita(long double x) {
#if defined(__GNUC__)
    long long w;
    asm("fistpll %0" : "=m"(w) : "t"(x) : "st");
    return w;
#else
    return static_cast<long long>(x);
#endif
}

#endif

} // namespace

Rozszerzona argument(u64 a, const Ulamek& u) {
    // ph * 2^-F exactly: ph's bits with the exponent moved by F.
    Rozszerzona ulamek(u.ph);
    if (ulamek.wykladnik != 0) {
        ulamek.wykladnik = static_cast<std::uint16_t>(ulamek.wykladnik - u.F);
    }
    return Rozszerzona(a) + ulamek;
}

#if SUMA_JEDNOSTKA_X87

Rozszerzona wyraz(Rozszerzona a) {
    return Rozszerzona(wyraz_x87(do_long_double(a)));
}

double krok(double s, Rozszerzona a) {
    return krok_x87(s, do_long_double(a));
}

Rozszerzona wzor_zamkniety(Rozszerzona n) {
    const long double x = do_long_double(n);
    return Rozszerzona(x * (x + 1.0L) * (2.0L * x - 1.0L) / 2.0L);
}

double petla(double s, Rozszerzona a, u64 n, const Postep& postep) {
    long double x = do_long_double(a);
    for (u64 zrobione = 0; zrobione < n;) {
        const u64 koniec = n - zrobione > porcja ? zrobione + porcja : n;
        for (; zrobione < koniec; ++zrobione) {
            s = krok_x87(s, x);
            x += 1.0L;
        }
        if (postep) {
            postep(zrobione, n);
        }
    }
    return s;
}

bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u) {
    // t * 2^-f is m exactly where f is the term's scale, and m - 2^63 then
    // lies in [0, 2^63). A term of another scale gives a negative number or
    // overflows: either way bit 63 ends up set.
    const long double do_skali = do_long_double(dwa_do(-f));
    long double x = do_long_double(argument(a, u));
    u64 lub = 0;
    for (u64 i = 0; i < n; ++i) {
        v[i] = static_cast<u64>(calkowita(wyraz_x87(x) * do_skali - 0x1p63L));
        lub |= v[i];
        x += 1.0L;
    }
    return (lub >> 63) == 0;
}

#else

Rozszerzona wyraz(Rozszerzona a) {
    return model::wyraz(a);
}

double krok(double s, Rozszerzona a) {
    return model::krok(s, a);
}

Rozszerzona wzor_zamkniety(Rozszerzona n) {
    return model::wzor_zamkniety(n);
}

double petla(double s, Rozszerzona a, u64 n, const Postep& postep) {
    for (u64 zrobione = 0; zrobione < n;) {
        const u64 koniec = n - zrobione > porcja ? zrobione + porcja : n;
        for (; zrobione < koniec; ++zrobione) {
            s = model::krok(s, a);
            a = model::plus_jeden(a);
        }
        if (postep) {
            postep(zrobione, n);
        }
    }
    return s;
}

bool wypelnij(u64* v, u64 a, u64 n, int f, const Ulamek& u) {
    // The term's significand is t / 2^f where its scale is f.
    Rozszerzona x = argument(a, u);
    for (u64 i = 0; i < n; ++i) {
        const Rozszerzona t = model::wyraz(x);
        if (skala(t) != f || t.znak) {
            return false;
        }
        v[i] = t.znaczaca - (u64{1} << 63);
        x = model::plus_jeden(x);
    }
    return true;
}

#endif
