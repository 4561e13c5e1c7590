#pragma once

#include <bit>
#include <compare>
#include <cstdint>

#include "ground/platform.h"

// Unsigned integers of 128 and 192 bits as values with the operators of the
// built-in ones, for the exact steps that 64 bits cannot hold: the exact
// terms 3B^2 - 2B * 2^F (B below 2^64), the levels of the sum's binades
// against them, the bases of the kernels' lanes. So a formula reads as the
// mathematics it is: 3 * multiply(B, B) - (multiply(B, 2) << F).
//
// Every operation is exact, or wraps modulo 2^128 (2^192) where the caller
// lets it; shifts take 0 <= s < the width. Where the compiler has a 128-bit
// type (x86-64, 64-bit Arm) U128 is that type; elsewhere (32-bit targets) it
// is two 64-bit halves. Both are always compiled, so that the tests compare
// them on every platform.

// 128 bits from two 64-bit halves.
class U128Halves {
public:
    static constexpr int bits = 128;
    constexpr U128Halves(u64 x = 0) : high_(0), low_(x) {}  // NOLINT: a widening, as for built-in types
    constexpr U128Halves(u64 high, u64 low) : high_(high), low_(low) {}

    constexpr u64 high() const { return high_; }  // the high 64 bits
    constexpr u64 low() const { return low_; }    // the low 64 bits

    friend constexpr U128Halves operator+(U128Halves x, U128Halves y) {
        const u64 low = x.low_ + y.low_;
        return {x.high_ + y.high_ + (low < x.low_ ? 1u : 0u), low};
    }
    friend constexpr U128Halves operator-(U128Halves x, U128Halves y) {
        return {x.high_ - y.high_ - (x.low_ < y.low_ ? 1u : 0u), x.low_ - y.low_};
    }
    // x * y: exact while the product stays below 2^128.
    friend constexpr U128Halves operator*(U128Halves x, u64 y) {
        const U128Halves low_product = product(x.low_, y);
        return {low_product.high_ + x.high_ * y, low_product.low_};
    }
    friend constexpr U128Halves operator<<(U128Halves x, int s) {
        if (s == 0) {
            return x;
        }
        if (s >= 64) {
            return {x.low_ << (s - 64), 0};
        }
        return {(x.high_ << s) | (x.low_ >> (64 - s)), x.low_ << s};
    }
    friend constexpr U128Halves operator>>(U128Halves x, int s) {
        if (s == 0) {
            return x;
        }
        if (s >= 64) {
            return {0, x.high_ >> (s - 64)};
        }
        return {x.high_ >> s, (x.low_ >> s) | (x.high_ << (64 - s))};
    }
    friend constexpr U128Halves operator&(U128Halves x, U128Halves y) { return {x.high_ & y.high_, x.low_ & y.low_}; }
    friend constexpr U128Halves operator|(U128Halves x, U128Halves y) { return {x.high_ | y.high_, x.low_ | y.low_}; }
    friend constexpr bool operator==(U128Halves x, U128Halves y) = default;
    friend constexpr std::strong_ordering operator<=>(U128Halves x, U128Halves y) {
        return x.high_ != y.high_ ? x.high_ <=> y.high_ : x.low_ <=> y.low_;
    }

    // x * y exactly, from 32-bit quarters.
    static constexpr U128Halves product(u64 x, u64 y) {
        const u64 x0 = x & 0xffffffff, x1 = x >> 32, y0 = y & 0xffffffff, y1 = y >> 32;
        const u64 p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
        const u64 middle = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffff)};
    }

private:
    u64 high_;
    u64 low_;
};

#ifdef __SIZEOF_INT128__
// 128 bits in the compiler's own type: the same values, in a few
// instructions each.
class U128Native {
    __extension__ using native_type = unsigned __int128;

public:
    static constexpr int bits = 128;
    constexpr U128Native(u64 x = 0) : v_(x) {}  // NOLINT: a widening, as for built-in types
    constexpr U128Native(u64 high, u64 low) : v_(static_cast<native_type>(high) << 64 | low) {}

    constexpr u64 high() const { return static_cast<u64>(v_ >> 64); }
    constexpr u64 low() const { return static_cast<u64>(v_); }

    friend constexpr U128Native operator+(U128Native x, U128Native y) { return z(x.v_ + y.v_); }
    friend constexpr U128Native operator-(U128Native x, U128Native y) { return z(x.v_ - y.v_); }
    friend constexpr U128Native operator*(U128Native x, u64 y) { return z(x.v_ * y); }
    friend constexpr U128Native operator<<(U128Native x, int s) { return z(x.v_ << s); }
    friend constexpr U128Native operator>>(U128Native x, int s) { return z(x.v_ >> s); }
    friend constexpr U128Native operator&(U128Native x, U128Native y) { return z(x.v_ & y.v_); }
    friend constexpr U128Native operator|(U128Native x, U128Native y) { return z(x.v_ | y.v_); }
    friend constexpr bool operator==(U128Native x, U128Native y) = default;
    friend constexpr std::strong_ordering operator<=>(U128Native x, U128Native y) { return x.v_ <=> y.v_; }

