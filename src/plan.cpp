#include "plan.h"

#include <algorithm>
#include <cmath>

#include "binada.h"
#include "krok.h"

namespace {

// The exact sum of the terms from a to b - 1 (each plus the fraction phi), in
// extended: close enough to the rounded partial sums to tell in which binade
// they will be. 3(i + phi)^2 - 2(i + phi) = 3i^2 - 2i + 6 phi i + 3 phi^2 - 2 phi.
long double suma_wyrazow(u64 a, u64 b, long double phi) {
    const auto x = static_cast<long double>(a - 1), y = static_cast<long double>(b - 1);
    const long double liniowe = (y * (y + 1) - x * (x + 1)) / 2;
    return wzor_zamkniety(y) - wzor_zamkniety(x) + 6 * phi * liniowe + (y - x) * (3 * phi * phi - 2 * phi);
}

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it (the drift before a0 is in s already). The margin is 32
// times that, and at least 2^-16.
long double margines(u64 n) {
    return std::max(0x1p-16L, std::ldexp(static_cast<long double>(n), -48));
}

// The first c in [a, koniec] at which spelnia(c) holds, for a property that
// once true stays true; koniec if none before it does.
template <class Wlasnosc>
u64 pierwszy(u64 a, u64 koniec, Wlasnosc spelnia) {
    while (a < koniec) {
        const u64 srodek = a + (koniec - a) / 2;
        if (spelnia(srodek)) {
            koniec = srodek;
        } else {
            a = srodek + 1;
        }
    }
    return koniec;
}

// The first c in [a, koniec] at which the sum before term c, s plus the terms
// from a0 to c - 1, reaches granica; koniec if none does.
u64 pierwszy_od(long double s, u64 a0, u64 a, u64 koniec, long double granica, long double phi) {
    return pierwszy(a, koniec, [&](u64 c) { return s + suma_wyrazow(a0, c, phi) >= granica; });
}

// The unit 2^k of the binade of a sum S > 0 (the last place of the double).
long double ostatnie_miejsce(long double S) {
    return std::ldexp(1.0L, std::ilogb(S) - 52);
}

} // namespace

std::vector<Przedzial> planuj(double s, u64 a0, u64 n, const Ulamek& u) {
    const long double phi = argument(0, u);
    const u64 koniec = a0 + n;
    // First the binades alone.
    std::vector<Przedzial> binady;
    auto dodaj = [&](u64 a, u64 b, int k) {
        if (a < b) {
            binady.push_back({a, b - a, k, Forma{}});
        }
    };
    const long double m = margines(n);
    u64 a = a0;
    for (int k = rozloz(s, u.F == 0).k; a < koniec; ++k) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const long double granica = std::ldexp(1.0L, 53 + k);
        const u64 przed = pierwszy_od(s, a0, a, koniec, granica * (1 - m), phi);
        const u64 po = pierwszy_od(s, a0, przed, koniec, granica * (1 + m), phi);
        // The terms up to przed - 2 leave the sum below the margin; from term
        // przed - 1 on it may cross, and from term po on it has crossed.
        const u64 brzeg = std::max(a, przed == koniec ? koniec : przed - 1);
        dodaj(a, brzeg, k);
        dodaj(brzeg, po, -1);
        a = po;
    }
    // Then each cut where the form of the terms changes.
    std::vector<Przedzial> plan;
    for (const Przedzial& p : binady) {
        for (u64 b = p.a; b < p.a + p.n;) {
            const u64 nastepna = nastepna_forma(b, u);
            const u64 do_ = nastepna == 0 ? p.a + p.n : std::min(nastepna, p.a + p.n);
            plan.push_back({b, do_ - b, p.k, forma(b, u)});
            b = do_;
        }
    }
    return plan;
}

u64 przed_plaskowyzami(double s, u64 a0, u64 n, double wyrazow, const Ulamek& u) {
    const long double phi = argument(0, u);
    auto placi = [&](u64 i) {
        const long double S = s + suma_wyrazow(a0, a0 + i, phi);
        const long double x = static_cast<long double>(a0 + i) + phi;
        return S > 0 && ostatnie_miejsce(S) >= wyrazow * (6 * x - 2);
    };
    return pierwszy(0, n, placi);
}

double plaskowyzow(double s, u64 a0, u64 od, u64 n, const Ulamek& u) {
    // T grows by about 6x per term: the levels of [x0, x1) number about
    // (T(x1) - T(x0)) / 2^k, with 2^k from the sum at x0, over pieces short
    // enough that 2^k and 6x change little within one. The ties of a level
    // span 2^(k-11) of T's growth, so 2^(k-11) / 6x terms.
    const long double phi = argument(0, u);
    auto T = [&](long double x) { return 3 * x * x - 2 * x; };
    long double razem = 0;
    for (u64 i = od; i < n;) {
        const u64 krok = std::max<u64>(1, std::min(n - i, (a0 + i) / 64));
        const long double S = s + suma_wyrazow(a0, a0 + i, phi);
        const long double x0 = static_cast<long double>(a0 + i) + phi;
        if (S > 0) {
            const long double jednostka = ostatnie_miejsce(S);
            const long double poziomy = (T(x0 + static_cast<long double>(krok)) - T(x0)) / jednostka;
            razem += poziomy * (1 + std::min(1.0L, jednostka / 2048 / (6 * x0)));
        }
        i += krok;
    }
    return static_cast<double>(razem);
}
