#pragma once

#include <bit>
#include <compare>
#include <cstdint>

#include "platforma.h"

// Unsigned integers of 128 and 192 bits as values with the operators of the
// built-in ones, for the exact steps that 64 bits cannot hold: the exact
// terms 3B^2 - 2B * 2^F (B below 2^64), the levels of the sum's binades
// against them, the bases of the kernels' lanes. So a formula reads as the
// mathematics it is: 3 * mnoz(B, B) - (mnoz(B, 2) << F).
//
// Every operation is exact, or wraps modulo 2^128 (2^192) where the caller
// lets it; shifts take 0 <= s < the width. Where the compiler has a 128-bit
// type (x86-64, 64-bit Arm) U128 is that type; elsewhere (32-bit targets) it
// is two 64-bit halves. Both are always compiled, so that the tests compare
// them on every platform.

// 128 bits from two 64-bit halves.
class U128_polowki {
public:
    static constexpr int bitow = 128;
    constexpr U128_polowki(u64 x = 0) : starsze_(0), mlodsze_(x) {}  // NOLINT: a widening, as for built-in types
    constexpr U128_polowki(u64 starsze, u64 mlodsze) : starsze_(starsze), mlodsze_(mlodsze) {}

    constexpr u64 starsze() const { return starsze_; }  // the high 64 bits
    constexpr u64 mlodsze() const { return mlodsze_; }  // the low 64 bits

    friend constexpr U128_polowki operator+(U128_polowki x, U128_polowki y) {
        const u64 mlodsze = x.mlodsze_ + y.mlodsze_;
        return {x.starsze_ + y.starsze_ + (mlodsze < x.mlodsze_ ? 1u : 0u), mlodsze};
    }
    friend constexpr U128_polowki operator-(U128_polowki x, U128_polowki y) {
        return {x.starsze_ - y.starsze_ - (x.mlodsze_ < y.mlodsze_ ? 1u : 0u), x.mlodsze_ - y.mlodsze_};
    }
    // x * y: exact while the product stays below 2^128.
    friend constexpr U128_polowki operator*(U128_polowki x, u64 y) {
        const U128_polowki mlodszy = iloczyn(x.mlodsze_, y);
        return {mlodszy.starsze_ + x.starsze_ * y, mlodszy.mlodsze_};
    }
    friend constexpr U128_polowki operator<<(U128_polowki x, int s) {
        if (s == 0) {
            return x;
        }
        if (s >= 64) {
            return {x.mlodsze_ << (s - 64), 0};
        }
        return {(x.starsze_ << s) | (x.mlodsze_ >> (64 - s)), x.mlodsze_ << s};
    }
    friend constexpr U128_polowki operator>>(U128_polowki x, int s) {
        if (s == 0) {
            return x;
        }
        if (s >= 64) {
            return {0, x.starsze_ >> (s - 64)};
        }
        return {x.starsze_ >> s, (x.mlodsze_ >> s) | (x.starsze_ << (64 - s))};
    }
    friend constexpr U128_polowki operator&(U128_polowki x, U128_polowki y) {
        return {x.starsze_ & y.starsze_, x.mlodsze_ & y.mlodsze_};
    }
    friend constexpr U128_polowki operator|(U128_polowki x, U128_polowki y) {
        return {x.starsze_ | y.starsze_, x.mlodsze_ | y.mlodsze_};
    }
    friend constexpr bool operator==(U128_polowki x, U128_polowki y) = default;
    friend constexpr std::strong_ordering operator<=>(U128_polowki x, U128_polowki y) {
        return x.starsze_ != y.starsze_ ? x.starsze_ <=> y.starsze_ : x.mlodsze_ <=> y.mlodsze_;
    }

