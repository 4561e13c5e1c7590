// The integer model of the x87 extended arithmetic. On x86 the x87 unit itself
// is the reference: millions of drawn operands and tables of the cases where
// rounding is delicate, compared bit for bit, all 80 bits (NaN payloads too).
// Everywhere, also without the unit (64-bit Arm, under an emulator): values
// known exactly, the terms of whole arguments against the program's own
// integer emulation of them, the quick paths against the plain operators, and
// (where long double holds the format) rounding to double against the
// platform's own.

#include "rozszerzona.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "petla_wzorcowa.h"
#include "wyraz_calkowity.h"

#define X87 SUMA_LONG_DOUBLE_X87

// How gtest prints the values: sign, biased exponent and significand in hex.
void PrintTo(const Rozszerzona& x, std::ostream* os) {
    char s[64];
    std::snprintf(s, sizeof s, "%c0x%04x:%016llx", x.znak ? '-' : '+', static_cast<unsigned>(x.wykladnik),
                  static_cast<unsigned long long>(x.znaczaca));
    *os << s;
}

namespace {

constexpr u64 gora = u64{1} << 63;

std::string opis(Rozszerzona x) {
    std::ostringstream s;
    PrintTo(x, &s);
    return s.str();
}

std::string opis(double d) {
    char s[64];
    std::snprintf(s, sizeof s, "%a (0x%016llx)", d, static_cast<unsigned long long>(std::bit_cast<u64>(d)));
    return s;
}

// All 80 bits alike.
testing::AssertionResult te_same_bity(Rozszerzona model, Rozszerzona wzor) {
    if (model.znak == wzor.znak && model.wykladnik == wzor.wykladnik && model.znaczaca == wzor.znaczaca) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "model " << opis(model) << ", expected " << opis(wzor);
}

// All 64 bits alike (so -0 is not 0, and a NaN's payload counts).
testing::AssertionResult te_same_bity(double model, double wzor) {
    if (std::bit_cast<u64>(model) == std::bit_cast<u64>(wzor)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "model " << opis(model) << ", expected " << opis(wzor);
}

// m * 2^(e - 63), m's top bit set (e unbiased).
Rozszerzona liczba(bool znak, int e, u64 m) {
    return z_pol(znak, static_cast<std::uint16_t>(e + obciazenie), m);
}

// n * 2^-F exactly (n != 0, the result normal).
Rozszerzona ulamek(u64 n, int F) {
    Rozszerzona x(n);
    x.wykladnik = static_cast<std::uint16_t>(x.wykladnik - F);
    return x;
}

// Drawn numbers: plain random bits, and the patterns where rounding and
// alignment are delicate (few significant bits, long runs of ones, values just
// above or below a power of two).
class Los {
public:
    explicit Los(u64 ziarno) : g_(ziarno) {}

    u64 bity() { return g_(); }
    u64 ponizej(u64 n) { return g_() % n; }
    int miedzy(int od, int do_) { return od + static_cast<int>(ponizej(static_cast<u64>(do_ - od + 1))); }
    bool moneta() { return (g_() & 1) != 0; }

    // A significand with its integer bit set.
    u64 znaczaca() {
        const u64 r = g_();
        switch (ponizej(8)) {
        case 0:
        case 1:
            return gora | r;
        case 7:  // a few units from a power of two
            return moneta() ? gora + ponizej(4) : ~u64{0} - ponizej(4);
        case 2:  // few significant bits: exact results and ties
            return (gora | r) & (~u64{0} << ponizej(64));
        case 3:  // just below the next power of two
            return ~u64{0} - (r >> miedzy(1, 63));
        case 4:  // just above a power of two
            return gora | (r >> miedzy(1, 63));
        case 5:  // two bits
            return gora | u64{1} << ponizej(63) | u64{1} << ponizej(63);
        default: {  // runs of ones and zeros
            u64 m = gora;
            for (int bit = 62; bit >= 0;) {
                const int dlugosc = std::min(bit + 1, miedzy(1, 20));
                if (moneta()) {
                    m |= ((u64{1} << dlugosc) - 1) << (bit + 1 - dlugosc);
                }
                bit -= dlugosc;
            }
            return m;
        }
        }
    }

    // A whole number of 1 to 64 bits (at least 1).
    u64 calkowita() {
        const u64 n = znaczaca() >> ponizej(64);
        return n == 0 ? 1 : n;
    }

    // A double with a random exponent field in [od, do_], either sign.
    double podwojna(int od, int do_) {
        const u64 w = static_cast<u64>(miedzy(od, do_));
        return std::bit_cast<double>(static_cast<u64>(moneta()) << 63 | w << 52 | (znaczaca() << 1 >> 12));
    }

private:
    std::mt19937_64 g_;
};

// Values the unit treats apart: zeros, infinities, NaNs (quiet and
// signalling, with payloads), subnormals, the limits of the range, and the
// patterns it refuses.
std::vector<Rozszerzona> szczegolne() {
    std::vector<Rozszerzona> w;
    for (bool znak : {false, true}) {
        const std::vector<Rozszerzona> jednego_znaku = {
            z_pol(znak, 0, 0),                                  // zero
            z_pol(znak, 0x7fff, gora),                          // infinity
            z_pol(znak, 0x7fff, 0xc000000000000000),            // quiet NaN, no payload
            z_pol(znak, 0x7fff, 0xc000000000012345),            // quiet NaN, payload
            z_pol(znak, 0x7fff, 0xe0000000000abcde),            // quiet NaN, larger payload
            z_pol(znak, 0x7fff, 0x8000000000000001),            // signalling NaN
            z_pol(znak, 0x7fff, 0xa000000000000800),            // signalling NaN, payload
            z_pol(znak, 0, 1),                                  // smallest subnormal
            z_pol(znak, 0, 0x4000000000000000),                 // subnormal
            z_pol(znak, 0, 0x7fffffffffffffff),                 // largest subnormal
            z_pol(znak, 1, gora),                               // smallest normal
            z_pol(znak, 0x7ffe, ~u64{0}),                       // largest finite
            z_pol(znak, 0x3fff, gora),                          // 1
            z_pol(znak, 0x3fff + 1000, 0xc000000000000001),     // a big number
            z_pol(znak, 0, 0x8000000000000000),                 // pseudo-denormal (as the smallest normal)
            z_pol(znak, 0x3fff, 0x4000000000000000),            // unnormal
            z_pol(znak, 0x7fff, 0),                             // pseudo-infinity
            z_pol(znak, 0x7fff, 0x4000000000000001),            // pseudo-NaN
        };
        w.insert(w.end(), jednego_znaku.begin(), jednego_znaku.end());
    }
    return w;
}

// ---- Values known exactly: on every platform ------------------------------------------

TEST(Rozszerzona, WyrazyZnaneDokladnie) {
    const struct {
        Rozszerzona a;
        Rozszerzona wyraz;
    } przypadki[] = {
        {1, 1},
        {3, 21},
        {2.5, 13.75},
        {0.5, -0.25},
        // a * a = 2^64 + 2^33 + 1 is a tie at 64 bits, to the even 2^64 + 2^33;
        // times 3 exact; less 2^33 + 2 gives 3 * 2^64 + 2^34 - 2, a tie at 66
        // bits, to the even 3 * 2^64 + 2^34. The exact term is one more.
        {(u64{1} << 32) + 1, liczba(false, 65, (u64{3} << 62) + (u64{1} << 32))},
        // 3 * 2^128 - 2^65 is a tie, to the even 3 * 2^128.
        {ulamek(1, -64), liczba(false, 129, u64{3} << 62)},
        // a = 2^64 + 2^12: a * a = 2^128 + 2^77 + 2^24 rounds to 2^128 + 2^77,
        // times 3 exact; less 2a = 2^65 + 2^13, just over half a unit (2^66)
        // there: one unit down.
        {ulamek((u64{1} << 52) + 1, -12), liczba(false, 129, (u64{3} << 62) + (u64{3} << 11) - 1)},
    };
    for (const auto& p : przypadki) {
        EXPECT_TRUE(te_same_bity(model::wyraz(p.a), p.wyraz)) << "a = " << opis(p.a);
        EXPECT_TRUE(te_same_bity((p.a * p.a) * 3 - (p.a + p.a), p.wyraz)) << "a = " << opis(p.a);
    }
}

Rozszerzona dzialanie(Rozszerzona x, char op, Rozszerzona y) {
    return op == '+' ? x + y : op == '-' ? x - y : x * y;
}

// Operations whose results are known: ties at 64 bits, a sticky bit that
// moves a result off a tie, carries into the next binade, zeros, the ends of
// the range, the invalid operations and the choice between NaNs.
TEST(Rozszerzona, DzialaniaZnaneDokladnie) {
    const Rozszerzona jeden = 1, inf = z_pol(false, 0x7fff, gora), nieokreslona = z_pol(true, 0x7fff, 0xc000000000000000);
    const Rozszerzona najmniejsza = z_pol(false, 0, 1), najwieksza = z_pol(false, 0x7ffe, ~u64{0});
    const Rozszerzona cichy = z_pol(false, 0x7fff, 0xc000000000000005), sygnal = z_pol(false, 0x7fff, 0x8000000000000007);
    const struct {
        const char* co;
        Rozszerzona x;
        char op;
        Rozszerzona y;
        Rozszerzona wynik;
    } przypadki[] = {
        {"a tie, to even: down", jeden, '+', liczba(false, -64, gora), jeden},
        {"a tie, to even: up", liczba(false, 0, gora + 1), '+', liczba(false, -64, gora), liczba(false, 0, gora + 2)},
        {"just past a tie, within 128 bits", jeden, '+', liczba(false, -64, gora + 1), liczba(false, 0, gora + 1)},
        // 1 - (2^-65 + 2^-128): the last bit is shifted out, and only the
        // sticky bit keeps the difference below the tie 1 - 2^-65.
        {"just past a tie, by the sticky bit", jeden, '-', liczba(false, -65, gora + 1), liczba(false, -1, ~u64{0})},
        {"far below: no change", jeden, '-', liczba(false, -200, gora), jeden},
        {"far below: no change, adding", jeden, '+', liczba(false, -200, gora), jeden},
        {"a carry into the next binade", ~u64{0}, '+', jeden, liczba(false, 64, gora)},
        {"a carry by rounding", ~u64{0}, '+', 0.5, liczba(false, 64, gora)},
        {"a product rounded down", ~u64{0}, '*', ~u64{0}, liczba(false, 127, ~u64{0} - 1)},
        {"a product rounded to the nearer", 3, '*', ~u64{0}, liczba(false, 65, (u64{3} << 62) - 1)},
        {"a product tie, to even", (u64{1} << 32) + 1, '*', (u64{1} << 32) + 1, liczba(false, 64, gora + (u64{1} << 32))},
        {"x - x is +0", 5, '-', 5, 0},
        {"-x + x is +0", -5, '+', 5, 0},
        {"-0 + -0 is -0", -0.0, '+', -0.0, -0.0},
        {"-0 - 0 is -0", -0.0, '-', 0, -0.0},
        {"0 - 0 is +0", 0, '-', 0, 0},
        {"-0 times a positive", -0.0, '*', 3, -0.0},
        {"half the smallest subnormal: a tie, to 0", najmniejsza, '*', 0.5, 0},
        {"one and a half of it: a tie, to 2", z_pol(false, 0, 3), '*', 0.5, z_pol(false, 0, 2)},
        {"a subnormal result, exact", liczba(false, -16382, gora), '-', liczba(false, -16382, gora + 1), z_pol(true, 0, 1)},
        {"the largest finite and half its unit: a tie, up to infinity", najwieksza, '+', liczba(false, 16383 - 64, gora), inf},
        {"the largest finite, less than half its unit", najwieksza, '+', liczba(false, 16383 - 65, gora), najwieksza},
        {"the largest finite doubled", najwieksza, '*', 2, inf},
        {"inf - inf is invalid", inf, '-', inf, nieokreslona},
        {"0 * inf is invalid", 0, '*', inf, nieokreslona},
        {"an unnormal is invalid", 1, '+', z_pol(false, 0x3fff, 0x4000000000000000), nieokreslona},
        {"a NaN passed on", cichy, '+', 1, cichy},
        {"a signalling NaN comes out quiet", 1, '*', sygnal, z_pol(false, 0x7fff, 0xc000000000000007)},
        {"a quiet NaN over a signalling one", sygnal, '+', cichy, cichy},
        {"the larger significand", cichy, '-', z_pol(true, 0x7fff, 0xc000000000000006), z_pol(true, 0x7fff, 0xc000000000000006)},
        {"equal significands: the positive one", -cichy, '*', cichy, cichy},
    };
    for (const auto& p : przypadki) {
        EXPECT_TRUE(te_same_bity(dzialanie(p.x, p.op, p.y), p.wynik)) << p.co;
#if X87
        const long double x = do_long_double(p.x), y = do_long_double(p.y);
        const long double w = p.op == '+' ? x + y : p.op == '-' ? x - y : x * y;
        EXPECT_TRUE(te_same_bity(Rozszerzona(w), p.wynik)) << p.co << ": the x87 unit";
#endif
    }
}

// Steps whose sum is known: the series' first ones, and sums where the two
// roundings (to 64 bits, then to 53) differ from one rounding to 53 bits.
TEST(Rozszerzona, KrokiZnaneDokladnie) {
    const double nan_z_ladunkiem = std::bit_cast<double>(u64{0x7ff8000000012345});
    const struct {
        const char* co;
        double s;
        Rozszerzona a;
        double suma;
    } przypadki[] = {
        {"first step", 0, 1, 1},
        {"second step", 1, 2, 9},
        {"third step", 9, 3, 30},
        {"negative sum, exact", -100, 3, -79},
        {"exact cancellation gives +0", -21, 3, 0.0},
        {"-0 and a term", -0.0, 3, 21},
        // t = 2048.8466796875: 2^64 + t rounds to 2^64 + 2048 at 64 bits (a
        // unit is 2 there), a tie between doubles, to the even 2^64; one
        // rounding to double would give 2^64 + 4096.
        {"two roundings, down to the even double", 0x1p64, 26.46875, 0x1p64},
        // t = 2047.62...: 2^64 + 4096 + t rounds to 2^64 + 6144 at 64 bits, a
        // tie between doubles, to the even 2^64 + 8192; one rounding to double
        // would give 2^64 + 4096.
        {"two roundings, up to the even double", 0x1.0000000000001p64, 26.4609375, 0x1.0000000000002p64},
        // 2^64 - 2048 + 1045 is past the half of the double unit 2048: up into the next binade.
        {"carry into the next binade", 0x1.fffffffffffffp63, 19, 0x1p64},
        // 2^64 - 2048 + 2047.77...: 2^64 - 0.22... rounds up to 2^64 at 64 bits already.
        {"carry at 64 bits", 0x1.fffffffffffffp63, 26.4619140625, 0x1p64},
        // -2^64 + 2048.84... rounds to -(2^64 - 2049) at 64 bits, then to the nearer double.
        {"negative sum, two roundings", -0x1p64, 26.46875, -0x1.fffffffffffffp63},
        {"infinity", std::numeric_limits<double>::infinity(), 5, std::numeric_limits<double>::infinity()},
        {"-infinity", -std::numeric_limits<double>::infinity(), 5, -std::numeric_limits<double>::infinity()},
        {"NaN keeps its payload", nan_z_ladunkiem, 5, nan_z_ladunkiem},
        {"the largest double and a small term", DBL_MAX, ulamek(1, -64), DBL_MAX},
        // t ~ 3e308: the sum passes the largest double.
        {"overflow to infinity", DBL_MAX, 1e154, std::numeric_limits<double>::infinity()},
        {"-largest double, term past it", -DBL_MAX, 1e155, std::numeric_limits<double>::infinity()},
    };
    for (const auto& p : przypadki) {
        EXPECT_TRUE(te_same_bity(model::krok(p.s, p.a), p.suma)) << p.co;
        EXPECT_TRUE(te_same_bity(do_double(model::wyraz(p.a) + p.s), p.suma)) << p.co;
#if X87
        EXPECT_TRUE(te_same_bity(petla_wzorcowa(p.s, do_long_double(p.a), 1), p.suma)) << p.co << ": the x87 unit";
#endif
    }
}

TEST(Rozszerzona, WzorZamknietyZnanyDokladnie) {
    const double inf = std::numeric_limits<double>::infinity();
    // n + 1 = 2^64 + 1 and 2n - 1 = 2^65 - 1 round to 2^64 and 2^65: 2^193 / 2.
    EXPECT_TRUE(te_same_bity(model::wzor_zamkniety(ulamek(1, -64)), liczba(false, 192, gora)));
    EXPECT_TRUE(te_same_bity(do_double(model::wzor_zamkniety(ulamek(1, -64))), 0x1p192));
    EXPECT_TRUE(te_same_bity(polowa(3), 1.5));
    EXPECT_TRUE(te_same_bity(polowa(z_pol(true, 0, 1)), -0.0));  // a tie, to even: 0
    EXPECT_TRUE(te_same_bity(polowa(z_pol(false, 0, 3)), z_pol(false, 0, 2)));
    // Finite in extended (about 2^3072), infinite as a double.
    const Rozszerzona najwiekszy = model::wzor_zamkniety(DBL_MAX);
    EXPECT_FALSE(jest_nan(najwiekszy));
    EXPECT_GT(najwiekszy, Rozszerzona(DBL_MAX));
    EXPECT_LT(najwiekszy, z_pol(false, 0x7fff, gora));
    EXPECT_TRUE(te_same_bity(do_double(najwiekszy), inf));
    EXPECT_TRUE(te_same_bity(do_double(model::wzor_zamkniety(inf)), inf));
}

// The kinds of arguments the series takes, and a few it never does.
struct RodzajArgumentu {
    const char* nazwa;
    std::function<Rozszerzona(Los&)> losuj;
};

std::vector<RodzajArgumentu> rodzaje_argumentow() {
    return {
        {"whole up to 2^64", [](Los& los) { return Rozszerzona(los.calkowita()); }},
        {"whole past 2^64", [](Los& los) { return liczba(false, los.miedzy(64, 1023), los.znaczaca()); }},
        {"fractional, 1 to 52 bits",
         [](Los& los) {
             const int F = los.miedzy(1, 52);
             const u64 k = los.calkowita() >> F;  // at most 64 - F bits
             return ulamek((k == 0 ? 1 : k) << F | (los.bity() >> (64 - F)), F);
         }},
        {"64 significant bits, 1 to 2^64", [](Los& los) { return liczba(false, los.miedzy(0, 63), los.znaczaca()); }},
        {"anything", [](Los& los) {
             return z_pol(los.moneta(), static_cast<std::uint16_t>(los.ponizej(0x8000)), los.znaczaca() >> (los.ponizej(8) == 0));
         }},
    };
}

// The quick term and step against the plain operators, on the arguments the
// series takes and on ones it never does (where they must fall back).
TEST(Rozszerzona, SkrotyJakDzialania) {
    Los los(1);
    std::vector<Rozszerzona> argumenty = szczegolne();
    for (const RodzajArgumentu& r : rodzaje_argumentow()) {
        for (int i = 0; i < 100000; ++i) {
            argumenty.push_back(r.losuj(los));
        }
    }
    for (const Rozszerzona& a : argumenty) {
        const Rozszerzona t = model::wyraz(a);
        ASSERT_TRUE(te_same_bity(t, (a * a) * 3 - (a + a))) << "a = " << opis(a);
        double s = los.moneta() ? los.podwojna(0, 0x7ff) : -do_double(t) * (1 + std::ldexp(los.miedzy(-8, 8), -50));
        if (std::isnan(s)) {
            s = std::bit_cast<double>(std::bit_cast<u64>(s) | u64{1} << 51);  // quiet: the step keeps a signalling s apart
        }
        ASSERT_TRUE(te_same_bity(model::krok(s, a), do_double(t + s))) << "a = " << opis(a) << ", s = " << opis(s);
    }
}

// The terms of whole arguments against the program's integer emulation of
// them (a separate derivation): around each argument where a rounding starts,
// and drawn.
TEST(Rozszerzona, WyrazyCalkowiteJakEmulacjaCalkowita) {
    std::vector<u64> argumenty;
    for (u64 srodek : {u64{1}, u64{2'479'700'524}, u64{3'037'000'499}, u64{1} << 32, u64{1} << 62,
                       (u64{1} << 63) + 1, ~u64{0} - 200}) {
        const u64 od = srodek > 200 ? srodek - 200 : 1;
        for (u64 a = od; a - od <= 400 && a >= od; ++a) {  // up to 2^64 - 1 at most
            argumenty.push_back(a);
        }
    }
    Los los(2);
    for (int i = 0; i < 300000; ++i) {
        argumenty.push_back(los.calkowita());
    }
    for (u64 a : argumenty) {
        const Wyraz w = wyraz_calkowity(a);
        const Rozszerzona oczekiwany = w.f == 0 ? Rozszerzona(w.m) : liczba(false, 63 + w.f, w.m);
        ASSERT_TRUE(te_same_bity(model::wyraz(Rozszerzona(a)), oczekiwany)) << "a = " << a;
    }
}

// Conversions that every platform can state without the unit.
TEST(Rozszerzona, KonwersjeZnaneDokladnie) {
    EXPECT_TRUE(te_same_bity(Rozszerzona(1.0), liczba(false, 0, gora)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(-0.0), z_pol(true, 0, 0)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(0x1p-1074), liczba(false, -1074, gora)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(~u64{0}), liczba(false, 63, ~u64{0})));
    EXPECT_TRUE(te_same_bity(Rozszerzona(-5), liczba(true, 2, 0xa000000000000000)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(std::numeric_limits<long long>::min()), liczba(true, 63, gora)));
    // A signalling NaN loads quiet, its payload kept.
    EXPECT_TRUE(te_same_bity(Rozszerzona(std::bit_cast<double>(u64{0xfff0000000000001})),
                             z_pol(true, 0x7fff, 0xc000000000000800)));
    EXPECT_EQ(do_u64(liczba(false, 63, ~u64{0})), ~u64{0});
    EXPECT_EQ(do_u64(ulamek(7, 1)), 3u);
    EXPECT_EQ(do_u64(Rozszerzona(-1)), 0u);
    // To double: the tie 1 + 2^-53 to even, 1 + 3 * 2^-53 up.
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, 0, gora | u64{1} << 10)), 1.0));
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, 0, gora | u64{3} << 10)), 1 + 0x1p-51));
    // The largest extended below the double's overflow threshold, and the tie at it.
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, 1023, ~u64{0} << 11 | 0x3ff)), DBL_MAX));
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, 1023, ~u64{0} << 11 | 0x400)),
                             std::numeric_limits<double>::infinity()));
    // Half the smallest subnormal double is a tie, to 0; a bit more goes up.
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, -1075, gora)), 0.0));
    EXPECT_TRUE(te_same_bity(do_double(liczba(false, -1075, gora + 1)), 0x1p-1074));
