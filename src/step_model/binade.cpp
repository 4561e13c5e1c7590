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

StepConstants step_constants(int k, int f, bool offset) {
    StepConstants c;
    c.j = k - f;
    // A lane's shift; with the offset, j <= 63 makes 2^63 / 2^j whole.
    SUMA_REQUIRE(c.j >= 0 && c.j <= 63);
    if (c.j >= 1) {  // for j = 0 (k = 0) the sums are exact: no rounding, no tie
        // Where 2^(k-12) is below the terms' own last place (j < K_q), and
        // the terms have no bits below it, q rounds nothing: Thresholds has it 0
        // there.
        // In units of the terms' scale 2^f the binade's last place is 2^j:
        // these thresholds' K is j.
        const Thresholds<u64> thresholds(c.j);
        c.round_up = thresholds.round_up(0);
        c.round_down = thresholds.round_down(0);
    }
    if (offset) {
        c.base_gain = u64{1} << (63 - c.j);
    }
    return c;
}

bool apply_map(const Map& map, double& s, const Binade& binade) {
    if (!map.ready) {
        return false;
    }
    // The map's first tie takes m + P to its even neighbour (the tie algebra's
    // first step), R the rest.
    const u64 m = map.tie ? after_first(binade.m, map.P, true) + map.R : binade.m + map.P;
    if (!in_binade(m)) {
        return false;
    }
    s = join_sum(m, binade.k);
    return true;
}