    // x * y exactly, from 32-bit quarters.
    static constexpr U128_polowki iloczyn(u64 x, u64 y) {
        const u64 x0 = x & 0xffffffff, x1 = x >> 32, y0 = y & 0xffffffff, y1 = y >> 32;
        const u64 p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
        const u64 srodek = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (srodek >> 32), (srodek << 32) | (p00 & 0xffffffff)};
    }

private:
    u64 starsze_;
    u64 mlodsze_;
};

#ifdef __SIZEOF_INT128__
// 128 bits in the compiler's own type: the same values, in a few
// instructions each.
class U128_calosc {
    __extension__ using calosc = unsigned __int128;

public:
    static constexpr int bitow = 128;
    constexpr U128_calosc(u64 x = 0) : v_(x) {}  // NOLINT: a widening, as for built-in types
    constexpr U128_calosc(u64 starsze, u64 mlodsze) : v_(static_cast<calosc>(starsze) << 64 | mlodsze) {}

    constexpr u64 starsze() const { return static_cast<u64>(v_ >> 64); }
    constexpr u64 mlodsze() const { return static_cast<u64>(v_); }

    friend constexpr U128_calosc operator+(U128_calosc x, U128_calosc y) { return z(x.v_ + y.v_); }
    friend constexpr U128_calosc operator-(U128_calosc x, U128_calosc y) { return z(x.v_ - y.v_); }
    friend constexpr U128_calosc operator*(U128_calosc x, u64 y) { return z(x.v_ * y); }
    friend constexpr U128_calosc operator<<(U128_calosc x, int s) { return z(x.v_ << s); }
    friend constexpr U128_calosc operator>>(U128_calosc x, int s) { return z(x.v_ >> s); }
    friend constexpr U128_calosc operator&(U128_calosc x, U128_calosc y) { return z(x.v_ & y.v_); }
    friend constexpr U128_calosc operator|(U128_calosc x, U128_calosc y) { return z(x.v_ | y.v_); }
    friend constexpr bool operator==(U128_calosc x, U128_calosc y) = default;
    friend constexpr std::strong_ordering operator<=>(U128_calosc x, U128_calosc y) { return x.v_ <=> y.v_; }

    static constexpr U128_calosc iloczyn(u64 x, u64 y) { return z(static_cast<calosc>(x) * y); }

private:
    static constexpr U128_calosc z(calosc v) {
        U128_calosc w;
        w.v_ = v;
        return w;
    }

    calosc v_;
};

using U128 = U128_calosc;
#else
using U128 = U128_polowki;
#endif

// 192 bits from a 64-bit high word and 128 low bits: the exact terms of
// arguments up to 2^64 (3B^2 reaches 3 * 2^128) and the levels against them.
class U192 {
public:
    static constexpr int bitow = 192;
    constexpr U192(u64 x = 0) : starsze_(0), mlodsze_(x) {}     // NOLINT: widenings, as for built-in types
    constexpr U192(U128 x) : starsze_(0), mlodsze_(x) {}        // NOLINT
    constexpr U192(u64 starsze, U128 mlodsze) : starsze_(starsze), mlodsze_(mlodsze) {}

    constexpr u64 starsze() const { return starsze_; }    // the high 64 bits
    constexpr U128 mlodsze() const { return mlodsze_; }   // the low 128 bits