#if LDBL_MANT_DIG >= 64
    const long double l = 0x1.fffffffffffffffep0L;  // 64 significant bits
    EXPECT_TRUE(te_same_bity(Rozszerzona(l), liczba(false, 0, ~u64{0})));
    EXPECT_EQ(do_long_double(Rozszerzona(l)), l);
    // A subnormal of the format: one in quad too, and in x87.
    EXPECT_EQ(do_long_double(z_pol(true, 0, u64{1} << 40 | 1)), -std::ldexp(static_cast<long double>(u64{1} << 40 | 1), -16445));
#endif
#if LDBL_MANT_DIG == 113
    // Quad has more bits than extended keeps: rounded once, to nearest even.
    EXPECT_TRUE(te_same_bity(Rozszerzona(1 + 0x1p-63L + 0x1p-64L), liczba(false, 0, gora + 2)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(1 + 0x1p-64L), liczba(false, 0, gora)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(1 + 0x1p-64L + 0x1p-100L), liczba(false, 0, gora + 1)));
    EXPECT_TRUE(te_same_bity(Rozszerzona(0x1.ffffffffffffffffp0L), liczba(false, 1, gora)));
#endif
}

#if LDBL_MANT_DIG >= 64
// Where long double holds every value of the format (x87, IEEE quad): each
// value there and back unchanged, and rounded to double as the platform
// rounds its long double (once, to nearest even; on Arm in software).
TEST(Rozszerzona, JakLongDouble) {
    Los los(10);
    for (int i = 0; i < 300000; ++i) {
        const int w = los.ponizej(8) == 0 ? static_cast<int>(los.ponizej(0x7fff))
                                          : obciazenie + los.miedzy(-1100, 1100);
        Rozszerzona x = z_pol(los.moneta(), static_cast<std::uint16_t>(w), los.znaczaca());
        if (w == 0) {
            x.znaczaca >>= los.miedzy(1, 63);  // a subnormal
        }
        const long double l = do_long_double(x);
        ASSERT_TRUE(te_same_bity(Rozszerzona(l), x)) << opis(x);
        ASSERT_TRUE(te_same_bity(do_double(x), static_cast<double>(l))) << opis(x);
    }
}
#endif

