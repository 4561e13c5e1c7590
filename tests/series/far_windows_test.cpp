// The table of far windows and of the plateaus' margin (far_windows.h): the plateaus
// and the whole fast evaluation give its sums bit for bit. Where the x87 unit
// is there, the table is checked against it too, and its margin windows
// against what makes them what they are.

#include "support/far_windows.h"
#include "support/bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>

#include "plateaus/plateaus.h"
#include "series/sum_from.h"

#if SUMA_LONG_DOUBLE_X87
#define SUMA_X87_HERE 1
#include "support/big_integers.h"
#include "support/reference_loop.h"
#endif

namespace {

std::string describe(const Window& o) {
    return std::to_string(o.a) + " + " + std::to_string(o.ph) + " * 2^-" + std::to_string(o.F) + ", " +
           std::to_string(o.n) + " terms from " + std::to_string(o.s);
}

TEST(FarWindows, PlateausAndSumFromMatchPlainSteps) {
    for (const Window& o : windows) {
        const Fraction u{o.ph, o.F};
        EXPECT_EQ(bits_of(sum_by_plateaus(o.s, o.a, o.n, u)), bits_of(o.suma)) << "plateaus: " << describe(o);
        EXPECT_EQ(bits_of(sum_from(o.s, o.a, o.n, Progress{}, u)), bits_of(o.suma)) << "sum_from: " << describe(o);
    }
}

#ifdef SUMA_X87_HERE
TEST(FarWindows, TableMatchesX87Unit) {
    for (const Window& o : windows) {
        EXPECT_EQ(bits_of(reference_loop(o.s, reference_argument(o.a, {o.ph, o.F}), o.n)), bits_of(o.suma))
            << describe(o);
    }
}

// Each margin argument: its x87 term more than 2 of its last places from T,
// a level of the binade 2^K between the two.
TEST(FarWindows, MarginsExceedTwoPlaces) {
    auto length = [](const Big& value) {
        int bits = 0;
        for (int i = 0; i < 256; ++i) {
            bits = value.bit(i) ? i + 1 : bits;
        }
        return bits;
    };
    for (const MarginArgument& argument : margin_arguments) {
        const Big T = exact_term_big(argument.a, argument.ph, argument.F);
        const Big t = x87_term_big(reference_argument(argument.a, {argument.ph, argument.F}), argument.F);
        const int f = length(t) - 64;  // t's last place
        EXPECT_TRUE(Big::z(2).shifted_left(f) < (T < t ? t - T : T - t)) << argument.a;
        const Big c = Big::pow2(argument.K - 1) + Big::pow2(argument.K - 12);
        auto step = [&](const Big& term) {
            return std::pair((term + c).shifted_right(argument.K),
                             (term + c).modulo(argument.K) <= Big::pow2(argument.K - 11));
        };
        EXPECT_NE(step(T), step(t)) << argument.a;
    }
}
#endif

}  // namespace
