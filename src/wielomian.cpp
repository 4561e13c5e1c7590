#include "wielomian.h"

#include <algorithm>
#include <cmath>

#include "szukaj.h"

Wielomian::Wielomian(const Ulamek& u)
    : u_(u), phi_(std::ldexp(static_cast<double>(u.ph), -u.F)), skala_(std::ldexp(1.0, -2 * u.F)) {}

template <class N>
Pierwszy<N> Wielomian::ile_nie_wiecej(u64 a, u64 ile, N V, N Ta) const {
    if (ile == 0) {
        return {};
    }
    const double d = wzrost_odwrotny(x(a), przyblizenie(V - Ta) * skala_);
    const u64 zgadniete = !(d >= 1) ? 1 : d >= static_cast<double>(ile) ? ile : static_cast<u64>(d) + 1;
    const u64 koniec = pierwszy_od(1, ile, zgadniete, [&](u64 i) { return V < T<N>(a + i); });
    return {koniec, koniec < ile ? T<N>(a + koniec) : N{}};
}

template Pierwszy<U128> Wielomian::ile_nie_wiecej<U128>(u64, u64, U128, U128) const;
template Pierwszy<U192> Wielomian::ile_nie_wiecej<U192>(u64, u64, U192, U192) const;

double wzrost_odwrotny(double x, double D) {
    // In the form without cancellation, 2D / (b + sqrt(b^2 + 12D)) with
    // b = 6x - 2; where 3D/b^2 is tiny, one Newton step from D/b, which
    // spares the square root.
    const double b = 6 * x - 2;
    const double r = 1 / b;
    const double w = D * r;
    return w < b * 0x1p-24 ? w * (1 - 3 * w * r) : 2 * D / (b + std::sqrt(b * b + 12 * D));
}

u64 siega(double s, double x, u64 od, u64 do_, double g, double na_wyraz) {
    return pierwszy(od, do_, [&](u64 d) {
        const auto y = static_cast<double>(d);
        return s + suma_przyblizona(x, y) + y * na_wyraz >= g;
    });
}
