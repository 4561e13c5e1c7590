// The polynomial unit against the tests' own exact integers (duze.h): the
// exact terms at the edges of their widths, their growth, eps, the end of a
// plateau, and the bound of 2.25 last places between the x87 unit's terms and
// the exact ones, on terms drawn from every size.

#include "wielomian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "duze.h"

namespace {

Duza jako_duza(U128 x) {
    return Duza::z(x.starsze()).w_lewo(64) + Duza::z(x.mlodsze());
}

Duza jako_duza(U192 x) {
    return Duza::z(x.starsze()).w_lewo(128) + jako_duza(x.mlodsze());
}


constexpr u64 dwa_do_62 = u64{1} << 62;

struct Argument {
    u64 a;
    Ulamek u;
};

// Arguments at the edges: the least, where B passes 2^32, the last of 128
// bits (B just below 2^62) and the first past it, the last below 2^64; whole,
// half, 26 bits and 62 bits of fraction.
const Argument brzegowe[] = {
    {1, {}},
    {2, {}},
    {u64{1} << 32, {}},
    {dwa_do_62 - 1, {}},
    {dwa_do_62, {}},
    {u64{1} << 63, {}},
    {~u64{0}, {}},
    {1, {1, 1}},
    {(dwa_do_62 >> 1) - 1, {1, 1}},
    {(~u64{0}) >> 1, {1, 1}},
    {123'456'789, {0x1f7ced9, 26}},
    {(u64{1} << 36) - 1, {(u64{1} << 26) - 1, 26}},
    {1, {dwa_do_62 - 1, 62}},
    {3, {u64{1} << 61, 62}},
};

TEST(Wielomian, DokladneWyrazyNaBrzegach) {
    for (const Argument& x : brzegowe) {
        const Wielomian w(x.u);
        const Duza oczekiwany = wyraz_dokladnie(x.a, x.u.ph, x.u.F);
        const std::string co = std::to_string(x.a) + ", F = " + std::to_string(x.u.F);
        EXPECT_EQ(jako_duza(w.T<U192>(x.a)), oczekiwany) << co;
        if (w.B(x.a) < dwa_do_62) {
            EXPECT_EQ(jako_duza(w.T<U128>(x.a)), oczekiwany) << co;
        }
    }
}

TEST(Wielomian, PrzyrostJakRoznicaWyrazow) {
    int sprawdzone = 0;
    for (const Argument& x : brzegowe) {
        for (u64 d : {u64{0}, u64{1}, u64{2}, u64{63}, u64{1} << 16, u64{1} << 16 | 7}) {
            const u64 B0 = Wielomian(x.u).B(x.a);
            if (B0 >= dwa_do_62 || (d << x.u.F) >> x.u.F != d || (d << x.u.F) >= dwa_do_62 - B0) {
                continue;  // past the growth's range
            }
            EXPECT_EQ(jako_duza(wzrost_dokladny(B0, x.u.F, d)),
                      wyraz_dokladnie(x.a + d, x.u.ph, x.u.F) - wyraz_dokladnie(x.a, x.u.ph, x.u.F))
                << x.a << " + " << d << ", F = " << x.u.F;
            ++sprawdzone;
        }
    }
    EXPECT_GE(sprawdzone, 30);
}

TEST(Wielomian, EpsToTrzyOstatnieMiejscaWGore) {
    struct Przypadek {
        int e;
        u64 eps;
    };
    for (const Przypadek& p : {Przypadek{-5, 1}, Przypadek{-2, 1}, Przypadek{-1, 2}, Przypadek{0, 3},
                               Przypadek{1, 6}, Przypadek{40, 3 * (u64{1} << 40)}}) {
        EXPECT_EQ(eps<U128>(p.e), U128(p.eps)) << p.e;
    }
    // Below 2^64 units, a term's last place is at most 2^1 (rounded up to 2^64).
    EXPECT_EQ(eps_ponizej<U128>(64), U128(6));
    EXPECT_EQ(eps_ponizej<U192>(125), U192(3) << 62);
    EXPECT_EQ(eps_ponizej<U128>(10), U128(1));
}

// The x87 unit's term lies within 2.25 of its last places of the exact T,
// for terms drawn at every size, whole and fractional: what every eps rests
// on. And both are whole numbers of units 2^-2F.
TEST(Wielomian, WyrazX87BlizejNizDwieICwiercOstatnichMiejsc) {
    std::mt19937_64 los(9);
    int blisko_granicy = 0;  // terms more than 1.5 last places off
    for (int i = 0; i < 300'000; ++i) {
        const int F = i % 3 == 0 ? 0 : static_cast<int>(los() % 30);
        const int bity_a = 2 + static_cast<int>(los() % static_cast<u64>(63 - F));
        const u64 a = std::max<u64>(2, los() >> (64 - bity_a));
        const Ulamek u{F == 0 ? 0 : los() >> (64 - F), F};
        const long double x = static_cast<long double>(a) + std::ldexp(static_cast<long double>(u.ph), -F);
        const Duza T = wyraz_dokladnie(a, u.ph, F), t = wyraz_x87_dokladnie(x, F);
        // The x87 term's last place, in units 2^-2F (at least 1 here).
        int e = 0;
        std::frexp((x * x) * 3.0L - (x + x), &e);
        const int f = e - 64 + 2 * F;
        const Duza roznica = T < t ? t - T : T - t;
        // 4 |t - T| <= 9 * 2^f
        ASSERT_TRUE(roznica * Duza::z(4) <= Duza::z(9).w_lewo(std::max(f, 0)))
            << a << " + " << u.ph << " * 2^-" << F;
        blisko_granicy += f >= 0 && Duza::z(3).w_lewo(f) < roznica * Duza::z(2);
    }
    // The bound is not loose: the x87 unit does come close to it.
    EXPECT_GT(blisko_granicy, 0);
}

double przyblizenie(const Duza& d) {
    double s = 0;
    for (std::size_t i = 8; i-- > 0;) {
        s = s * 0x1p32 + d.w[i];
    }
    return s;
}

// What the walk follows T by, against the tests' own exact terms, whole near
// 2^33, 1e12 and 2^64 and fractional: from T and its growth at an argument,
// T's growth over any number of terms, exactly (wzrost_o); and the guess at
// where T passes a value (wzrost_odwrotny), within a term of it where a
// level's terms are many, and near it however far.
TEST(Wielomian, WzrostIJegoOdwrotnosc) {
    const Argument przypadki[] = {
        {(u64{1} << 33) + 5, {}},       {1'000'000'000'000, {}},    {dwa_do_62 - 3, {}},
        {~u64{0} - 1'000'000, {}},      {123'456'789, {0x2345678, 26}}, {(u64{1} << 40) + 1, {1, 1}},
        {(u64{1} << 59) + 77, {3, 2}},
    };
    std::mt19937_64 los(16);
    for (const Argument& p : przypadki) {
        const Wielomian w(p.u);
        const Duza Ta = wyraz_dokladnie(p.a, p.u.ph, p.u.F);
        const U192 dT = wzrost_na_wyraz<U192>(w.B(p.a), p.u.F);
        EXPECT_EQ(jako_duza(dT), wyraz_dokladnie(p.a + 1, p.u.ph, p.u.F) - Ta) << p.a;
        // The last argument with a * 2^F + ph below 2^64.
        const u64 ostatni = (~u64{0} - p.u.ph) >> p.u.F;
        const double b = przyblizenie(jako_duza(dT)) * std::ldexp(1.0, -2 * p.u.F) - 3;
        for (int i = 0; i < 75; ++i) {
            const u64 zasieg = i < 25 ? 100 : i < 50 ? 1'000'000 : std::min(u64{1} << 60, ostatni - p.a);
            const u64 d = 1 + los() % zasieg;
            const Duza wzrost = wyraz_dokladnie(p.a + d, p.u.ph, p.u.F) - Ta;
            ASSERT_EQ(jako_duza(wzrost_o(dT, d, p.u.F)), wzrost) << p.a << " + " << d << ", F = " << p.u.F;
            // The root for T's growth over d terms lies at d; close by where
            // d is short against the argument.
            const double pierwiastek =
                wzrost_odwrotny(b, 1 / b, przyblizenie(wzrost) * std::ldexp(1.0, -2 * p.u.F));
            const double blad = std::fabs(pierwiastek - static_cast<double>(d));
            if (i < 50) {
                EXPECT_LT(blad, 0.5) << p.a << " + " << d << ", F = " << p.u.F;
            } else {
                EXPECT_LT(blad, 1e-9 * static_cast<double>(d) + 0.5) << p.a << " + " << d << ", F = " << p.u.F;
            }
        }
    }
}

// The estimates: close to the exact sums, from small to far, and the growth
// they invert.
TEST(Wielomian, PrzyblizeniaBliskoDokladnych) {
    // y(y + 1)(2y - 1)/2, the sum of the terms from 1 to y, in the tests' own integers.
    auto od_jedynki = [](u64 y) {
        return y == 0 ? Duza{} : (Duza::z(y) * Duza::z(y + 1) * (Duza::z(2 * y) - Duza::z(1))).w_prawo(1);
    };
    for (u64 a : {u64{1}, u64{1000}, u64{3'000'000'000}, u64{1} << 50}) {
        for (u64 m : {u64{1}, u64{2}, u64{1000}, u64{1} << 20}) {
            const double oczekiwana = przyblizenie(od_jedynki(a + m - 1) - od_jedynki(a - 1));
            const double szacunek = suma_przyblizona(static_cast<double>(a), static_cast<double>(m));
            EXPECT_NEAR(szacunek / oczekiwana, 1, 1e-12) << a << ", " << m;
        }
        const double x = static_cast<double>(a);
        // Within a 32nd of a term of the root, or 1e-9 of it: the quadratic
        // there is off by at most its slope, 6d + b, times that.
        for (double D : {1.0, 1e6, 1e30, 1e45}) {
            const double b = 6 * x - 2, d = wzrost_odwrotny(x, D);
            const double reszta = std::fabs(3 * d * d + b * d - D);
            EXPECT_LE(reszta, 1.01 * (6 * d + b) * std::max(1.0 / 32, 1e-9 * d) + 1e-15 * D) << a << ", " << D;
        }
    }
}

} // namespace
