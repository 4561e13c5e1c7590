#pragma once

#include <cstdint>

// Unsigned 128-bit integers from two 64-bit halves, for the few exact steps
// that need them (the terms at large arguments, the bases of the kernels'
// lanes). Portable to 32-bit targets, which have no 128-bit type. Every
// operation is exact, or wraps modulo 2^128 where the caller lets it.

struct U128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

inline U128 u128(std::uint64_t x) {
    return {0, x};
}

// x * y exactly, from 32-bit halves.
inline U128 mnoz(std::uint64_t x, std::uint64_t y) {
    const std::uint64_t x0 = x & 0xffffffff, x1 = x >> 32, y0 = y & 0xffffffff, y1 = y >> 32;
    const std::uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    const std::uint64_t srodek = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (srodek >> 32), (srodek << 32) | (p00 & 0xffffffff)};
}

inline U128 dodaj(U128 x, U128 y) {
    const std::uint64_t lo = x.lo + y.lo;
    return {x.hi + y.hi + (lo < x.lo), lo};
}

inline U128 odejmij(U128 x, U128 y) {
    return {x.hi - y.hi - (x.lo < y.lo), x.lo - y.lo};
}

// x * 2^s (0 <= s < 128), the bits above 2^128 dropped.
inline U128 w_lewo(U128 x, int s) {
    if (s == 0) {
        return x;
    }
    if (s >= 64) {
        return {x.lo << (s - 64), 0};
    }
    return {(x.hi << s) | (x.lo >> (64 - s)), x.lo << s};
}

// floor(x / 2^s) (0 <= s < 128).
inline U128 w_prawo(U128 x, int s) {
    if (s == 0) {
        return x;
    }
    if (s >= 64) {
        return {0, x.hi >> (s - 64)};
    }
    return {x.hi >> s, (x.lo >> s) | (x.hi << (64 - s))};
}

// x * y for a small y: exact while the product stays below 2^128.
inline U128 razy(U128 x, std::uint64_t y) {
    const U128 dolna = mnoz(x.lo, y);
    return {dolna.hi + x.hi * y, dolna.lo};
}

// 2^s (0 <= s < 128).
inline U128 potega(int s) {
    return w_lewo(u128(1), s);
}

// The low s bits of x (0 <= s < 128).
inline U128 dolne(U128 x, int s) {
    return odejmij(x, w_lewo(w_prawo(x, s), s));
}

inline bool mniejsze(U128 x, U128 y) {
    return x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo);
}

inline bool zero(U128 x) {
    return x.hi == 0 && x.lo == 0;
}

// The number of significant bits of x (0 for 0).
inline int dlugosc(U128 x) {
    int n = 0;
    for (std::uint64_t h = x.hi; h != 0; h >>= 1) {
        ++n;
    }
    if (n > 0) {
        return 64 + n;
    }
    for (std::uint64_t l = x.lo; l != 0; l >>= 1) {
        ++n;
    }
    return n;
}
