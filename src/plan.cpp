#include "plan.h"

#include <algorithm>
#include <cmath>

#include "binada.h"
#include "wielomian.h"

namespace {

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it (the drift before a0 is in s already). The margin is 32
// times that, and at least 2^-16, far above the estimate's own error.
double margines(u64 n) {
    return std::max(0x1p-16, std::ldexp(static_cast<double>(n), -48));
}

} // namespace

std::vector<Przedzial> planuj(double s, u64 a0, u64 n, const Ulamek& u) {
    const double x0 = Wielomian(u).x(a0);
    const u64 koniec = a0 + n;
    // First the binades alone.
    std::vector<Przedzial> binady;
    auto dodaj = [&](u64 a, u64 b, int k) {
        if (a < b) {
            binady.push_back({a, b - a, k, Forma{}});
        }
    };
    const double m = margines(n);
    u64 a = a0;
    for (int k = rozloz_sume(s, u.F == 0).k; a < koniec; ++k) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const double granica = std::ldexp(1.0, 53 + k);
        // The first term c from which the sum before it, s plus the terms from
        // a0 to c - 1, reaches g.
        auto od_ktorego = [&](u64 od, double g) { return a0 + siega(s, x0, od - a0, n, g); };
        const u64 przed = od_ktorego(a, granica * (1 - m));
        const u64 po = od_ktorego(przed, granica * (1 + m));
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
