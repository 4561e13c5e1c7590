#pragma once

// Unsigned integers of 256 bits in 32-bit words, schoolbook, for the tests'
// own exact terms and levels: kept apart from the program's 128- and 192-bit
// arithmetic (ground/wide_integers.h), which they check. And the terms in them: the exact
// one, and the x87 unit's.

#include <array>
#include <cmath>
#include <cstdint>

struct Big {
    std::array<std::uint32_t, 8> w{};  // least significant first

    static Big z(std::uint64_t x) {
        Big d;
        d.w[0] = static_cast<std::uint32_t>(x);
        d.w[1] = static_cast<std::uint32_t>(x >> 32);
        return d;
    }

    static Big pow2(int s) {
        Big d;
        d.w[static_cast<std::size_t>(s / 32)] = std::uint32_t{1} << (s % 32);
        return d;
    }

    friend Big operator+(const Big& x, const Big& y) {
        Big r;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::uint64_t s = std::uint64_t{x.w[i]} + y.w[i] + carry;
            r.w[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }

    // x - y for x >= y.
    friend Big operator-(const Big& x, const Big& y) {
        Big r;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            std::int64_t s = std::int64_t{x.w[i]} - y.w[i] - borrow;
            borrow = s < 0;
            if (s < 0) {
                s += std::int64_t{1} << 32;
            }
            r.w[i] = static_cast<std::uint32_t>(s);
        }
        return r;
    }

    friend Big operator*(const Big& x, const Big& y) {
        Big r;
        for (std::size_t i = 0; i < 8; ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; i + j < 8; ++j) {
                const std::uint64_t s = std::uint64_t{x.w[i]} * y.w[j] + r.w[i + j] + carry;
                r.w[i + j] = static_cast<std::uint32_t>(s);
                carry = s >> 32;
            }
        }
        return r;
    }

    // x * 2^s, x / 2^s (floor), x mod 2^s (0 <= s < 256).
    Big shifted_left(int s) const {
        Big r;
        const int words = s / 32, significant_bits = s % 32;
        for (int i = 7; i >= words; --i) {
            std::uint64_t v = std::uint64_t{w[static_cast<std::size_t>(i - words)]} << significant_bits;
            if (i - words - 1 >= 0) {
                v |= std::uint64_t{w[static_cast<std::size_t>(i - words - 1)]} << significant_bits >> 32;
            }
            r.w[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v);
        }
        return r;
    }
    Big shifted_right(int s) const {
        Big r;
        const int words = s / 32, significant_bits = s % 32;
        for (int i = 0; i + words < 8; ++i) {
            std::uint64_t v = w[static_cast<std::size_t>(i + words)];
            if (i + words + 1 < 8) {
                v |= std::uint64_t{w[static_cast<std::size_t>(i + words + 1)]} << 32;
            }
            r.w[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v >> significant_bits);
        }
        return r;
    }
    Big modulo(int s) const { return *this - shifted_right(s).shifted_left(s); }

    bool bit(int i) const { return (w[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; }
    void move_by(int i, bool b) {
        const std::uint32_t mask = std::uint32_t{1} << (i % 32);
        std::uint32_t& word = w[static_cast<std::size_t>(i / 32)];
        word = b ? word | mask : word & ~mask;
    }

    friend bool operator<(const Big& x, const Big& y) {
        for (std::size_t i = 8; i-- > 0;) {
            if (x.w[i] != y.w[i]) {
                return x.w[i] < y.w[i];
            }
        }
        return false;
    }
    friend bool operator==(const Big& x, const Big& y) { return x.w == y.w; }
    friend bool operator<=(const Big& x, const Big& y) { return !(y < x); }
};

// The value as a double, roughly (each word's step rounded): for estimates
// compared within a share of themselves.
inline double approximate(const Big& value) {
    double result = 0;
    for (std::size_t i = 8; i-- > 0;) {
        result = result * 0x1p32 + value.w[i];
    }
    return result;
}

// 3B^2 - 2B * 2^F, with B = a * 2^F + ph: the exact term of a + ph * 2^-F in
// units 2^-2F.
inline Big exact_term_big(std::uint64_t a, std::uint64_t ph, int F) {
    const Big B = Big::z(a).shifted_left(F) + Big::z(ph);
    return Big::z(3) * B * B - B.shifted_left(F + 1);
}

// The x87 unit's term at x = a + ph * 2^-F, (x * x) * 3 - (x + x), in units
// 2^-2F: a whole number there.
inline Big x87_term_big(long double x, int F) {
    int e = 0;
    const long double part = std::frexp((x * x) * 3.0L - (x + x), &e);
    const auto M = static_cast<std::uint64_t>(std::ldexp(part, 64));
    const int s = e - 64 + 2 * F;
    return s >= 0 ? Big::z(M).shifted_left(s) : Big::z(M >> -s);
}