TEST(Rozszerzona, PorownaniaZnane) {
    const Rozszerzona nan = z_pol(false, 0x7fff, 0xc000000000000000);
    const Rozszerzona jeden = 1, dwa = 2;
    EXPECT_TRUE(jeden < dwa && jeden <= dwa && dwa > jeden && dwa >= jeden && jeden != dwa);
    EXPECT_TRUE(Rozszerzona(-0.0) == Rozszerzona(0.0));
    EXPECT_TRUE(Rozszerzona(-3) < Rozszerzona(-2));
    // The smallest normal written as a pseudo-denormal is the same number.
    EXPECT_TRUE(z_pol(false, 0, gora) == z_pol(false, 1, gora));
    EXPECT_FALSE(nan == nan || nan < jeden || nan <= jeden || nan > jeden || nan >= jeden);
    EXPECT_TRUE(nan != nan);
}

#if X87

// ---- Against the x87 unit ------------------------------------------------------------

// The 80 bits of a long double, taken apart here on their own.
Rozszerzona bity(long double v) {
    unsigned char b[10];
    std::memcpy(b, &v, sizeof b);
    u64 m;
    std::memcpy(&m, b, 8);
    return z_pol((b[9] & 0x80) != 0, static_cast<std::uint16_t>((b[9] & 0x7f) << 8 | b[8]), m);
}

