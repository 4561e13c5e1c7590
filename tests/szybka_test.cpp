// The integer evaluation of whole blocks against the plain extended loop, bit
// for bit: around every power of two that the running sum passes, for random
// whole counts, and from arbitrary partial sums.

#include "szybka.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "petla_wzorcowa.h"
#include "suma.h"

namespace {

using u64 = std::uint64_t;

u64 bity(double v) {
    return std::bit_cast<u64>(v);
}

__extension__ typedef unsigned __int128 u128;

// The exact sum of the terms from 1 to n.
u128 dokladna(u64 n) {
    const u128 x = n;
    return x * (x + 1) * (2 * x - 1) / 2;
}

// The first count whose exact sum reaches 2^j.
u64 przejscie(int j) {
    u64 lo = 1, hi = szybki_limit;
    while (lo < hi) {
        const u64 mid = lo + (hi - lo) / 2;
        if (dokladna(mid) >= (u128{1} << j)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

constexpr u64 okno = 24;             // counts on each side of a crossing
constexpr u64 rozbieg = (1u << 20) + 12345;  // terms summed up to the window: several blocks, threads

// Where the sums for the window around crossing c start from.
u64 poczatek(u64 c) {
    return c > okno + rozbieg ? c - okno - rozbieg : 0;
}

// Runs the plain loop once from 1 to the largest count asked for and keeps the
// partial sum at each count asked for: the reference for every count below.
class Szybka : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::set<u64> punkty;
        for (int j = 40; (j < 94) && przejscie(j) + okno <= szybki_limit; ++j) {
            const u64 c = przejscie(j);
            przejscia_.push_back(c);
            punkty.insert(poczatek(c));
            for (u64 d = c - okno; d <= c + okno; ++d) {
                punkty.insert(d);
            }
        }
        std::mt19937_64 los(20261215);
        for (int i = 0; i < 8; ++i) {
            const u64 n = 100'000'000 + los() % 1'900'000'001;  // 1e8 to 2e9
            losowe_.push_back(n);
            punkty.insert(n);
        }
        double s = 0;
        long double a = 1;
        u64 n = 0;
        wzorzec_[0] = 0;
        for (u64 punkt : punkty) {
            s = petla_wzorcowa(s, a, punkt - n);
            a += static_cast<long double>(punkt - n);
            n = punkt;
            wzorzec_[n] = s;
        }
    }

    static std::vector<u64> przejscia_;
    static std::vector<u64> losowe_;
    static std::map<u64, double> wzorzec_;
};

std::vector<u64> Szybka::przejscia_;
std::vector<u64> Szybka::losowe_;
std::map<u64, double> Szybka::wzorzec_;

// Every count within the window around each crossing, each summed from well
// before the window, so that whole blocks, threads and the crossing itself
// all take part.
TEST_F(Szybka, KazdaLiczbaWokolPrzejscPrzezPotegeDwojki) {
    ASSERT_GE(przejscia_.size(), 50u);
    for (u64 c : przejscia_) {
        const u64 start = poczatek(c);
        for (u64 d = c - okno; d <= c + okno; ++d) {
            const double s = dalej(wzorzec_.at(start), start + 1, d - start, Postep{});
            ASSERT_EQ(bity(s), bity(wzorzec_.at(d))) << "count " << d << ", crossing at " << c;
        }
    }
}

TEST_F(Szybka, LosoweCalkowiteLiczbyDoDwochMiliardow) {
    for (u64 n : losowe_) {
        EXPECT_EQ(bity(suma(static_cast<long double>(n))), bity(wzorzec_.at(n))) << n;
    }
}

// From partial sums no series of whole counts passes through: just below the
// top of a binade in every binade, with odd and even m, at every term size,
// and from sums the integers cannot carry.
TEST(SzybkaOdDowolnejSumy, ZgadzaSieZPetlaZwykla) {
    std::mt19937_64 los(7);
    for (int k = 0; k <= 50; ++k) {
        for (int i = 0; i < 4; ++i) {
            const u64 m = (u64{1} << 53) - 1 - los() % (u64{1} << (20 + i * 8));
            const double s = k == 0 ? static_cast<double>(m) : std::ldexp(static_cast<double>(m), k);
            const u64 a = 1 + los() % (szybki_limit - (1u << 18));
            const u64 n = 1 + los() % (1u << 17);
            ASSERT_EQ(bity(dalej(s, a, n, Postep{})),
                      bity(petla_wzorcowa(s, static_cast<long double>(a), n)))
                << "s = " << s << ", a = " << a << ", n = " << n;
        }
    }
    const double inne[] = {0.5, 12345.25, 0x1p200, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -3};
    for (double s : inne) {
        EXPECT_EQ(bity(dalej(s, 1000, 5000, Postep{})), bity(petla_wzorcowa(s, 1000, 5000))) << s;
    }
    // The largest arguments the integers take, and past them.
    EXPECT_EQ(bity(dalej(0x1p93, szybki_limit - 99999, 100000, Postep{})),
              bity(petla_wzorcowa(0x1p93, static_cast<long double>(szybki_limit - 99999), 100000)));
    EXPECT_EQ(bity(dalej(0x1p93, szybki_limit - 999, 5000, Postep{})),
              bity(petla_wzorcowa(0x1p93, static_cast<long double>(szybki_limit - 999), 5000)));
}

// Fractional counts keep the plain steps; their sums are still the series'.
TEST(SzybkaUlamkowe, ZgadzaSieZPetlaZwykla) {
    for (long double x : {4000.5L, 1234567.25L, 3000000.75L, 9999999.5L}) {
        const auto n = static_cast<u64>(x);
        EXPECT_EQ(bity(suma(x)), bity(petla_wzorcowa(0, x - static_cast<long double>(n - 1), n))) << x;
    }
}

// Progress goes up to the whole and changes no bit.
TEST(SzybkaPostep, RosnieDoCalosciINieZmieniaWyniku) {
    for (u64 n : {u64{300000}, u64{5000000}}) {
        std::vector<std::pair<u64, u64>> raporty;
        const double z = dalej(0, 1, n, [&](u64 zrobione, u64 wszystkie) {
            raporty.emplace_back(zrobione, wszystkie);
        });
        EXPECT_EQ(bity(z), bity(dalej(0, 1, n, Postep{})));
        ASSERT_FALSE(raporty.empty());
        EXPECT_TRUE(std::is_sorted(raporty.begin(), raporty.end())) << n;
        EXPECT_EQ(raporty.back(), std::make_pair(n, n));
    }
}

} // namespace
