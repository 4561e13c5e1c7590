#include "plan.h"

#include <algorithm>
#include <cmath>

#include "binada.h"
#include "krok.h"

namespace {

// The exact sum of the terms from a to b - 1, in extended: close enough to the
// rounded partial sums to tell in which binade they will be.
long double suma_wyrazow(u64 a, u64 b) {
    return wzor_zamkniety(static_cast<long double>(b - 1)) -
           wzor_zamkniety(static_cast<long double>(a - 1));
}

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it. The margin is 32 times that, and at least 2^-16.
long double margines(u64 koniec) {
    return std::max(0x1p-16L, std::ldexp(static_cast<long double>(koniec), -48));
}

// The first c in [a, koniec] at which the sum before term c, s plus the terms
// from a0 to c - 1, reaches granica; koniec if none does.
u64 pierwszy_od(long double s, u64 a0, u64 a, u64 koniec, long double granica) {
    while (a < koniec) {
        const u64 srodek = a + (koniec - a) / 2;
        if (s + suma_wyrazow(a0, srodek) >= granica) {
            koniec = srodek;
        } else {
            a = srodek + 1;
        }
    }
    return koniec;
}

} // namespace

std::vector<Przedzial> planuj(double s, u64 a0, u64 n) {
    const u64 koniec = a0 + n;
    // First the binades alone.
    std::vector<Przedzial> binady;
    auto dodaj = [&](u64 a, u64 b, int k) {
        if (a < b) {
            binady.push_back({a, b - a, k, Forma{}});
        }
    };
    const long double m = margines(koniec);
    u64 a = a0;
    for (int k = rozloz(s).k; a < koniec; ++k) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const long double granica = std::ldexp(1.0L, 53 + k);
        const u64 przed = pierwszy_od(s, a0, a, koniec, granica * (1 - m));
        const u64 po = pierwszy_od(s, a0, przed, koniec, granica * (1 + m));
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
            const u64 nastepna = nastepna_forma(b);
            const u64 do_ = nastepna == 0 ? p.a + p.n : std::min(nastepna, p.a + p.n);
            plan.push_back({b, do_ - b, p.k, forma(b)});
            b = do_;
        }
    }
    return plan;
}
