// The wide integers: the two-halves 128 bits (the 32-bit targets' own)
// against the tests' schoolbook integers (big_integers.h), and natively against the
// compiler's 128-bit type, which U128 is where there is one; the 192 bits
// against the schoolbook ones. Drawn values of every width and the edges
// where carries and borrows cross a word, for every operation.

#include "ground/wide_integers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/big_integers.h"

namespace {

Big as_big(U128Halves x) {
    return Big::z(x.high()).shifted_left(64) + Big::z(x.low());
}

#ifdef __SIZEOF_INT128__
Big as_big(U128Native x) {
    return Big::z(x.high()).shifted_left(64) + Big::z(x.low());
}
#endif

Big as_big(U192 x) {
    return Big::z(x.high()).shifted_left(128) + as_big(x.low());
}

// x mod 2^s, in the tests' own integers.
Big modulo(const Big& x, int s) {
    return x.modulo(s);
}

// Words at the edges of carries and borrows, and drawn ones of every width.
std::vector<u64> words() {
    std::vector<u64> w = {
        0,           1,      2, 3, 0x7fffffff, 0x80000000, 0xffffffff, u64{1} << 32, (u64{1} << 63) - 1, u64{1} << 63,
        ~u64{0} - 1, ~u64{0}};
    std::mt19937_64 rng(128);
    for (int i = 0; i < 40; ++i) {
        w.push_back(rng() >> (rng() % 64));
    }
    return w;
}

// Every operation of a 128-bit type N against the schoolbook integers.
template <class N>
void check_128(const char* name) {
    SCOPED_TRACE(name);
    const std::vector<u64> w = words();
    std::mt19937_64 rng(7);
    for (u64 a1 : w) {
        for (u64 a0 : {u64{0}, u64{1}, ~u64{0}, rng()}) {
            const N x(a1, a0);
            const Big dx = as_big(x);
            ASSERT_EQ(as_big(N(a0)), Big::z(a0));
            for (u64 b : w) {
                const N y(b, rng());
                const Big dy = as_big(y);
                const std::string what = std::to_string(a1) + ":" + std::to_string(a0) + ", " + std::to_string(b);
                ASSERT_EQ(as_big(x + y), modulo(dx + dy, 128)) << what;
                ASSERT_EQ(as_big(x - y), modulo(dx + Big::pow2(128) - dy, 128)) << what;
                ASSERT_EQ(as_big(x * b), modulo(dx * Big::z(b), 128)) << what;
                ASSERT_EQ(as_big(b * x), modulo(dx * Big::z(b), 128)) << what;
                ASSERT_EQ(as_big(x & y), as_big(N(a1 & y.high(), a0 & y.low()))) << what;
                ASSERT_EQ(x < y, dx < dy) << what;
                ASSERT_EQ(x == y, dx == dy) << what;
                ASSERT_EQ(x <= y, dx <= dy) << what;
                ASSERT_EQ(as_big(N::product(a0, b)), Big::z(a0) * Big::z(b)) << what;
            }
            for (int s = 0; s < 128; ++s) {
                ASSERT_EQ(as_big(x << s), modulo(dx.shifted_left(s), 128)) << s;
                ASSERT_EQ(as_big(x >> s), dx.shifted_right(s)) << s;
                ASSERT_EQ(as_big(low_bits(x, s)), dx.modulo(s)) << s;
            }
            ASSERT_EQ(x == N(0), significant_bits(x) == 0);
            if (significant_bits(x) > 0) {
                ASSERT_TRUE(dx.bit(significant_bits(x) - 1) && dx.shifted_right(significant_bits(x)) == Big{})
                    << significant_bits(x);
            }
        }
    }
}

TEST(WideIntegers, HalvesMatchSchoolMultiplication) {
    check_128<U128Halves>("two halves");
}

#ifdef __SIZEOF_INT128__
// The 32-bit targets' path, natively, against the type the program uses here.
TEST(WideIntegers, HalvesMatchCompilerType) {
    check_128<U128Native>("the compiler's type");
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200'000; ++i) {
        const u64 a = rng() >> (rng() % 64), b = rng(), c = rng() >> (rng() % 64);
        const int s = static_cast<int>(rng() % 128);
        const U128Halves x(a, b), y(c, a ^ b);
        const U128Native X(a, b), Y(c, a ^ b);
        auto equal = [](U128Halves p, U128Native q) { return p.high() == q.high() && p.low() == q.low(); };
        ASSERT_TRUE(equal(x + y, X + Y) && equal(x - y, X - Y) && equal(x * c, X * c) && equal(x << s, X << s) &&
                    equal(x >> s, X >> s) && equal(U128Halves::product(a, c), U128Native::product(a, c)) &&
                    (x < y) == (X < Y) && significant_bits(x) == significant_bits(X))
            << a << " " << b << " " << c << " " << s;
    }
}
#endif

TEST(WideIntegers, WideOn192Bits) {
    const std::vector<u64> w = words();
    std::mt19937_64 rng(192);
    for (u64 a2 : w) {
        const U192 x(a2, U128(rng(), rng() >> (rng() % 64)));
        const Big dx = as_big(x);
        for (u64 b : w) {
            const U192 y(rng() >> (rng() % 64), U128(b, rng()));
            const Big dy = as_big(y);
            ASSERT_EQ(as_big(x + y), modulo(dx + dy, 192)) << a2 << ", " << b;
            ASSERT_EQ(as_big(x - y), modulo(dx + Big::pow2(192) - dy, 192)) << a2 << ", " << b;
            ASSERT_EQ(as_big(x * b), modulo(dx * Big::z(b), 192)) << a2 << ", " << b;
            ASSERT_EQ(x < y, dx < dy) << a2 << ", " << b;
            ASSERT_EQ(x == y, dx == dy) << a2 << ", " << b;
        }
        for (int s = 0; s < 192; ++s) {
            ASSERT_EQ(as_big(x << s), modulo(dx.shifted_left(s), 192)) << s;
            ASSERT_EQ(as_big(x >> s), dx.shifted_right(s)) << s;
            ASSERT_EQ(as_big(low_bits(x, s)), dx.modulo(s)) << s;
        }
        if (significant_bits(x) > 0) {
            ASSERT_TRUE(dx.bit(significant_bits(x) - 1) && dx.shifted_right(significant_bits(x)) == Big{})
                << significant_bits(x);
        }
    }
}

}  // namespace
