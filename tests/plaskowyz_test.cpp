// The plateaus against the plain extended steps, bit for bit: windows far out
// from constructed partial sums, the search for a plateau's end against exact
// terms of the tests' own, and terms that lie within a few of their last
// places of a level, where the x87 unit's roundings may carry them across.

#include "plaskowyz.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "duze.h"
#include "krok.h"
#include "petla_wzorcowa.h"
#include "dalej.h"
#include "watki.h"

namespace {

u64 bity(double v) {
    return std::bit_cast<u64>(v);
}

constexpr u64 dwa_do_62 = u64{1} << 62;
constexpr u64 dwa_do_63 = u64{1} << 63;

// Under Wine the x87 unit is emulated and the plain steps are slow.
#ifdef _WIN32
constexpr u64 dlugosc_okna = u64{1} << 18;
#else
constexpr u64 dlugosc_okna = u64{1} << 24;
#endif

long double T(long double x) {
    return 3 * x * x - 2 * x;
}

// A sum against which the term at x gains about g units of its last place.
double z_przyrostem(long double x, double g) {
    return static_cast<double>(T(x) * 0x1p52L / g);
}

// The last double below the top of s's binade: the first plateau crosses it.
double pod_szczytem(double s) {
    return std::nextafter(std::ldexp(1.0, std::ilogb(s) + 1), 0.0);
}

struct Okno {
    std::string co;
    u64 a;
    double s;
    Ulamek u;
};

// The window by the plateaus and by dalej, on one core and on several
// (only with two or more is a binade's bulk mapped on all cores).
void porownaj(const Okno& o) {
    const long double x = argument_wzorcowy(o.a, o.u);
    const double oczekiwana = petla_wzorcowa(o.s, x, dlugosc_okna);
    for (unsigned rdzenie : {1u, 2u, 3u}) {
        wymus_rdzenie(rdzenie);
        EXPECT_EQ(bity(plaskowyzami(o.s, o.a, dlugosc_okna, o.u)), bity(oczekiwana))
            << "plateaus, " << o.co << ": a = " << o.a << ", s = " << o.s << ", " << rdzenie << " cores";
        EXPECT_EQ(bity(dalej(o.s, o.a, dlugosc_okna, Postep{}, o.u)), bity(oczekiwana))
            << "dalej, " << o.co << ": a = " << o.a << ", s = " << o.s << ", " << rdzenie << " cores";
    }
    wymus_rdzenie(0);
}

// Far out, whole: sums such as the series reaches, the next double up (the
// other parity of m at a tie), the last double below the binade's top, and
// sums against which the terms gain millions of units (levels come so often
// that a binade's bulk is mapped on all cores), tens of units or about one
// (the sum crosses binades often); from the smallest binades the walk takes
// (2^64, where the series is near 2.64e6) and just past 2^32 to the end of
// the arguments below 2^64.
TEST(Plaskowyze, OknaDalekoJakKrokiZwykle) {
    const u64 miejsca[] = {2'000'000,         (u64{1} << 33) + 12345, 10'000'000'000,
                           1'000'000'000'000, 1'000'000'000'000'000,  dwa_do_62 + 777,
                           dwa_do_63 + 12345, ~u64{0} - dlugosc_okna + 1};
    for (u64 a : miejsca) {
        const double s = suma_do(a, 0);
        const long double x = static_cast<long double>(a);
        const Okno okna[] = {
            {"the closed form", a, s, {}},
            {"the double above", a, std::nextafter(s, INFINITY), {}},
            {"just below the binade's top", a, pod_szczytem(s), {}},
            {"gains of about 2^24: many levels, mapped on all cores", a, z_przyrostem(x, 0x1.3p24), {}},
            {"gains of about 2^30: more levels than terms", a, z_przyrostem(x, 0x1.7p30), {}},
            {"gains of about 40", a, z_przyrostem(x, 40.7), {}},
            {"gains of about 1", a, z_przyrostem(x, 1.3), {}},
            {"gains below half a unit", a, z_przyrostem(x, 0.3), {}},
        };
        for (const Okno& o : okna) {
            porownaj(o);
        }
    }
}

// Fractional arguments of 1 and 2 fraction bits at 1e13 and 1e15.
TEST(Plaskowyze, UlamkoweOknaJakKrokiZwykle) {
    for (const Ulamek& u : {Ulamek{1, 1}, Ulamek{3, 2}, Ulamek{1, 2}}) {
        for (u64 a : {u64{10'000'000'000'000}, u64{1'000'000'000'000'000}}) {
            const long double x = argument_wzorcowy(a, u);
            const Okno okna[] = {
                {"the closed form", a, suma_do(a, argument_wzorcowy(0, u)), u},
                {"gains of about 3", a, z_przyrostem(x, 3.1), u},
            };
            for (const Okno& o : okna) {
                porownaj(o);
            }
        }
    }
}

// A plateau of ties: the terms of the window all lie inside the tie window
// of the level 2.5 * 2^k, entered with m even and odd.
TEST(Plaskowyze, PlaskowyzRemisowJakKrokiZwykle) {
    for (u64 miejsce : {u64{1'000'000'000'000'000}, dwa_do_62 + 99}) {
        const int k = std::ilogb(T(static_cast<long double>(miejsce)) / 2.5L);
        // The first term a little past the window's lower end, 2.5 * 2^k - q.
        const long double V = std::ldexp(2.5L, k) - std::ldexp(0.5L, k - 12);
        const auto a = static_cast<u64>((1 + std::sqrt(1 + 3 * V)) / 3) + 1;
        ASSERT_LT(T(static_cast<long double>(a + dlugosc_okna)), std::ldexp(2.5L, k)) << "the window is not all ties";
        for (u64 m : {(u64{1} << 52) + 1000, (u64{1} << 52) + 1001}) {
            porownaj({"ties from m = " + std::to_string(m), a, std::ldexp(static_cast<double>(m), k), {}});
        }
    }
}

// A sum that is not finite stays what its first step makes it: the plateaus
// take that step and are done, however many terms are left.
TEST(Plaskowyze, SumaNieskonczonaZostaje) {
    for (double s : {INFINITY, -INFINITY, NAN}) {
        const double oczekiwana = petla_wzorcowa(s, 1e12L, 1);
        EXPECT_EQ(bity(plaskowyzami(s, 1'000'000'000'000, u64{1} << 62, {})), bity(oczekiwana)) << s;
    }
}

// Terms whose exact T lies within 4 of their last places of an end of a tie
// window, (g + 1/2) * 2^k -+ q, with k so small that each term has levels of
// its own: there the x87 unit's roundings may put t on the other side of the
// end than T. A short stretch around each, from m even and odd, must give
// what the plain steps give; and the search must have met terms that the x87
// unit does carry across.
TEST(Plaskowyze, WyrazyPrzyKrancachRemisuJakKrokiZwykle) {
    struct Obszar {
        const char* co;
        u64 od;
        Ulamek u;
    };
    const Obszar obszary[] = {
        {"1e10", 10'000'000'000, {}},
        {"1e12", 1'000'000'000'000, {}},
        {"1e15", 1'000'000'000'000'000, {}},
        {"past 2^62", dwa_do_62 + 12345, {}},
        {"below 2^64", ~u64{0} - (u64{1} << 22), {}},
        {"half, 1e13", 10'000'000'000'000, {1, 1}},
        {"quarters, 1e15", 1'000'000'000'000'000, {3, 2}},
    };
    int przeciecia = 0;
    for (const Obszar& o : obszary) {
        SCOPED_TRACE(o.co);
        const int F = o.u.F;
        // The terms' last place 2^f in units 2^-2F; q = 4 of them.
        const int f = std::ilogb(wyraz_wzorcowy(argument_wzorcowy(o.od, o.u))) - 63 + 2 * F;
        const int K = f + 14;
        const Duza c = Duza::potega(K - 1) + Duza::potega(K - 12);  // h + q
        const Duza dwa_q = Duza::potega(K - 11), blisko = Duza::potega(f + 2);
        int trafienia = 0;
        for (u64 a = o.od; a < o.od + (u64{1} << 22) && trafienia < 400; ++a) {
            const Duza L = (wyraz_dokladnie(a, o.u.ph, F) + c).modulo(K);
            const bool przy_dolnym = L < blisko || Duza::potega(K) - blisko <= L;
            const bool przy_gornym = dwa_q - blisko <= L && L <= dwa_q + blisko;
            if (!przy_dolnym && !przy_gornym) {
                continue;
            }
            ++trafienia;
            const Duza Lt = (wyraz_x87_dokladnie(argument_wzorcowy(a, o.u), F) + c).modulo(K);
            auto remis = [&](const Duza& l) { return l <= dwa_q; };
            przeciecia += remis(L) != remis(Lt);
            for (u64 m : {(u64{1} << 52) + 6, (u64{1} << 52) + 7}) {
                const double s = std::ldexp(static_cast<double>(m), K - 2 * F);
                const u64 od = a - 3;
                const double oczekiwana = petla_wzorcowa(s, argument_wzorcowy(od, o.u), 8);
                EXPECT_EQ(bity(plaskowyzami(s, od, 8, o.u)), bity(oczekiwana)) << "near " << a << ", m = " << m;
            }
        }
        EXPECT_GE(trafienia, 100);
    }
    // Without such terms the search would not have tested the bound at all.
    EXPECT_GE(przeciecia, 30);
}

}  // namespace