long double x87(Rozszerzona x) {
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &x.znaczaca, 8);
    b[8] = static_cast<unsigned char>(x.wykladnik & 0xff);
    b[9] = static_cast<unsigned char>(x.wykladnik >> 8 | (x.znak ? 0x80 : 0));
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// The unit the tests compare against rounds to 64 bits, to nearest.
TEST(RozszerzonaJakX87, JednostkaWzorcowa) {
    volatile long double jeden = 1, maly = 0x1p-63L, jeszcze_mniejszy = 0x1p-64L;
    EXPECT_NE(jeden + maly, jeden) << "the x87 unit does not keep 64 bits";
    EXPECT_EQ(jeden + jeszcze_mniejszy, jeden) << "the x87 unit does not round to nearest";
    EXPECT_EQ(jeden + maly + jeszcze_mniejszy, jeden + 2 * maly) << "the x87 unit does not round to nearest";
}

// Two operands and every operation of them, both ways round.
void sprawdz_dzialania(Rozszerzona x, Rozszerzona y, const char* rezim) {
    const long double hx = x87(x), hy = x87(y);
    ASSERT_TRUE(te_same_bity(x + y, bity(hx + hy))) << rezim << ": " << opis(x) << " + " << opis(y);
    ASSERT_TRUE(te_same_bity(y + x, bity(hy + hx))) << rezim << ": " << opis(y) << " + " << opis(x);
    ASSERT_TRUE(te_same_bity(x - y, bity(hx - hy))) << rezim << ": " << opis(x) << " - " << opis(y);
    ASSERT_TRUE(te_same_bity(y - x, bity(hy - hx))) << rezim << ": " << opis(y) << " - " << opis(x);
    ASSERT_TRUE(te_same_bity(x * y, bity(hx * hy))) << rezim << ": " << opis(x) << " * " << opis(y);
    ASSERT_TRUE(te_same_bity(y * x, bity(hy * hx))) << rezim << ": " << opis(y) << " * " << opis(x);
}