    friend constexpr U192 operator+(U192 x, U192 y) {
        const U128 mlodsze = x.mlodsze_ + y.mlodsze_;
        return {x.starsze_ + y.starsze_ + (mlodsze < x.mlodsze_ ? 1u : 0u), mlodsze};
    }
    friend constexpr U192 operator-(U192 x, U192 y) {
        return {x.starsze_ - y.starsze_ - (x.mlodsze_ < y.mlodsze_ ? 1u : 0u), x.mlodsze_ - y.mlodsze_};
    }
    friend constexpr U192 operator*(U192 x, u64 y) {
        const U128 srodek = U128::iloczyn(x.mlodsze_.starsze(), y) + U128(U128::iloczyn(x.mlodsze_.mlodsze(), y).starsze());
        return {x.starsze_ * y + srodek.starsze(), U128(srodek.mlodsze(), x.mlodsze_.mlodsze() * y)};
    }
    friend constexpr U192 operator<<(U192 x, int s) {
        if (s >= 128) {
            return {x.mlodsze_.mlodsze() << (s - 128), U128{}};
        }
        if (s >= 64) {
            return {(x.mlodsze_ << (s - 64)).starsze(), U128(x.mlodsze_.mlodsze()) << s};
        }
        if (s == 0) {
            return x;
        }
        return {(x.starsze_ << s) | (x.mlodsze_.starsze() >> (64 - s)), x.mlodsze_ << s};
    }
    friend constexpr U192 operator>>(U192 x, int s) {
        if (s >= 128) {
            return U192(x.starsze_ >> (s - 128));
        }
        if (s >= 64) {
            return U192(U128(x.starsze_, x.mlodsze_.starsze()) >> (s - 64));
        }
        if (s == 0) {
            return x;
        }
        return {x.starsze_ >> s, (x.mlodsze_ >> s) | (U128(x.starsze_) << (128 - s))};
    }
    friend constexpr U192 operator&(U192 x, U192 y) { return {x.starsze_ & y.starsze_, x.mlodsze_ & y.mlodsze_}; }
    friend constexpr U192 operator|(U192 x, U192 y) { return {x.starsze_ | y.starsze_, x.mlodsze_ | y.mlodsze_}; }
    friend constexpr bool operator==(U192 x, U192 y) = default;
    friend constexpr std::strong_ordering operator<=>(U192 x, U192 y) {
        return x.starsze_ != y.starsze_ ? x.starsze_ <=> y.starsze_ : x.mlodsze_ <=> y.mlodsze_;
    }

private:
    u64 starsze_;
    U128 mlodsze_;
};

// x * y exactly.
constexpr U128 mnoz(u64 x, u64 y) {
    return U128::iloczyn(x, y);
}

// x * y for a small x, written as the mathematics reads: 3 * mnoz(B, B).
constexpr U128_polowki operator*(u64 x, U128_polowki y) {
    return y * x;
}
#ifdef __SIZEOF_INT128__
constexpr U128_calosc operator*(u64 x, U128_calosc y) {
    return y * x;
}
#endif
constexpr U192 operator*(u64 x, U192 y) {
    return y * x;
}

// 2^s in N bits.
template <class N>
constexpr N potega(int s) {
    return N(1) << s;
}

// x mod 2^s: the low s bits of x.
template <class N>
constexpr N modulo_potegi(N x, int s) {
    return x & (potega<N>(s) - N(1));
}

// The number of significant bits of x (0 for 0), for either kind of 128 bits
// and for 192.
template <class N>
    requires(N::bitow == 128)
constexpr int bity(N x) {
    return x.starsze() != 0 ? 64 + std::bit_width(x.starsze()) : std::bit_width(x.mlodsze());
}
constexpr int bity(U192 x) {
    return x.starsze() != 0 ? 128 + std::bit_width(x.starsze()) : bity(x.mlodsze());
}

// The low 64 bits of x.
constexpr u64 mlodsze_slowo(u64 x) {
    return x;
}
constexpr u64 mlodsze_slowo(U128 x) {
    return x.mlodsze();
}
constexpr u64 mlodsze_slowo(U192 x) {
    return x.mlodsze().mlodsze();
}

// x as a double, roughly (for estimates only).
inline double przyblizenie(U128 x) {
    return static_cast<double>(x.starsze()) * 0x1p64 + static_cast<double>(x.mlodsze());
}
inline double przyblizenie(U192 x) {
    return (static_cast<double>(x.starsze()) * 0x1p64 + static_cast<double>(x.mlodsze().starsze())) * 0x1p64 +
           static_cast<double>(x.mlodsze().mlodsze());
}
