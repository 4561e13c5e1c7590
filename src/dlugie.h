#pragma once

#include <bit>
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

#ifdef __SIZEOF_INT128__
// Where the compiler has a 128-bit type, the operations below use it: the
// same values, in a few instructions each.
__extension__ using dwa_slowa = unsigned __int128;

inline dwa_slowa jako_calosc(U128 x) {
    return static_cast<dwa_slowa>(x.hi) << 64 | x.lo;
}

inline U128 z_calosci(dwa_slowa x) {
    return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
}
#endif

// x * y exactly.
inline U128 mnoz(std::uint64_t x, std::uint64_t y) {
#ifdef __SIZEOF_INT128__
    return z_calosci(static_cast<dwa_slowa>(x) * y);
#else
    const std::uint64_t x0 = x & 0xffffffff, x1 = x >> 32, y0 = y & 0xffffffff, y1 = y >> 32;
    const std::uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    const std::uint64_t srodek = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (srodek >> 32), (srodek << 32) | (p00 & 0xffffffff)};
#endif
}

inline U128 dodaj(U128 x, U128 y) {
#ifdef __SIZEOF_INT128__
    return z_calosci(jako_calosc(x) + jako_calosc(y));
#else
    const std::uint64_t lo = x.lo + y.lo;
    return {x.hi + y.hi + (lo < x.lo), lo};
#endif
}

inline U128 odejmij(U128 x, U128 y) {
#ifdef __SIZEOF_INT128__
    return z_calosci(jako_calosc(x) - jako_calosc(y));
#else
    return {x.hi - y.hi - (x.lo < y.lo), x.lo - y.lo};
#endif
}

// x * 2^s (0 <= s < 128), the bits above 2^128 dropped.
inline U128 w_lewo(U128 x, int s) {
#ifdef __SIZEOF_INT128__
    return z_calosci(jako_calosc(x) << s);
#else
    if (s == 0) {
        return x;
    }
    if (s >= 64) {
        return {x.lo << (s - 64), 0};
    }
    return {(x.hi << s) | (x.lo >> (64 - s)), x.lo << s};
#endif
}

// floor(x / 2^s) (0 <= s < 128).
inline U128 w_prawo(U128 x, int s) {
#ifdef __SIZEOF_INT128__
    return z_calosci(jako_calosc(x) >> s);
#else
    if (s == 0) {
        return x;
    }
    if (s >= 64) {
        return {0, x.hi >> (s - 64)};
    }
    return {x.hi >> s, (x.lo >> s) | (x.hi << (64 - s))};
#endif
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
#ifdef __SIZEOF_INT128__
    return z_calosci(jako_calosc(x) & ((static_cast<dwa_slowa>(1) << s) - 1));
#else
    return odejmij(x, w_lewo(w_prawo(x, s), s));
#endif
}

inline bool mniejsze(U128 x, U128 y) {
#ifdef __SIZEOF_INT128__
    return jako_calosc(x) < jako_calosc(y);
#else
    return x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo);
#endif
}

inline bool zero(U128 x) {
    return x.hi == 0 && x.lo == 0;
}

// The number of significant bits of x (0 for 0).
inline int dlugosc(U128 x) {
    return x.hi != 0 ? 64 + static_cast<int>(std::bit_width(x.hi)) : static_cast<int>(std::bit_width(x.lo));
}

// Unsigned 192-bit integers from three 64-bit words, for the exact terms of
// whole arguments up to 2^64 (3a^2 reaches 3 * 2^128) and the thresholds of
// the sum's binades against them. Every operation is exact, or wraps modulo
// 2^192 where the caller lets it.

struct U192 {
    std::uint64_t hi = 0;
    U128 lo;
};

inline U192 u192(U128 x) {
    return {0, x};
}

inline U192 u192(std::uint64_t x) {
    return {0, u128(x)};
}

inline U192 dodaj(U192 x, U192 y) {
    const U128 lo = dodaj(x.lo, y.lo);
    return {x.hi + y.hi + static_cast<std::uint64_t>(mniejsze(lo, x.lo)), lo};
}

inline U192 odejmij(U192 x, U192 y) {
    return {x.hi - y.hi - static_cast<std::uint64_t>(mniejsze(x.lo, y.lo)), odejmij(x.lo, y.lo)};
}

inline bool mniejsze(U192 x, U192 y) {
    return x.hi < y.hi || (x.hi == y.hi && mniejsze(x.lo, y.lo));
}

// x * 2^s (0 <= s < 192), the bits above 2^192 dropped.
inline U192 w_lewo(U192 x, int s) {
    if (s >= 128) {
        return {x.lo.lo << (s - 128), U128{}};
    }
    if (s >= 64) {
        const U128 lo{x.lo.lo, 0};
        return {(x.lo.hi << (s - 64)) | (s > 64 ? x.lo.lo >> (128 - s) : 0), w_lewo(lo, s - 64)};
    }
    if (s == 0) {
        return x;
    }
    return {(x.hi << s) | (x.lo.hi >> (64 - s)), w_lewo(x.lo, s)};
}

// floor(x / 2^s) (0 <= s < 192).
inline U192 w_prawo(U192 x, int s) {
    if (s >= 128) {
        return u192(x.hi >> (s - 128));
    }
    if (s >= 64) {
        const U128 gora{x.hi, x.lo.hi};
        return u192(w_prawo(gora, s - 64));
    }
    if (s == 0) {
        return x;
    }
    return {x.hi >> s, {(x.lo.hi >> s) | (x.hi << (64 - s)), (x.lo.lo >> s) | (x.lo.hi << (64 - s))}};
}

// The low s bits of x (0 <= s < 192).
inline U192 dolne(U192 x, int s) {
    return odejmij(x, w_lewo(w_prawo(x, s), s));
}

// The number of significant bits of x (0 for 0).
inline int dlugosc(U192 x) {
    return x.hi != 0 ? 128 + static_cast<int>(std::bit_width(x.hi)) : dlugosc(x.lo);
}

// x as a double, roughly (for estimates only).
inline double przyblizenie(U128 x) {
    return static_cast<double>(x.hi) * 0x1p64 + static_cast<double>(x.lo);
}

inline double przyblizenie(U192 x) {
    return (static_cast<double>(x.hi) * 0x1p64 + static_cast<double>(x.lo.hi)) * 0x1p64 + static_cast<double>(x.lo.lo);
}