// Pairs of operands by where their exponents lie: close together with
// significands alike (cancellation), a little apart (alignment with bits
// kept), far apart (sticky bits), anywhere, near the bottom of the range
// (subnormal results) and near its top (overflow).
TEST(RozszerzonaJakX87, DzialaniaNaLosowych) {
    using Para = std::pair<Rozszerzona, Rozszerzona>;
    const auto para = [](Los& los, int wx, int d) {
        const Rozszerzona x = z_pol(los.moneta(), static_cast<std::uint16_t>(wx), los.znaczaca());
        const int wy = std::clamp(wx + d, 1, 0x7ffe);
        return Para{x, z_pol(los.moneta(), static_cast<std::uint16_t>(wy), los.znaczaca())};
    };
    const struct {
        const char* nazwa;
        std::function<Para(Los&)> losuj;
    } rezimy[] = {
        {"close, alike",
         [](Los& los) {
             const u64 m = los.znaczaca();
             const int w = los.miedzy(obciazenie - 100, obciazenie + 100);
             const int d = los.miedzy(-1, 1);
             const u64 inna = d == 0 ? m ^ (los.bity() >> los.miedzy(1, 63)) : m;
             return Para{z_pol(los.moneta(), static_cast<std::uint16_t>(w), m),
                         z_pol(los.moneta(), static_cast<std::uint16_t>(w + d), inna | gora)};
         }},
        {"a little apart", [&](Los& los) { return para(los, los.miedzy(obciazenie - 1000, obciazenie + 1000), los.miedzy(-70, 70)); }},
        {"far apart", [&](Los& los) { return para(los, los.miedzy(obciazenie - 1000, obciazenie + 1000), los.miedzy(-300, 300)); }},
        // Where the smaller operand's last bits fall just past the 64 bits kept
        // (or all of it past 128): the sticky bit decides ties.
        {"apart by about 64 or 128",
         [&](Los& los) {
             const int d = (los.moneta() ? los.miedzy(62, 67) : los.miedzy(126, 130)) * (los.moneta() ? 1 : -1);
             return para(los, los.miedzy(obciazenie - 1000, obciazenie + 1000), d);
         }},
        {"anywhere", [&](Los& los) { return para(los, los.miedzy(1, 0x7ffe), los.miedzy(-0x7ffe, 0x7ffe)); }},
        {"bottom of the range", [&](Los& los) { return para(los, los.miedzy(1, 140), los.miedzy(-70, 70)); }},
        {"top of the range", [&](Los& los) { return para(los, los.miedzy(0x7ffe - 3, 0x7ffe), los.miedzy(-70, 0)); }},
        {"products near the bottom",
         [&](Los& los) {
             const int wx = los.miedzy(1, obciazenie);
             return para(los, wx, obciazenie - 2 * wx + los.miedzy(-70, 3));
         }},
        {"products near the top",
         [&](Los& los) {
             const int wx = los.miedzy(obciazenie, 0x7ffe);
             return para(los, wx, 0x7fff + obciazenie - 2 * wx + los.miedzy(-3, 1));
         }},
        {"subnormal operands",
         [](Los& los) {
             const Rozszerzona x = z_pol(los.moneta(), 0, los.znaczaca() >> los.ponizej(64));
             return Para{x, z_pol(los.moneta(), static_cast<std::uint16_t>(los.miedzy(0, 200)), los.znaczaca() >> (los.moneta() ? 0 : 1))};
         }},
        {"special operands",
         [](Los& los) {
             static const std::vector<Rozszerzona> s = szczegolne();
             const Rozszerzona x = s[los.ponizej(s.size())];
             return Para{x, los.moneta() ? s[los.ponizej(s.size())]
                                         : z_pol(los.moneta(), static_cast<std::uint16_t>(los.ponizej(0x7fff)), los.znaczaca())};
         }},
    };
    Los los(3);
    for (const auto& r : rezimy) {
        for (int i = 0; i < 300000; ++i) {
            const auto [x, y] = r.losuj(los);
            sprawdz_dzialania(x, y, r.nazwa);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Every pair of the special values, every operation and comparison.
TEST(RozszerzonaJakX87, WartosciSzczegolne) {
    const std::vector<Rozszerzona> s = szczegolne();
    for (const Rozszerzona& x : s) {
        const long double hx = x87(x);
        EXPECT_TRUE(te_same_bity(-x, bity(-hx))) << "-" << opis(x);
        EXPECT_TRUE(te_same_bity(do_double(x), static_cast<double>(hx))) << opis(x);
        EXPECT_EQ(jest_nan(x), std::isnan(hx)) << opis(x);
        for (const Rozszerzona& y : s) {
            sprawdz_dzialania(x, y, "special");
            const long double hy = x87(y);
            EXPECT_EQ(x == y, hx == hy) << opis(x) << " == " << opis(y);
            EXPECT_EQ(x != y, hx != hy) << opis(x) << " != " << opis(y);
            EXPECT_EQ(x < y, hx < hy) << opis(x) << " < " << opis(y);
            EXPECT_EQ(x <= y, hx <= hy) << opis(x) << " <= " << opis(y);
            EXPECT_EQ(x > y, hx > hy) << opis(x) << " > " << opis(y);
            EXPECT_EQ(x >= y, hx >= hy) << opis(x) << " >= " << opis(y);
        }
    }
}

TEST(RozszerzonaJakX87, WyrazyLosowe) {
    Los los(4);
    for (const RodzajArgumentu& r : rodzaje_argumentow()) {
        for (int i = 0; i < 400000; ++i) {
            const Rozszerzona a = r.losuj(los);
            const long double ha = x87(a);
            ASSERT_TRUE(te_same_bity(model::wyraz(a), bity(wyraz_wzorcowy(ha)))) << r.nazwa << ": a = " << opis(a);
            ASSERT_TRUE(te_same_bity(a - 1, bity(ha - 1))) << r.nazwa << ": a = " << opis(a);
            ASSERT_TRUE(te_same_bity(a + 1, bity(ha + 1))) << r.nazwa << ": a = " << opis(a);
        }
    }
}

// Steps from sums of every kind: zero, any double, near the term or its
// negative (cancellation), large enough that the term lands in the bits the
// two roundings decide, and the special doubles.
TEST(RozszerzonaJakX87, KrokiLosowe) {
    const std::vector<RodzajArgumentu> argumenty = rodzaje_argumentow();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> szczegolne_sumy = {
        inf, -inf, std::bit_cast<double>(u64{0x7ff8000000abcdef}), std::bit_cast<double>(u64{0xfff0000000000123}),
        DBL_MAX, -DBL_MAX, DBL_MIN, -0x1p-1074, 0x1.8p-1040};
    Los los(5);
    for (int i = 0; i < 1500000; ++i) {
        const RodzajArgumentu& r = argumenty[los.ponizej(argumenty.size() - (i % 16 != 0))];  // "anything" seldom
        const Rozszerzona a = r.losuj(los);
        const long double ha = x87(a);
        const long double ht = wyraz_wzorcowy(ha);
        double s = 0;
        switch (los.ponizej(5)) {
        case 0:
            s = los.moneta() ? 0.0 : -0.0;
            break;
        case 1:
            s = los.podwojna(1, 0x7fe);
            break;
        case 2: {  // near -t or t: a few units of the double apart
            const double t = static_cast<double>(ht);
            s = t;
            if (std::isnormal(t)) {
                s = (los.moneta() ? -t : t) + los.miedzy(-4, 4) * std::ldexp(1.0, std::ilogb(t) - 52);
            }
            break;
        }
        case 3:  // t falls in the bits below the double's unit, either sign
            s = std::isnormal(ht) ? std::ldexp(los.podwojna(0x3ff, 0x3ff), std::ilogb(ht) + los.miedzy(1, 53)) : 1.0;
            break;
        default:
            s = szczegolne_sumy[los.ponizej(szczegolne_sumy.size())];
        }
        ASSERT_TRUE(te_same_bity(model::krok(s, a), petla_wzorcowa(s, ha, 1))) << r.nazwa << ": a = " << opis(a) << ", s = " << opis(s);
    }
}

// Rounding to double, over the whole range and at its ends: normal doubles,
// subnormal ones, overflow, and the ties of each.
TEST(RozszerzonaJakX87, DoDoubleLosowe) {
    Los los(6);
    for (int i = 0; i < 2000000; ++i) {
        int w = 0;
        switch (los.ponizej(4)) {
        case 0:
            w = static_cast<int>(los.ponizej(0x8000));
            break;
        case 1:  // around the double's smallest normal and its subnormals
            w = obciazenie + los.miedzy(-1090, -1010);
            break;
        case 2:  // around its overflow
            w = obciazenie + los.miedzy(1020, 1025);
            break;
        default:
            w = obciazenie + los.miedzy(-1022, 1023);
        }
        u64 m = los.znaczaca();
        if (los.ponizej(4) == 0) {  // a tie, or next to one, below the double's unit
            const int s = los.miedzy(1, 63);
            m = (m & (~u64{0} << s)) | (u64{1} << (s - 1)) ;
            m += static_cast<u64>(los.miedzy(-1, 1));
            m |= gora;
        }
        const Rozszerzona x = z_pol(los.moneta(), static_cast<std::uint16_t>(w), m);
        ASSERT_TRUE(te_same_bity(do_double(x), static_cast<double>(x87(x)))) << opis(x);
    }
}

TEST(RozszerzonaJakX87, KonwersjeLosowe) {
    Los los(7);
    for (int i = 0; i < 1000000; ++i) {
        // Any 64 bits as a double: NaNs, subnormals and all.
        const u64 b = los.moneta() ? los.bity() : (los.bity() & 0x800fffffffffffff) | (los.moneta() ? 0 : u64{0x7ff} << 52);
        const double d = std::bit_cast<double>(b);
        ASSERT_TRUE(te_same_bity(Rozszerzona(d), bity(static_cast<long double>(d)))) << opis(d);
        // Whole numbers of 64 bits, both ways.
        const u64 n = los.calkowita();
        ASSERT_TRUE(te_same_bity(Rozszerzona(n), bity(static_cast<long double>(n)))) << n;
        const auto k = static_cast<long long>(los.bity());
        ASSERT_TRUE(te_same_bity(Rozszerzona(k), bity(static_cast<long double>(k)))) << k;
        const Rozszerzona x = z_pol(false, static_cast<std::uint16_t>(obciazenie + los.miedzy(-2, 63)), los.znaczaca());
        ASSERT_EQ(do_u64(x), static_cast<u64>(x87(x))) << opis(x);
        // Long double: the same 80 bits both ways, whatever they are.
        const Rozszerzona y = z_pol(los.moneta(), static_cast<std::uint16_t>(los.ponizej(0x8000)), los.bity());
        ASSERT_TRUE(te_same_bity(Rozszerzona(x87(y)), y));
        ASSERT_TRUE(te_same_bity(bity(do_long_double(y)), y));
    }
}

TEST(RozszerzonaJakX87, PorownaniaLosowe) {
    Los los(8);
    const std::vector<Rozszerzona> s = szczegolne();
    for (int i = 0; i < 1000000; ++i) {
        Rozszerzona x = z_pol(los.moneta(), static_cast<std::uint16_t>(los.miedzy(obciazenie - 3, obciazenie + 3)), los.znaczaca());
        Rozszerzona y = x;
        switch (los.ponizej(4)) {
        case 0:
            y.znaczaca += static_cast<u64>(los.miedzy(-1, 1));
            y.znaczaca |= gora;
            break;
        case 1:
            y.znak = los.moneta();
            break;
        case 2:
            y = z_pol(los.moneta(), static_cast<std::uint16_t>(los.miedzy(obciazenie - 3, obciazenie + 3)), los.znaczaca());
            break;
        default:
            (los.moneta() ? x : y) = s[los.ponizej(s.size())];
        }
        const long double hx = x87(x), hy = x87(y);
        ASSERT_EQ(x == y, hx == hy) << opis(x) << " == " << opis(y);
        ASSERT_EQ(x != y, hx != hy) << opis(x) << " != " << opis(y);
        ASSERT_EQ(x < y, hx < hy) << opis(x) << " < " << opis(y);
        ASSERT_EQ(x <= y, hx <= hy) << opis(x) << " <= " << opis(y);
        ASSERT_EQ(x > y, hx > hy) << opis(x) << " > " << opis(y);
        ASSERT_EQ(x >= y, hx >= hy) << opis(x) << " >= " << opis(y);
    }
}

// Terms around the arguments where a rounding of the term starts or changes
// its scale, each with its neighbours in the last bit.
TEST(RozszerzonaJakX87, WyrazyNaBrzegach) {
    const struct {
        const char* co;
        Rozszerzona a;
    } brzegi[] = {
        {"1", 1},
        {"3a^2 passes 2^64", 2'479'700'524},
        {"a^2 passes 2^63 (2^31.5)", 3'037'000'499},
        {"2^32", u64{1} << 32},
        {"2^62", u64{1} << 62},
        {"2^63", u64{1} << 63},
        {"2^64 - 1", ~u64{0}},
        {"2^64", ulamek(1, -64)},
        {"2^64 + 2048", ulamek((u64{1} << 53) + 1, -11)},
        {"2^65", ulamek(1, -65)},
        {"the largest double", DBL_MAX},
        {"1 + 2^-52", 1 + 0x1p-52},
        {"2^10 + 2^-52", ulamek((u64{1} << 62) + 1, 52)},
        {"2^32 + 2^-31", ulamek((u64{1} << 63) + 1, 31)},
        {"2^52 + 1/2", 0x1p52 + 0.5},
        {"2^62 + 1/2", ulamek((u64{1} << 63) + 1, 1)},
    };
    for (const auto& b : brzegi) {
        // The argument and its 300 neighbours each way, one unit of the last
        // bit apart (into the binade below, at a power of two).
        std::vector<long double> sasiedzi = {x87(b.a)};
        long double nizej = sasiedzi[0], wyzej = sasiedzi[0];
        for (int k = 0; k < 300; ++k) {
            nizej = std::nextafter(nizej, 0.0L);
            wyzej = std::nextafter(wyzej, HUGE_VALL);
            sasiedzi.insert(sasiedzi.end(), {nizej, wyzej});
        }
        for (const long double ha : sasiedzi) {
            const Rozszerzona a = bity(ha);
            ASSERT_TRUE(te_same_bity(model::wyraz(a), bity(wyraz_wzorcowy(ha)))) << b.co << ": a = " << opis(a);
            ASSERT_TRUE(te_same_bity(a - 1, bity(ha - 1))) << b.co << ": a = " << opis(a);
            ASSERT_TRUE(te_same_bity(model::krok(0, a), petla_wzorcowa(0, ha, 1))) << b.co << ": a = " << opis(a);
            const double s = -static_cast<double>(wyraz_wzorcowy(ha));
            ASSERT_TRUE(te_same_bity(model::krok(s, a), petla_wzorcowa(s, ha, 1))) << b.co << ": a = " << opis(a);
        }
    }
    // Arguments with a fraction of 1 to 52 bits, at either end of it.
    for (int F = 1; F <= 52; ++F) {
        for (u64 k : {u64{1}, u64{3}, u64{1000}, u64{1} << 20, (u64{1} << (64 - F)) - 1}) {
            if (k >> (64 - F) != 0) {
                continue;  // more than 64 significant bits
            }
            for (u64 ph : {u64{1}, (u64{1} << F) - 1, u64{1} << (F - 1)}) {
                const Rozszerzona a = ulamek(k << F | ph, F);
                const long double ha = x87(a);
                ASSERT_TRUE(te_same_bity(model::wyraz(a), bity(wyraz_wzorcowy(ha)))) << "F = " << F << ": a = " << opis(a);
                ASSERT_TRUE(te_same_bity(model::krok(1e10, a), petla_wzorcowa(1e10, ha, 1))) << "F = " << F << ": a = " << opis(a);
            }
        }
    }
}

// The closed form where the series cannot end, up to where the double
// overflows (the doubles around that point, one by one) and past it; at
// counts of 64 significant bits, where n + 1 rounds apart from n; and below
// 2^64, where 2n - 1 does too and the order of the products shows.
TEST(RozszerzonaJakX87, WzorZamkniety) {
    std::vector<Rozszerzona> n = {ulamek(1, -64), ulamek((u64{1} << 52) + 1, -12), 1e20, 1e100, 5.6e102,
                                  5.7e102, 1e300, DBL_MAX, std::numeric_limits<double>::infinity()};
    Los los(9);
    for (int i = 0; i < 200000; ++i) {
        n.push_back(liczba(false, i % 2 == 0 ? los.miedzy(64, 1023) : los.miedzy(0, 63), los.znaczaca()));
    }
    for (double d = 5.6e102; d < 5.7e102; d = std::nextafter(std::nextafter(d, DBL_MAX) * 1.0000001, DBL_MAX)) {
        n.emplace_back(d);
    }
    // Where the double overflows, exactly: the first n whose sum is infinite.
    double lo = 5.6e102, hi = 5.7e102;
    while (std::nextafter(lo, hi) != hi) {
        const double mid = lo + (hi - lo) / 2;
        (std::isinf(do_double_wzorcowy(wzor_wzorcowy(static_cast<long double>(mid)))) ? hi : lo) = mid;
    }
    for (double d = std::nextafter(std::nextafter(lo, 0), 0); d <= std::nextafter(hi, DBL_MAX); d = std::nextafter(d, DBL_MAX)) {
        n.emplace_back(d);
    }
    for (const Rozszerzona& x : n) {
        const long double hx = x87(x);
        ASSERT_TRUE(te_same_bity(model::wzor_zamkniety(x), bity(wzor_wzorcowy(hx)))) << "n = " << opis(x);
        ASSERT_TRUE(te_same_bity(do_double(model::wzor_zamkniety(x)), do_double_wzorcowy(wzor_wzorcowy(hx)))) << "n = " << opis(x);
        ASSERT_TRUE(te_same_bity(polowa(x), bity(hx / 2))) << "n = " << opis(x);
    }
}

#endif  // X87

} // namespace
