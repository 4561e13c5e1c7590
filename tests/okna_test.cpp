// The table of far windows and of the plateaus' margin (okna.h): the plateaus
// and the whole fast evaluation give its sums bit for bit. Where the x87 unit
// is there, the table is checked against it too, and its margin windows
// against what makes them what they are.

#include "okna.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>

#include "plaskowyz.h"
#include "dalej.h"

#if SUMA_LONG_DOUBLE_X87
#define SUMA_X87_TU 1
#include "duze.h"
#include "petla_wzorcowa.h"
#endif

namespace {

std::uint64_t bity(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

std::string opis(const Okno& o) {
    return std::to_string(o.a) + " + " + std::to_string(o.ph) + " * 2^-" + std::to_string(o.F) + ", " +
           std::to_string(o.n) + " terms from " + std::to_string(o.s);
}

TEST(Okna, PlaskowyzeIDalejJakKrokiZwykle) {
    for (const Okno& o : okna) {
        const Ulamek u{o.ph, o.F};
        EXPECT_EQ(bity(plaskowyzami(o.s, o.a, o.n, u)), bity(o.suma)) << "plateaus: " << opis(o);
        EXPECT_EQ(bity(dalej(o.s, o.a, o.n, Postep{}, u)), bity(o.suma)) << "dalej: " << opis(o);
    }
}

#ifdef SUMA_X87_TU
TEST(Okna, TabelaJakJednostkaX87) {
    for (const Okno& o : okna) {
        EXPECT_EQ(bity(petla_wzorcowa(o.s, argument_wzorcowy(o.a, {o.ph, o.F}), o.n)), bity(o.suma)) << opis(o);
    }
}

// Each margin argument: its x87 term more than 2 of its last places from T,
// a level of the binade 2^K between the two.
TEST(Okna, MarginesyPrzekraczajaDwaMiejsca) {
    auto dlugosc = [](const Duza& d) {
        int b = 0;
        for (int i = 0; i < 256; ++i) {
            b = d.bit(i) ? i + 1 : b;
        }
        return b;
    };
    for (const Margines& m : marginesy) {
        const Duza T = wyraz_dokladnie(m.a, m.ph, m.F);
        const Duza t = wyraz_x87_dokladnie(argument_wzorcowy(m.a, {m.ph, m.F}), m.F);
        const int f = dlugosc(t) - 64;  // t's last place
        EXPECT_TRUE(Duza::z(2).w_lewo(f) < (T < t ? t - T : T - t)) << m.a;
        const Duza c = Duza::potega(m.K - 1) + Duza::potega(m.K - 12);
        auto krok = [&](const Duza& x) {
            return std::pair((x + c).w_prawo(m.K), (x + c).modulo(m.K) <= Duza::potega(m.K - 11));
        };
        EXPECT_NE(krok(T), krok(t)) << m.a;
    }
}
#endif

} // namespace
