#pragma once

// Unsigned integers of 256 bits in 32-bit words, schoolbook, for the tests'
// own exact terms and levels: kept apart from the program's 128- and 192-bit
// arithmetic (dlugie.h), which they check. And the terms in them: the exact
// one, and the x87 unit's.

#include <array>
#include <cmath>
#include <cstdint>

struct Duza {
    std::array<std::uint32_t, 8> w{};  // least significant first

    static Duza z(std::uint64_t x) {
        Duza d;
        d.w[0] = static_cast<std::uint32_t>(x);
        d.w[1] = static_cast<std::uint32_t>(x >> 32);
        return d;
    }

    static Duza potega(int s) {
        Duza d;
        d.w[static_cast<std::size_t>(s / 32)] = std::uint32_t{1} << (s % 32);
        return d;
    }

    friend Duza operator+(const Duza& x, const Duza& y) {
        Duza r;
        std::uint64_t przeniesienie = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::uint64_t s = std::uint64_t{x.w[i]} + y.w[i] + przeniesienie;
            r.w[i] = static_cast<std::uint32_t>(s);
            przeniesienie = s >> 32;
        }
        return r;
    }

    // x - y for x >= y.
    friend Duza operator-(const Duza& x, const Duza& y) {
        Duza r;
        std::int64_t pozyczka = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            std::int64_t s = std::int64_t{x.w[i]} - y.w[i] - pozyczka;
            pozyczka = s < 0;
            if (s < 0) {
                s += std::int64_t{1} << 32;
            }
            r.w[i] = static_cast<std::uint32_t>(s);
        }
        return r;
    }

    friend Duza operator*(const Duza& x, const Duza& y) {
        Duza r;
        for (std::size_t i = 0; i < 8; ++i) {
            std::uint64_t przeniesienie = 0;
            for (std::size_t j = 0; i + j < 8; ++j) {
                const std::uint64_t s = std::uint64_t{x.w[i]} * y.w[j] + r.w[i + j] + przeniesienie;
                r.w[i + j] = static_cast<std::uint32_t>(s);
                przeniesienie = s >> 32;
            }
        }
        return r;
    }

    // x * 2^s, x / 2^s (floor), x mod 2^s (0 <= s < 256).
    Duza w_lewo(int s) const {
        Duza r;
        const int slowa = s / 32, bity = s % 32;
        for (int i = 7; i >= slowa; --i) {
            std::uint64_t v = std::uint64_t{w[static_cast<std::size_t>(i - slowa)]} << bity;
            if (i - slowa - 1 >= 0) {
                v |= std::uint64_t{w[static_cast<std::size_t>(i - slowa - 1)]} << bity >> 32;
            }
            r.w[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v);
        }
        return r;
    }
    Duza w_prawo(int s) const {
        Duza r;
        const int slowa = s / 32, bity = s % 32;
        for (int i = 0; i + slowa < 8; ++i) {
            std::uint64_t v = w[static_cast<std::size_t>(i + slowa)];
            if (i + slowa + 1 < 8) {
                v |= std::uint64_t{w[static_cast<std::size_t>(i + slowa + 1)]} << 32;
            }
            r.w[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v >> bity);
        }
        return r;
    }
    Duza modulo(int s) const { return *this - w_prawo(s).w_lewo(s); }

    bool bit(int i) const { return (w[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; }
    void ustaw(int i, bool b) {
        const std::uint32_t maska = std::uint32_t{1} << (i % 32);
        std::uint32_t& slowo = w[static_cast<std::size_t>(i / 32)];
        slowo = b ? slowo | maska : slowo & ~maska;
    }

    friend bool operator<(const Duza& x, const Duza& y) {
        for (std::size_t i = 8; i-- > 0;) {
            if (x.w[i] != y.w[i]) {
                return x.w[i] < y.w[i];
            }
        }
        return false;
    }
    friend bool operator==(const Duza& x, const Duza& y) { return x.w == y.w; }
    friend bool operator<=(const Duza& x, const Duza& y) { return !(y < x); }

};

// 3B^2 - 2B * 2^F, with B = a * 2^F + ph: the exact term of a + ph * 2^-F in
// units 2^-2F.
inline Duza wyraz_dokladnie(std::uint64_t a, std::uint64_t ph, int F) {
    const Duza B = Duza::z(a).w_lewo(F) + Duza::z(ph);
    return Duza::z(3) * B * B - B.w_lewo(F + 1);
}

// The x87 unit's term at x = a + ph * 2^-F, (x * x) * 3 - (x + x), in units
// 2^-2F: a whole number there.
inline Duza wyraz_x87_dokladnie(long double x, int F) {
    int e = 0;
    const long double czesc = std::frexp((x * x) * 3.0L - (x + x), &e);
    const auto M = static_cast<std::uint64_t>(std::ldexp(czesc, 64));
    const int s = e - 64 + 2 * F;
    return s >= 0 ? Duza::z(M).w_lewo(s) : Duza::z(M >> -s);
}
