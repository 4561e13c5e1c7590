// The plateaus against the plain extended steps, bit for bit: windows far out
// from constructed partial sums, the search for a plateau's end against exact
// terms of the tests' own, and terms that lie within a few of their last
// places of a level, where the x87 unit's roundings may carry them across.

#include "plateaus/plateaus.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extended/steps.h"
#include "ground/parallel.h"
#include "series/sum_from.h"
#include "step_model/widths.h"
#include "support/big_integers.h"
#include "support/bits.h"
#include "support/reference_loop.h"

namespace {

constexpr u64 two_to_62 = u64{1} << 62;
constexpr u64 two_to_63 = u64{1} << 63;

// Under Wine the x87 unit is emulated and the plain steps are slow.
#ifdef _WIN32
constexpr u64 window_length = u64{1} << 18;
#else
constexpr u64 window_length = u64{1} << 24;
#endif

long double T(long double x) {
    return 3 * x * x - 2 * x;
}

// A sum against which the term at x gains about g units of its last place.
double with_gain(long double x, double g) {
    return static_cast<double>(T(x) * 0x1p52L / g);
}

// The last double below the top of s's binade: the first plateau crosses it.
double below_top(double s) {
    return std::nextafter(std::ldexp(1.0, std::ilogb(s) + 1), 0.0);
}

struct Window {
    std::string what;
    u64 a;
    double s;
    Fraction u;
};

// The window by the plateaus and by sum_from, on one core and on several
// (only with two or more is a binade's bulk mapped on all cores).
void compare(const Window& o) {
    const long double x = reference_argument(o.a, o.u);
    const double expected = reference_loop(o.s, x, window_length);
    for (unsigned cores : {1u, 2u, 3u}) {
        const ForcedCores forced(cores);
        EXPECT_EQ(bits_of(sum_by_plateaus(o.s, o.a, window_length, o.u)), bits_of(expected))
            << "plateaus, " << o.what << ": a = " << o.a << ", s = " << o.s << ", " << cores << " cores";
        EXPECT_EQ(bits_of(sum_from(o.s, o.a, window_length, Progress{}, o.u)), bits_of(expected))
            << "sum_from, " << o.what << ": a = " << o.a << ", s = " << o.s << ", " << cores << " cores";
    }
}

// Far out, whole: sums such as the series reaches, the next double up (the
// other parity of m at a tie), the last double below the binade's top, and
// sums against which the terms gain millions of units (levels come so often
// that a binade's bulk is mapped on all cores), tens of units or about one
// (the sum crosses binades often); from the smallest binades the walk takes
// (2^64, where the series is near 2.64e6) and just past 2^32 to the end of
// the arguments below 2^64.
TEST(Plateaus, FarWindowsMatchPlainSteps) {
    const u64 places[] = {2'000'000,         (u64{1} << 33) + 12345,     10'000'000'000,
                          1'000'000'000'000, 1'000'000'000'000'000,      two_to_62 + 777,
                          two_to_63 + 12345, ~u64{0} - window_length + 1};
    for (u64 a : places) {
        const double s = sum_before(a, 0);
        const long double x = static_cast<long double>(a);
        const Window windows[] = {
            {"the closed form", a, s, {}},
            {"the double above", a, std::nextafter(s, INFINITY), {}},
            {"just below the binade's top", a, below_top(s), {}},
            {"gains of about 2^24: many levels, mapped on all cores", a, with_gain(x, 0x1.3p24), {}},
            {"gains of about 2^30: more levels than terms", a, with_gain(x, 0x1.7p30), {}},
            {"gains of about 40", a, with_gain(x, 40.7), {}},
            {"gains of about 1", a, with_gain(x, 1.3), {}},
            {"gains below half a unit", a, with_gain(x, 0.3), {}},
        };
        for (const Window& o : windows) {
            compare(o);
        }
    }
}

// Where the widths end: a binade whose half last place h lies above every
// term gains nothing at all, and the plateaus take it as one plateau of gain
// 0; one binade lower the largest terms still gain 1 each. The terms near
// 2^62 (128 bits) lie near 1.5 * 2^125, those near 2^64 (192 bits) near
// 1.5 * 2^129, so the binades of last place 2^126 and 2^130 gain, those of
// 2^127 and 2^131 do not.
TEST(Plateaus, AtTheEndsOfTheirWidths) {
    struct Limit {
        const char* width;
        u64 a;
        int K;  // last place 2^K: the first binade that gains nothing
    };
    const Limit limits[] = {{"128 bits", two_to_62 - window_length - 10, K_limit_128},
                            {"192 bits", ~u64{0} - window_length + 1, K_limit_192}};
    for (const Limit& limit : limits) {
        for (int K : {limit.K - 1, limit.K}) {
            compare({std::string(limit.width) + ", K = " + std::to_string(K), limit.a, std::ldexp(1.5, K + 52), {}});
        }
    }
}

// Fractional arguments of 1 and 2 fraction bits at 1e13 and 1e15.
TEST(Plateaus, FractionalWindowsMatchPlainSteps) {
    for (const Fraction& u : {Fraction{1, 1}, Fraction{3, 2}, Fraction{1, 2}}) {
        for (u64 a : {u64{10'000'000'000'000}, u64{1'000'000'000'000'000}}) {
            const long double x = reference_argument(a, u);
            const Window windows[] = {
                {"the closed form", a, sum_before(a, reference_argument(0, u)), u},
                {"gains of about 3", a, with_gain(x, 3.1), u},
            };
            for (const Window& o : windows) {
                compare(o);
            }
        }
    }
}

// A plateau of ties: the terms of the window all lie inside the tie window
// of the level 2.5 * 2^k, entered with m even and odd.
TEST(Plateaus, PlateauOfTiesMatchesPlainSteps) {
    for (u64 place : {u64{1'000'000'000'000'000}, two_to_62 + 99}) {
        const int k = std::ilogb(T(static_cast<long double>(place)) / 2.5L);
        // The first term a little past the window's lower end, 2.5 * 2^k - q.
        const long double V = std::ldexp(2.5L, k) - std::ldexp(0.5L, k - 12);
        const auto a = static_cast<u64>((1 + std::sqrt(1 + 3 * V)) / 3) + 1;
        ASSERT_LT(T(static_cast<long double>(a + window_length)), std::ldexp(2.5L, k)) << "the window is not all ties";
        for (u64 m : {(u64{1} << 52) + 1000, (u64{1} << 52) + 1001}) {
            compare({"ties from m = " + std::to_string(m), a, std::ldexp(static_cast<double>(m), k), {}});
        }
    }
}

// A sum that is not finite stays what its first step makes it: the plateaus
// take that step and are done, however many terms are left.
TEST(Plateaus, InfiniteSumStays) {
    for (double s : {INFINITY, -INFINITY, NAN}) {
        const double expected = reference_loop(s, 1e12L, 1);
        EXPECT_EQ(bits_of(sum_by_plateaus(s, 1'000'000'000'000, u64{1} << 62, Fraction{})), bits_of(expected)) << s;
    }
}

// Terms whose exact T lies within 4 of their last places of an end of a tie
// window, (g + 1/2) * 2^k -+ q, with k so small that each term has levels of
// its own: there the x87 unit's roundings may put t on the other side of the
// end than T. A short stretch around each, from m even and odd, must give
// what the plain steps give; and the search must have met terms that the x87
// unit does carry across.
TEST(Plateaus, TermsAtTieEdgesMatchPlainSteps) {
    struct RegionCase {
        const char* what;
        u64 from;
        Fraction u;
    };
    const RegionCase regions[] = {
        {"1e10", 10'000'000'000, {}},
        {"1e12", 1'000'000'000'000, {}},
        {"1e15", 1'000'000'000'000'000, {}},
        {"past 2^62", two_to_62 + 12345, {}},
        {"below 2^64", ~u64{0} - (u64{1} << 22), {}},
        {"half, 1e13", 10'000'000'000'000, {1, 1}},
        {"three quarters, 1e15", 1'000'000'000'000'000, {3, 2}},
    };
    int crossings = 0;
    for (const RegionCase& o : regions) {
        SCOPED_TRACE(o.what);
        const int F = o.u.F;
        // The terms' last place 2^place in units 2^-2F; q = 4 of them.
        const int place = std::ilogb(reference_term(reference_argument(o.from, o.u))) - 63 + 2 * F;
        const int K = place + 14;
        const Big c = Big::pow2(K - 1) + Big::pow2(K - 12);  // h + q
        const Big two_q = Big::pow2(K - 11), near = Big::pow2(place + 2);
        int hits = 0;
        for (u64 a = o.from; a < o.from + (u64{1} << 22) && hits < 400; ++a) {
            const Big L = (exact_term_big(a, o.u.ph, F) + c).modulo(K);
            const bool at_lower = L < near || Big::pow2(K) - near <= L;
            const bool at_upper = two_q - near <= L && L <= two_q + near;
            if (!at_lower && !at_upper) {
                continue;
            }
            ++hits;
            const Big Lt = (x87_term_big(reference_argument(a, o.u), F) + c).modulo(K);
            auto tie = [&](const Big& l) { return l <= two_q; };
            crossings += tie(L) != tie(Lt);
            for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                const double s = std::ldexp(static_cast<double>(m), K - 2 * F);
                const u64 from = a - 3;
                const double expected = reference_loop(s, reference_argument(from, o.u), 8);
                EXPECT_EQ(bits_of(sum_by_plateaus(s, from, 8, o.u)), bits_of(expected))
                    << "near " << a << ", m = " << m;
            }
        }
        EXPECT_GE(hits, 100);
    }
    // Without such terms the search would not have tested the bound at all.
    EXPECT_GE(crossings, 30);
}

}  // namespace
