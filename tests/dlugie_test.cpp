// The wide integers: the two-halves 128 bits (the 32-bit targets' own)
// against the tests' schoolbook integers (duze.h), and natively against the
// compiler's 128-bit type, which U128 is where there is one; the 192 bits
// against the schoolbook ones. Drawn values of every width and the edges
// where carries and borrows cross a word, for every operation.

#include "dlugie.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "duze.h"

namespace {

Duza jako_duza(U128_polowki x) {
    return Duza::z(x.starsze()).w_lewo(64) + Duza::z(x.mlodsze());
}

#ifdef __SIZEOF_INT128__
Duza jako_duza(U128_calosc x) {
    return Duza::z(x.starsze()).w_lewo(64) + Duza::z(x.mlodsze());
}
#endif

Duza jako_duza(U192 x) {
    return Duza::z(x.starsze()).w_lewo(128) + jako_duza(x.mlodsze());
}

// x mod 2^s, in the tests' own integers.
Duza modulo(const Duza& x, int s) {
    return x.modulo(s);
}

// Words at the edges of carries and borrows, and drawn ones of every width.
std::vector<u64> slowa() {
    std::vector<u64> w = {0, 1, 2, 3, 0x7fffffff, 0x80000000, 0xffffffff, u64{1} << 32,
                          (u64{1} << 63) - 1, u64{1} << 63, ~u64{0} - 1, ~u64{0}};
    std::mt19937_64 los(128);
    for (int i = 0; i < 40; ++i) {
        w.push_back(los() >> (los() % 64));
    }
    return w;
}

// Every operation of a 128-bit type N against the schoolbook integers.
template <class N>
void sprawdz_128(const char* nazwa) {
    SCOPED_TRACE(nazwa);
    const std::vector<u64> w = slowa();
    std::mt19937_64 los(7);
    for (u64 a1 : w) {
        for (u64 a0 : {u64{0}, u64{1}, ~u64{0}, los()}) {
            const N x(a1, a0);
            const Duza dx = jako_duza(x);
            ASSERT_EQ(jako_duza(N(a0)), Duza::z(a0));
            for (u64 b : w) {
                const N y(b, los());
                const Duza dy = jako_duza(y);
                const std::string co = std::to_string(a1) + ":" + std::to_string(a0) + ", " + std::to_string(b);
                ASSERT_EQ(jako_duza(x + y), modulo(dx + dy, 128)) << co;
                ASSERT_EQ(jako_duza(x - y), modulo(dx + Duza::potega(128) - dy, 128)) << co;
                ASSERT_EQ(jako_duza(x * b), modulo(dx * Duza::z(b), 128)) << co;
                ASSERT_EQ(jako_duza(b * x), modulo(dx * Duza::z(b), 128)) << co;
                ASSERT_EQ(jako_duza(x & y), jako_duza(N(a1 & y.starsze(), a0 & y.mlodsze()))) << co;
                ASSERT_EQ(x < y, dx < dy) << co;
                ASSERT_EQ(x == y, dx == dy) << co;
                ASSERT_EQ(x <= y, dx <= dy) << co;
                ASSERT_EQ(jako_duza(N::iloczyn(a0, b)), Duza::z(a0) * Duza::z(b)) << co;
            }
            for (int s = 0; s < 128; ++s) {
                ASSERT_EQ(jako_duza(x << s), modulo(dx.w_lewo(s), 128)) << s;
                ASSERT_EQ(jako_duza(x >> s), dx.w_prawo(s)) << s;
                ASSERT_EQ(jako_duza(modulo_potegi(x, s)), dx.modulo(s)) << s;
            }
            ASSERT_EQ(x == N(0), bity(x) == 0);
            if (bity(x) > 0) {
                ASSERT_TRUE(dx.bit(bity(x) - 1) && dx.w_prawo(bity(x)) == Duza{}) << bity(x);
            }
        }
    }
}

TEST(Dlugie, DwiePolowkiJakSzkolneMnozenie) {
    sprawdz_128<U128_polowki>("two halves");
}

#ifdef __SIZEOF_INT128__
// The 32-bit targets' path, natively, against the type the program uses here.
TEST(Dlugie, DwiePolowkiJakTypKompilatora) {
    sprawdz_128<U128_calosc>("the compiler's type");
    std::mt19937_64 los(3);
    for (int i = 0; i < 200'000; ++i) {
        const u64 a = los() >> (los() % 64), b = los(), c = los() >> (los() % 64);
        const int s = static_cast<int>(los() % 128);
        const U128_polowki x(a, b), y(c, a ^ b);
        const U128_calosc X(a, b), Y(c, a ^ b);
        auto rowne = [](U128_polowki p, U128_calosc q) {
            return p.starsze() == q.starsze() && p.mlodsze() == q.mlodsze();
        };
        ASSERT_TRUE(rowne(x + y, X + Y) && rowne(x - y, X - Y) && rowne(x * c, X * c) && rowne(x << s, X << s) &&
                    rowne(x >> s, X >> s) && rowne(U128_polowki::iloczyn(a, c), U128_calosc::iloczyn(a, c)) &&
                    (x < y) == (X < Y) && bity(x) == bity(X))
            << a << " " << b << " " << c << " " << s;
    }
}
#endif

TEST(Dlugie, SzerokieNa192Bitach) {
    const std::vector<u64> w = slowa();
    std::mt19937_64 los(192);
    for (u64 a2 : w) {
        const U192 x(a2, U128(los(), los() >> (los() % 64)));
        const Duza dx = jako_duza(x);
        for (u64 b : w) {
            const U192 y(los() >> (los() % 64), U128(b, los()));
            const Duza dy = jako_duza(y);
            ASSERT_EQ(jako_duza(x + y), modulo(dx + dy, 192)) << a2 << ", " << b;
            ASSERT_EQ(jako_duza(x - y), modulo(dx + Duza::potega(192) - dy, 192)) << a2 << ", " << b;
            ASSERT_EQ(jako_duza(x * b), modulo(dx * Duza::z(b), 192)) << a2 << ", " << b;
            ASSERT_EQ(x < y, dx < dy) << a2 << ", " << b;
            ASSERT_EQ(x == y, dx == dy) << a2 << ", " << b;
        }
        for (int s = 0; s < 192; ++s) {
            ASSERT_EQ(jako_duza(x << s), modulo(dx.w_lewo(s), 192)) << s;
            ASSERT_EQ(jako_duza(x >> s), dx.w_prawo(s)) << s;
            ASSERT_EQ(jako_duza(modulo_potegi(x, s)), dx.modulo(s)) << s;
        }
        if (bity(x) > 0) {
            ASSERT_TRUE(dx.bit(bity(x) - 1) && dx.w_prawo(bity(x)) == Duza{}) << bity(x);
        }
    }
}

} // namespace
