// Windows far up the series and their sums after the plain extended steps,
// bit for bit, as the x87 unit computes them: tests/tables/far_windows.inc, which the tests
// of every build compare the fast evaluation with, also where no x87 unit is
// there to ask (64-bit Arm). Seconds of work.
//
//   make_far_windows           (the table, with its heading)
//   make_far_windows search    (the search for the arguments below: lines of them)
//
// Two kinds of windows:
//
//   1. A sample of far stretches: from sums such as the series reaches and
//      from constructed ones, 2^14 terms from 2e6 to the last arguments below
//      2^64, whole and fractional.
//
//   2. The margin. The plateaus trust the exact T for every term at least
//      eps = 3 last places (of the largest term below the next level) away
//      from a level; the x87 unit's term lies within 2.25 of its own last
//      places of T. A margin of 1 such place, two of the term's own, would be
//      wrong only for a term whose x87 rounding takes it more than 2 of its
//      last places from T, across a level that lies beyond those 2. Such
//      terms are rare: (a * a) * 3 must round a tie upward just above a power
//      of two, with the term itself below it, and the other two roundings
//      must go the same way. The search takes fractional arguments of 26
//      bits in the narrow stretch where that can happen (3a^2 within 2a above
//      the power of two), keeps those whose term lies more than 2 last places from T, and
//      for each looks for a binade of the sum with a level between the two
//      such that the walk with a margin of 1 would take T's side, where the
//      term gains less than 2^51. Each window is the 2 terms from such an
//      argument, from m even and odd.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "ground/platform.h"
#include "support/big_integers.h"
#include "support/far_windows.h"
#include "support/reference_loop.h"

namespace {

int significant_bits(const Big& d) {
    for (int i = 255; i >= 0; --i) {
        if (d.bit(i)) {
            return i + 1;
        }
    }
    return 0;
}

// Where a term t stands against the levels of the binade 2^K: its gain
// (rounded up) and whether it ties.
struct Step {
    Big gain;
    bool tie;
    bool operator==(const Step&) const = default;
};

Step step_at(const Big& t, int K) {
    const Big c = Big::pow2(K - 1) + Big::pow2(K - 12);  // h + q
    return {(t + c).shifted_right(K), (t + c).modulo(K) <= Big::pow2(K - 11)};
}

// Whether the walk, with a margin of `times` last places of the largest term
// below the next level, takes the exact T's side at T: the step it would
// take, and false where it asks the x87 unit.
bool on_T_side(const Big& T, int K, u64 times) {
    const Big c = Big::pow2(K - 1) + Big::pow2(K - 12);
    const Big L = (T + c).modulo(K), two_q = Big::pow2(K - 11), unit = Big::pow2(K);
    const Big V = T - L + unit;
    const int bits = significant_bits(V);
    const Big e = bits <= 63 ? Big::z(times) : Big::z(times).shifted_left(bits - 63);
    return (e <= L && L + e <= two_q) || (two_q + e <= L && L + e <= unit);
}

long double x87_argument(u64 a, u64 ph, int F) {
    return reference_argument(a, {ph, F});
}

void search(int count) {
    constexpr int F = 26;
    std::mt19937_64 rng(2026);
    std::set<std::pair<u64, u64>> found;
    while (static_cast<int>(found.size()) < count) {
        // x with 3x^2 just above 2^power: a^2 from 2^power / 3 up, within 2a / 3.
        const int power = 66 + static_cast<int>(rng() % 6);  // x from 2^32.2 to 2^34.7
        const long double x0 = std::sqrt(std::ldexp(1.0L, power) / 3);
        const long double x = x0 + std::ldexp(static_cast<long double>(rng() >> 11), -53) / 3;
        const auto B = static_cast<u64>(std::ldexp(x, F));
        const u64 a = B >> F, ph = B & ((u64{1} << F) - 1);
        const Big T = exact_term_big(a, ph, F), t = x87_term_big(x87_argument(a, ph, F), F);
        const int f = significant_bits(t) - 64;  // t's last place, in units 2^-2F
        const Big gap = T < t ? t - T : T - t;
        if (!(Big::z(2).shifted_left(f) < gap) || found.count({a, ph}) != 0) {
            continue;
        }
        for (int K = f + 13; K < f + 40; ++K) {
            if (step_at(T, K) == step_at(t, K) || !on_T_side(T, K, 1)) {
                continue;
            }
            if (on_T_side(T, K, 3)) {
                std::fprintf(stderr, "eps of 3 places would not do at a = %" PRIu64 "\n", a);
                return;
            }
            std::printf("{%" PRIu64 ", %#" PRIx64 ", %d, %d},\n", a, ph, F, K);
            std::fflush(stdout);
            found.insert({a, ph});
            break;
        }
    }
}

void window(u64 a, u64 ph, int F, double s, u64 n) {
    const double suma = reference_loop(s, x87_argument(a, ph, F), n);
    std::printf("{%" PRIu64 "u, %#" PRIx64 "u, %d, %a, %" PRIu64 "u, %a},\n", a, ph, F, s, n, suma);
}

// A sum against which the term at x gains about g units of its last place.
double with_gain(long double x, double g) {
    return static_cast<double>(reference_term(x) * 0x1p52L / g);
}

void table() {
    std::printf("// Generated by make_far_windows from the plain extended steps; do not edit.\n");
    std::printf("// {a, ph, F, the sum before a, terms, the sum after them}\n");
    // 1. Far stretches.
    const u64 places[] = {2'000'000,
                          u64{1} << 33,
                          10'000'000'000,
                          1'000'000'000'000,
                          1'000'000'000'000'000,
                          (u64{1} << 62) + 777,
                          (u64{1} << 63) + 12345,
                          ~u64{0} - (u64{1} << 14) + 1};
    constexpr u64 n = u64{1} << 14;
    for (u64 a : places) {
        const long double x = static_cast<long double>(a);
        const double s = sum_before(a);
        for (double z : {s, std::nextafter(s, INFINITY), std::nextafter(std::ldexp(1.0, std::ilogb(s) + 1), 0.0),
                         with_gain(x, 0x1.3p24), with_gain(x, 40.7), with_gain(x, 1.3), with_gain(x, 0.3)}) {
            window(a, 0, 0, z, n);
        }
    }
    for (const auto& [ph, F] : {std::pair{u64{1}, 1}, std::pair{u64{3}, 2}}) {
        for (u64 a : {u64{10'000'000'000'000}, u64{1'000'000'000'000'000}}) {
            const long double x = x87_argument(a, ph, F);
            window(a, ph, F, sum_before(a, x87_argument(0, ph, F)), n);
            window(a, ph, F, with_gain(x, 3.1), n);
        }
    }
    // 2. The margin: 2 terms from each argument (each gains up to 2^51, so
    // the sum stays in its binade for the first), from m even and odd.
    for (const MarginArgument& m : margin_arguments) {
        const int k = m.K - 2 * m.F;
        for (u64 mm : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
            window(m.a, m.ph, m.F, std::ldexp(static_cast<double>(mm), k), 2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "search") == 0) {
        search(8);
        return 0;
    }
    if (argc == 1) {
        table();
        return 0;
    }
    std::fprintf(stderr, "usage: make_far_windows [search]\n");
    return 2;
}
