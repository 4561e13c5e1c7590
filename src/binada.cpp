#include "binada.h"

#include <cmath>
#include <limits>

Binada rozloz_sume(double s, bool cale_wyrazy) {
    if (!(s > 0) || !std::isfinite(s)) {
        return s == 0 && cale_wyrazy ? Binada{true, 0, 0} : Binada{};
    }
    if (cale_wyrazy && s < static_cast<double>(dwa_do_53)) {
        if (s != std::floor(s)) {
            return {};
        }
        return {true, 0, static_cast<u64>(s)};
    }
    if (s < std::numeric_limits<double>::min()) {
        return {};  // subnormal: fewer than 53 bits
    }
    const int k = std::ilogb(s) - 52;
    return {true, k, static_cast<u64>(std::ldexp(s, -k))};
}

double zloz(u64 m, int k) {
    return std::ldexp(static_cast<double>(m), k);  // m < 2^53: exact
}

Stale stale(int k, int f, int b, [[maybe_unused]] bool ogony) {
    Stale c;
    c.j = k - f;
    SUMA_ZALOZENIE(c.j >= 0 && c.j <= 63 && (b == 0 || (b >= c.j && b <= 63)) && (!ogony || c.j >= K_q));
    if (c.j >= 1) {  // for j = 0 (k = 0) the sums are exact: no rounding, no tie
        // Where 2^(k-12) is below the terms' own last place (j < K_q), and
        // the terms have no bits below it, q rounds nothing: Progi has it 0
        // there.
        const Progi<u64> p(c.j);
        c.w_gore = p.w_gore(0);
        c.w_dol = p.w_dol(0);
    }
    if (b > 0) {
        c.premia = u64{1} << (b - c.j);
    }
    return c;
}

bool zastosuj(const Mapa& w, double& s, const Binada& b) {
    if (!w.gotowa) {
        return false;
    }
    const u64 m = w.remis ? ((b.m + w.P) & ~u64{1}) + w.R : b.m + w.P;
    if (m >= dwa_do_53) {
        return false;
    }
    s = zloz(m, b.k);
    return true;
}