    static constexpr U128Native product(u64 x, u64 y) { return z(static_cast<native_type>(x) * y); }

private:
    static constexpr U128Native z(native_type v) {
        U128Native result;
        result.v_ = v;
        return result;
    }

    native_type v_;
};

using U128 = U128Native;
#else
using U128 = U128Halves;
#endif

// 192 bits from a 64-bit high word and 128 low bits: the exact terms of
// arguments up to 2^64 (3B^2 reaches 3 * 2^128) and the levels against them.
class U192 {
public:
    static constexpr int bits = 192;
    constexpr U192(u64 x = 0) : high_(0), low_(x) {}  // NOLINT: widenings, as for built-in types
    constexpr U192(U128 x) : high_(0), low_(x) {}     // NOLINT
    constexpr U192(u64 high, U128 low) : high_(high), low_(low) {}

    constexpr u64 high() const { return high_; }  // the high 64 bits
    constexpr U128 low() const { return low_; }   // the low 128 bits

    friend constexpr U192 operator+(U192 x, U192 y) {
        const U128 low = x.low_ + y.low_;
        return {x.high_ + y.high_ + (low < x.low_ ? 1u : 0u), low};
    }
    friend constexpr U192 operator-(U192 x, U192 y) {
        return {x.high_ - y.high_ - (x.low_ < y.low_ ? 1u : 0u), x.low_ - y.low_};
    }
    friend constexpr U192 operator*(U192 x, u64 y) {
        const U128 middle = U128::product(x.low_.high(), y) + U128(U128::product(x.low_.low(), y).high());
        return {x.high_ * y + middle.high(), U128(middle.low(), x.low_.low() * y)};
    }
    friend constexpr U192 operator<<(U192 x, int s) {
        if (s >= 128) {
            return {x.low_.low() << (s - 128), U128{}};
        }
        if (s >= 64) {
            return {(x.low_ << (s - 64)).high(), U128(x.low_.low()) << s};
        }
        if (s == 0) {
            return x;
        }
        return {(x.high_ << s) | (x.low_.high() >> (64 - s)), x.low_ << s};
    }
    friend constexpr U192 operator>>(U192 x, int s) {
        if (s >= 128) {
            return U192(x.high_ >> (s - 128));
        }
        if (s >= 64) {
            return U192(U128(x.high_, x.low_.high()) >> (s - 64));
        }
        if (s == 0) {
            return x;
        }
        return {x.high_ >> s, (x.low_ >> s) | (U128(x.high_) << (128 - s))};
    }
    friend constexpr U192 operator&(U192 x, U192 y) { return {x.high_ & y.high_, x.low_ & y.low_}; }
    friend constexpr U192 operator|(U192 x, U192 y) { return {x.high_ | y.high_, x.low_ | y.low_}; }
    friend constexpr bool operator==(U192 x, U192 y) = default;
    friend constexpr std::strong_ordering operator<=>(U192 x, U192 y) {
        return x.high_ != y.high_ ? x.high_ <=> y.high_ : x.low_ <=> y.low_;
    }

private:
    u64 high_;
    U128 low_;
};

// x * y exactly.
constexpr U128 multiply(u64 x, u64 y) {
    return U128::product(x, y);
}

// x * y for a small x, written as the mathematics reads: 3 * multiply(B, B).
constexpr U128Halves operator*(u64 x, U128Halves y) {
    return y * x;
}
#ifdef __SIZEOF_INT128__
constexpr U128Native operator*(u64 x, U128Native y) {
    return y * x;
}
#endif
constexpr U192 operator*(u64 x, U192 y) {
    return y * x;
}

// 2^s in N bits.
template <class N>
constexpr N pow2(int s) {
    return N(1) << s;
}

// x mod 2^s: the low s bits of x.
template <class N>
constexpr N low_bits(N x, int s) {
    return x & (pow2<N>(s) - N(1));
}

// The number of significant bits of x (0 for 0), for either kind of 128 bits
// and for 192.
template <class N>
requires(N::bits == 128) constexpr int significant_bits(N x) {
    return x.high() != 0 ? 64 + std::bit_width(x.high()) : std::bit_width(x.low());
}
constexpr int significant_bits(U192 x) {
    return x.high() != 0 ? 128 + std::bit_width(x.high()) : significant_bits(x.low());
}

// The low 64 bits of x.
constexpr u64 low_word(u64 x) {
    return x;
}
constexpr u64 low_word(U128 x) {
    return x.low();
}
constexpr u64 low_word(U192 x) {
    return x.low().low();
}

// x as a double, roughly (for estimates only).
inline double approximate(U128 x) {
    return static_cast<double>(x.high()) * 0x1p64 + static_cast<double>(x.low());
}
inline double approximate(U192 x) {
    return (static_cast<double>(x.high()) * 0x1p64 + static_cast<double>(x.low().high())) * 0x1p64 +
           static_cast<double>(x.low().low());
}
