#include "step_model/binade.h"

#include <cmath>
#include <limits>

Binade split_sum(double s, bool whole_terms) {
    if (!(s > 0) || !std::isfinite(s)) {
        return s == 0 && whole_terms ? Binade{true, 0, 0} : Binade{};
    }
    if (whole_terms && s < static_cast<double>(two_to_53)) {
        if (s != std::floor(s)) {
            return {};
        }
        return {true, 0, static_cast<u64>(s)};
    }
    if (s < std::numeric_limits<double>::min()) {
        return {};  // subnormal: fewer than 53 bits
    }
    const int k = binade_of(s);
    return {true, k, static_cast<u64>(std::ldexp(s, -k))};
}

int binade_of(double s) {
    return std::ilogb(s) - 52;
}

double join_sum(u64 m, int k) {
    return std::ldexp(static_cast<double>(m), k);  // m < 2^53: exact
}

StepConstants step_constants(int k, int f, int b) {
    StepConstants c;
    c.j = k - f;
    SUMA_CHECK(c.j >= 0 && c.j <= 63 && (b == 0 || (b >= c.j && b <= 63)));
    if (c.j >= 1) {  // for j = 0 (k = 0) the sums are exact: no rounding, no tie
        // Where 2^(k-12) is below the terms' own last place (j < K_q), and
        // the terms have no bits below it, q rounds nothing: Thresholds has it 0
        // there.
        const Thresholds<u64> p(c.j);
        c.round_up = p.round_up(0);
        c.round_down = p.round_down(0);
    }
    if (b > 0) {
        c.base_gain = u64{1} << (b - c.j);
    }
    return c;
}

bool apply_map(const Map& w, double& s, const Binade& b) {
    if (!w.ready) {
        return false;
    }
    const u64 m = w.tie ? ((b.m + w.P) & ~u64{1}) + w.R : b.m + w.P;
    if (!in_binade(m)) {
        return false;
    }
    s = join_sum(m, b.k);
    return true;
}
