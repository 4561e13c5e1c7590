#include "rozszerzona.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "dlugie.h"

// The x87 format's bits in integers. Each operation takes its operands apart
// into a sign, an unbiased exponent and a normalised significand (rozloz),
// works on them exactly, or with the bits shifted out of 128 kept as one
// sticky bit (przesun), rounds the result to 64 bits (zaokraglij) and puts it
// back into the format's fields (spakuj). Special values take a separate path
// that the finite ones never see.

#define SUMA_WPLATAJ [[gnu::always_inline]] inline
#define SUMA_OSOBNO [[gnu::noinline]]

namespace {

constexpr int wykladnik_nan = 0x7fff; // the biased exponent of infinities and NaNs
constexpr u64 gora = u64{1} << 63;    // the explicit integer bit
constexpr u64 cichy = u64{1} << 62;   // a NaN's quiet bit

// The unit's default NaN ("real indefinite"), the result of an invalid operation.
constexpr Rozszerzona nieokreslona = z_pol(true, wykladnik_nan, 0xc000000000000000);

constexpr Rozszerzona nieskonczonosc(bool znak) {
    return z_pol(znak, wykladnik_nan, gora);
}

enum class Rodzaj {
    zero,
    skonczona,     // normal, subnormal, or pseudo-denormal (exponent 0, integer bit set)
    nieskonczona,
    nan,
    niewlasciwa,   // unnormals, pseudo-infinities and pseudo-NaNs: the unit refuses them as invalid
};

Rodzaj rodzaj(Rozszerzona x) {
    if (x.wykladnik == 0) {
        return x.znaczaca == 0 ? Rodzaj::zero : Rodzaj::skonczona;
    }
    if ((x.znaczaca & gora) == 0) {
        return Rodzaj::niewlasciwa;
    }
    if (x.wykladnik == wykladnik_nan) {
        return x.znaczaca == gora ? Rodzaj::nieskonczona : Rodzaj::nan;
    }
    return Rodzaj::skonczona;
}

bool nan_lub_niewlasciwa(Rodzaj r) {
    return r == Rodzaj::nan || r == Rodzaj::niewlasciwa;
}

// A finite nonzero value taken apart: (-1)^znak * m * 2^(e - 63), with m's top
// bit set and e unbiased (below the normal range for subnormals).
struct Rozlozona {
    u64 m = 0;
    int e = 0;
    bool znak = false;
};

// A result before rounding: (-1)^znak * z * 2^(e - 127) with z's top bit set,
// its lowest bit sticky where bits were shifted out; z = 0 for an exact zero.
struct Szeroka {
    U128 z;
    int e = 0;
    bool znak = false;
};

Rozlozona rozloz(Rozszerzona x) {
    if (x.wykladnik != 0) {
        return {x.znaczaca, x.wykladnik - obciazenie, x.znak};
    }
    // Subnormals (and pseudo-denormals, whose integer bit is set) count with
    // the smallest normal exponent.
    const int zera = std::countl_zero(x.znaczaca);
    return {x.znaczaca << zera, 1 - obciazenie - zera, x.znak};
}

// z >> s (s >= 0), with a 1 ORed into the lowest bit when any bit shifted
// out is 1. Rounding at least one place above that bit sees the same as it
// would with every bit kept.
U128 przesun(U128 z, int s) {
    if (s == 0) {
        return z;
    }
    if (s >= 128) {
        return U128{0, z == U128(0) ? 0u : 1u};
    }
    const U128 w = z >> s;
    return modulo_potegi(z, s) == U128(0) ? w : w | U128(1);
}

// z rounded to its high word, to nearest, ties to even (z's top bit is set
// but for subnormal results). A carry into the next binade gives 2^63 and
// raises e.
SUMA_WPLATAJ u64 zaokraglij(U128 z, int& e) {
    // Up where the rest passes half, or is half and m odd: a comparison, not
    // a branch, since either way is as likely.
    const auto w_gore = static_cast<u64>(z.mlodsze() > gora - (z.starsze() & 1));
    const u64 m = z.starsze() + w_gore;
    if (m < w_gore) [[unlikely]] {  // carried past 2^64
        ++e;
        return gora;
    }
    return m;
}

// (-1)^znak * z * 2^(e - 127) (z's top bit set) rounded and put in the format:
// infinity past its range; below it a subnormal, rounded once to the fewer bits
// the unit keeps there (the unit's response to a masked underflow).
Rozszerzona spakuj(bool znak, int e, U128 z) {
    int w = e + obciazenie;
    if (w >= 1) {
        const u64 m = zaokraglij(z, e);
        w = e + obciazenie;
        if (w >= wykladnik_nan) {
            return nieskonczonosc(znak);
        }
        return z_pol(znak, static_cast<std::uint16_t>(w), m);
    }
    // Multiples of 2^(1 - 16383 - 63): the value at exponent 1, shifted down.
    int e1 = 1 - obciazenie;
    const u64 m = zaokraglij(przesun(z, 1 - w), e1);
    // A carry up to 2^63 makes it the smallest normal value, exponent 1.
    return z_pol(znak, static_cast<std::uint16_t>(m >> 63), m);
}

Rozszerzona spakuj(const Szeroka& s) {
    if ((s.z == U128(0))) {
        return z_pol(s.znak, 0, 0);
    }
    return spakuj(s.znak, s.e, s.z);
}

// m * 2^64 shifted right by d >= 0 places, the bits shifted out ORed
// into the lowest bit (przesun, in words: the step that every sum takes).
SUMA_WPLATAJ U128 wyrownaj(u64 m, int d) {
    if (d < 64) {
        // (m << 1) << (63 - d) is m << (64 - d) without a shift by 64 at d = 0.
        return {m >> d, (m << 1) << (63 - d)};
    }
    if (d < 128) {
        return {0, m >> (d - 64) | static_cast<u64>(((m << 1) << (127 - d)) != 0)};
    }
    return {0, 1};
}

// x + y, both finite and nonzero, before rounding. An exact cancellation is +0.
SUMA_WPLATAJ Szeroka suma_szeroka(Rozlozona x, Rozlozona y) {
    // The smaller operand goes 64 places below its bits and then down to the
    // larger one's scale: with d <= 64 places nothing is lost; past that, the
    // result needs at most one place of normalising and rounds at bit 64 or
    // 63, far above the sticky bit.
    if (x.znak == y.znak) {
        if (x.e < y.e) {
            std::swap(x, y);
        }
        const U128 b = wyrownaj(y.m, x.e - y.e);
        const u64 hi = x.m + b.starsze();
        if (hi < x.m) {  // carried past 2^128: one place down, the carry on top
            // (The bit shifted out is 0: a carry needs d < 64, where b's low
            // 64 - d bits are 0.)
            return {U128{gora | hi >> 1, hi << 63 | b.mlodsze() >> 1}, x.e + 1, x.znak};
        }
        return {U128{hi, b.mlodsze()}, x.e, x.znak};
    }
    if (x.e < y.e || (x.e == y.e && x.m < y.m)) {
        std::swap(x, y);  // |x| >= |y|: the difference is x's sign
    }
    const U128 b = wyrownaj(y.m, x.e - y.e);
    const U128 r{x.m - b.starsze() - static_cast<u64>(b.mlodsze() != 0), u64{0} - b.mlodsze()};
    if (r.starsze() != 0) {
        const int zera = std::countl_zero(r.starsze());
        // (lo >> 1) >> (63 - zera) is lo >> (64 - zera) without a shift by 64.
        return {U128{r.starsze() << zera | (r.mlodsze() >> 1) >> (63 - zera), r.mlodsze() << zera}, x.e - zera, x.znak};
    }
    if (r.mlodsze() == 0) {
        return {r, 0, false};
    }
    const int zera = std::countl_zero(r.mlodsze());
    return {U128{r.mlodsze() << zera, 0}, x.e - 64 - zera, x.znak};
}

// x * y, both finite and nonzero, exactly.
Szeroka iloczyn_szeroki(Rozlozona x, Rozlozona y) {
    U128 p = mnoz(x.m, y.m);  // in [2^126, 2^128)
    int e = x.e + y.e + 1;
    if ((p.starsze() & gora) == 0) {
        p = p << 1;
        --e;
    }
    return {p, e, x.znak != y.znak};
}

Rozszerzona uciszona(Rozszerzona x) {
    x.znaczaca |= cichy;
    return x;
}

// The result of an operation with a NaN or refused operand. A refused pattern
// makes it invalid. Of two NaNs a quiet one wins over a signalling one, else
// the larger significand, and of two equal ones the positive one; a single
// NaN is passed on. Always quiet.
Rozszerzona wynik_nan(Rozszerzona x, Rozszerzona y, Rodzaj rx, Rodzaj ry) {
    if (rx == Rodzaj::niewlasciwa || ry == Rodzaj::niewlasciwa) {
        return nieokreslona;
    }
    if (rx == Rodzaj::nan && ry == Rodzaj::nan) {
        const bool sx = (x.znaczaca & cichy) == 0, sy = (y.znaczaca & cichy) == 0;
        if (sx != sy) {
            return uciszona(sx ? y : x);
        }
        if (x.znaczaca != y.znaczaca) {
            return uciszona(x.znaczaca > y.znaczaca ? x : y);
        }
        return uciszona(x.znak ? y : x);
    }
    return uciszona(rx == Rodzaj::nan ? x : y);
}

// x + y where either is not finite or is zero.
Rozszerzona suma_szczegolna(Rozszerzona x, Rozszerzona y, Rodzaj rx, Rodzaj ry) {
    if (nan_lub_niewlasciwa(rx) || nan_lub_niewlasciwa(ry)) {
        return wynik_nan(x, y, rx, ry);
    }
    if (rx == Rodzaj::nieskonczona && ry == Rodzaj::nieskonczona) {
        return x.znak == y.znak ? x : nieokreslona;  // inf - inf is invalid
    }
    if (rx == Rodzaj::nieskonczona || ry == Rodzaj::nieskonczona) {
        return rx == Rodzaj::nieskonczona ? x : y;
    }
    if (rx == Rodzaj::zero && ry == Rodzaj::zero) {
        return z_pol(x.znak && y.znak, 0, 0);  // -0 only from -0 + -0
    }
    // x + 0 is x, put back in the format (a pseudo-denormal comes out normal).
    const Rozlozona r = rozloz(rx == Rodzaj::zero ? y : x);
    return spakuj(r.znak, r.e, U128{r.m, 0});
}

SUMA_WPLATAJ bool szybki(Rozszerzona a) {
    // Finite, at least 1, normal, and small enough that no step leaves the
    // format's range (a^2 < 2^16002).
    return !a.znak && a.wykladnik >= obciazenie && a.wykladnik < obciazenie + 8000 && (a.znaczaca & gora) != 0;
}

// The term at a = m * 2^(e - 63), 0 <= e < 8000: the steps of the operators,
// without their checks, none of which can trigger here.
SUMA_WPLATAJ Rozlozona wyraz_rozlozony(u64 m, int e) {
    // The branches below go the same way over long runs of arguments, as the
    // series takes them: well predicted, they cost less than shifts by a
    // variable count.
    // a * a: m^2 has its top bit at 127 or 126 (then one place up).
    U128 q = mnoz(m, m);
    int eq = 2 * e + 1;
    if ((q.starsze() & gora) == 0) {
        q = U128{q.starsze() << 1 | q.mlodsze() >> 63, q.mlodsze() << 1};
        --eq;
    }
    const u64 mq = zaokraglij(q, eq);
    // (a * a) * 3: 3mq < 3 * 2^64 has 65 or 66 bits (the high word is 1 or
    // 2); the one or two beyond 64 are rounded off.
    const U128 p = mnoz(mq, 3);
    u64 mp = gora;
    int ep = eq;
    if (p.starsze() == 1) {
        // The last bit is half a unit or nothing: a tie goes to even. It
        // cannot carry past 2^64: that would take 3mq = 2^65 - 1, which is
        // not a multiple of 3.
        mp |= p.mlodsze() >> 1;
        mp += p.mlodsze() & mp & 1;
        ep += 1;
    } else {
        // The last two bits are 0 to 3 quarters of a unit; 3mq < 3 * 2^64
        // keeps the rounded value below 2^64.
        mp |= p.mlodsze() >> 2;
        mp += static_cast<u64>((p.mlodsze() & 3) > 2 - (mp & 1));
        ep += 2;
    }
    // ... - (a + a): a + a = m * 2^(e + 1 - 63) is exact and below the product
    // (3a^2 > 2a for a >= 1, rounding and all). Aligned below it, with the
    // bits below 128 in a sticky bit.
    const U128 b = wyrownaj(m, ep - (e + 1));
    U128 r{mp - b.starsze() - static_cast<u64>(b.mlodsze() != 0), u64{0} - b.mlodsze()};
    // The difference is at least a third of the product (2a <= 2p/3), so
    // its top bit is in the high word, at most two places down.
    int et = ep;
    if ((r.starsze() & gora) == 0) {
        const int zera = std::countl_zero(r.starsze());
        r = U128{r.starsze() << zera | r.mlodsze() >> (64 - zera), r.mlodsze() << zera};
        et -= zera;
    }
    const u64 mt = zaokraglij(r, et);
    return {mt, et, false};
}

// (-1)^znak * m * 2^(e - 63) (m's top bit set) rounded to double.
SUMA_WPLATAJ double na_double(bool znak, int e, u64 m) {
    const int w = e + 1023;
    u64 wzor;  // the double's bits but the sign
    if (w >= 1) {
        if (w >= 0x7ff) {
            wzor = u64{0x7ff} << 52;
        } else {
            u64 q = m >> 11;
            q += (m & 0x7ff) > 0x400 - (q & 1);  // ties to even
            // q's top bit (2^52) adds 1 to the exponent field, and a carry to
            // 2^53 one more: up to the next binade, or from the largest double
            // to infinity.
            wzor = (static_cast<u64>(w - 1) << 52) + q;
        }
    } else {
        // A subnormal double, q * 2^-1074: m shifted by 12 - w places.
        const int s = 12 - w;
        u64 q = 0;
        if (s < 64) {
            const u64 ogon = m & ((u64{1} << s) - 1), pol = u64{1} << (s - 1);
            q = m >> s;
            q += ogon > pol - (q & 1);  // a carry to 2^52 is the smallest normal double
        } else if (s == 64) {
            q = m > gora;  // half of the smallest subnormal is a tie, to 0
        }
        wzor = q;
    }
    return std::bit_cast<double>(wzor | static_cast<u64>(znak) << 63);
}

// A finite nonzero double taken apart.
SUMA_WPLATAJ Rozlozona rozloz_double(double d) {
    const u64 b = std::bit_cast<u64>(d);
    const int w = static_cast<int>(b >> 52 & 0x7ff);
    const u64 f = b & ((u64{1} << 52) - 1);
    if (w == 0) {
        const int zera = std::countl_zero(f);
        return {f << zera, -1011 - zera, (b >> 63) != 0};  // f * 2^-1074
    }
    return {gora | f << 11, w - 1023, (b >> 63) != 0};
}

// s as the unit takes it for fadd with a double in memory (as the program's
// step compiles): the value of Rozszerzona(s), but a signalling NaN stays
// signalling, which counts where the other operand is a NaN too.
Rozszerzona operand(double s) {
    const u64 b = std::bit_cast<u64>(s);
    Rozszerzona x(s);
    if ((b >> 52 & 0x7ff) == 0x7ff && (b << 12) != 0) {
        x.znaczaca = gora | (b & ((u64{1} << 52) - 1)) << 11;
    }
    return x;
}

} // namespace

Rozszerzona::Rozszerzona(double d) {
    const u64 b = std::bit_cast<u64>(d);
    znak = (b >> 63) != 0;
    const int w = static_cast<int>(b >> 52 & 0x7ff);
    const u64 f = b & ((u64{1} << 52) - 1);
    if (w == 0x7ff) {
        wykladnik = wykladnik_nan;
        znaczaca = gora | (f != 0 ? cichy | f << 11 : 0);  // a NaN loads quiet
    } else if (w != 0 || f != 0) {
        const Rozlozona r = rozloz_double(d);
        wykladnik = static_cast<std::uint16_t>(r.e + obciazenie);
        znaczaca = r.m;
    }
}

Rozszerzona::Rozszerzona(long double x) {
#if SUMA_LONG_DOUBLE_X87
    // The 10 bytes of the x87 format, little-endian: the significand, then
    // the sign and exponent.
    unsigned char b[10];
    std::memcpy(b, &x, sizeof b);
    std::memcpy(&znaczaca, b, 8);
    const unsigned se = b[8] | static_cast<unsigned>(b[9]) << 8;
    wykladnik = static_cast<std::uint16_t>(se & 0x7fff);
    znak = (se >> 15) != 0;
#else
    // Taken apart by frexp, ldexp and modf, which are exact, and conversions
    // of whole values to integers, also exact: no rounding of the platform
    // decides a bit.
    znak = std::signbit(x);
    if (std::isnan(x)) {
        wykladnik = wykladnik_nan;
        znaczaca = gora | cichy;
        return;
    }
    if (std::isinf(x)) {
        wykladnik = wykladnik_nan;
        znaczaca = gora;
        return;
    }
    if (x == 0) {
        return;
    }
    int e = 0;
    const long double g = std::ldexp(std::frexp(std::fabs(x), &e), 64);  // in [2^63, 2^64)
    long double calosc = 0;
    const long double ulamkowa = std::modf(g, &calosc);
    // The top 64 bits, and the next 64: all the rest for up to 128
    // significant bits (quad has 113).
    const auto hi = static_cast<u64>(calosc);
    const auto lo = static_cast<u64>(std::ldexp(ulamkowa, 64));
    *this = spakuj(znak, e - 1, U128{hi, lo});
#endif
}

Rozszerzona operator+(Rozszerzona x, Rozszerzona y) {
    const Rodzaj rx = rodzaj(x), ry = rodzaj(y);
    if (rx == Rodzaj::skonczona && ry == Rodzaj::skonczona) {
        return spakuj(suma_szeroka(rozloz(x), rozloz(y)));
    }
    return suma_szczegolna(x, y, rx, ry);
}

Rozszerzona operator-(Rozszerzona x, Rozszerzona y) {
    const Rodzaj rx = rodzaj(x), ry = rodzaj(y);
    if (nan_lub_niewlasciwa(ry)) {
        return wynik_nan(x, y, rx, ry);  // y's NaN passed on as it is, its sign not changed
    }
    return x + (-y);
}

Rozszerzona operator*(Rozszerzona x, Rozszerzona y) {
    const Rodzaj rx = rodzaj(x), ry = rodzaj(y);
    if (rx == Rodzaj::skonczona && ry == Rodzaj::skonczona) {
        return spakuj(iloczyn_szeroki(rozloz(x), rozloz(y)));
    }
    if (nan_lub_niewlasciwa(rx) || nan_lub_niewlasciwa(ry)) {
        return wynik_nan(x, y, rx, ry);
    }
    const bool znak = x.znak != y.znak;
    if (rx == Rodzaj::nieskonczona || ry == Rodzaj::nieskonczona) {
        if (rx == Rodzaj::zero || ry == Rodzaj::zero) {
            return nieokreslona;  // 0 * inf is invalid
        }
        return nieskonczonosc(znak);
    }
    return z_pol(znak, 0, 0);
}

namespace {

// -1, 0 or 1 as x is below, equal to or above y; 2 where either is a NaN.
int porownaj(Rozszerzona x, Rozszerzona y) {
    const Rodzaj rx = rodzaj(x), ry = rodzaj(y);
    if (nan_lub_niewlasciwa(rx) || nan_lub_niewlasciwa(ry)) {
        return 2;
    }
    const bool zx = rx == Rodzaj::zero, zy = ry == Rodzaj::zero;
    if (zx && zy) {
        return 0;
    }
    const bool ujemna_x = x.znak && !zx, ujemna_y = y.znak && !zy;
    if (ujemna_x != ujemna_y) {
        return ujemna_x ? -1 : 1;
    }
    // The magnitudes, by exponent and then significand: zero below every
    // finite value, infinity above.
    const auto modul = [](Rozszerzona v, Rodzaj r) {
        if (r == Rodzaj::zero) {
            return std::pair{INT_MIN, u64{0}};
        }
        if (r == Rodzaj::nieskonczona) {
            return std::pair{INT_MAX, u64{0}};
        }
        const Rozlozona l = rozloz(v);
        return std::pair{l.e, l.m};
    };
    const auto mx = modul(x, rx), my = modul(y, ry);
    const int wynik = mx < my ? -1 : (my < mx ? 1 : 0);
    return ujemna_x ? -wynik : wynik;
}

} // namespace

bool operator==(Rozszerzona x, Rozszerzona y) {
    return porownaj(x, y) == 0;
}

bool operator<(Rozszerzona x, Rozszerzona y) {
    return porownaj(x, y) == -1;
}

bool operator<=(Rozszerzona x, Rozszerzona y) {
    const int p = porownaj(x, y);
    return p == -1 || p == 0;
}

bool operator>(Rozszerzona x, Rozszerzona y) {
    return porownaj(x, y) == 1;
}

bool operator>=(Rozszerzona x, Rozszerzona y) {
    const int p = porownaj(x, y);
    return p == 1 || p == 0;
}

bool jest_nan(Rozszerzona x) {
    return nan_lub_niewlasciwa(rodzaj(x));
}

double do_double(Rozszerzona x) {
    constexpr u64 ulamek = (u64{1} << 52) - 1;
    const u64 znak = static_cast<u64>(x.znak) << 63;
    switch (rodzaj(x)) {
    case Rodzaj::zero:
        return std::bit_cast<double>(znak);
    case Rodzaj::nieskonczona:
        return std::bit_cast<double>(znak | u64{0x7ff} << 52);
    case Rodzaj::nan:
        // The payload's top bits below the integer bit, quiet.
        return std::bit_cast<double>(znak | u64{0x7ff8} << 48 | (x.znaczaca >> 11 & ulamek));
    case Rodzaj::niewlasciwa:
        return std::bit_cast<double>(u64{0xfff8} << 48);  // invalid: the default NaN
    case Rodzaj::skonczona:
        break;
    }
    const Rozlozona r = rozloz(x);
    return na_double(r.znak, r.e, r.m);
}

long double do_long_double(Rozszerzona x) {
#if SUMA_LONG_DOUBLE_X87
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &x.znaczaca, 8);
    const unsigned se = x.wykladnik | static_cast<unsigned>(x.znak) << 15;
    b[8] = static_cast<unsigned char>(se & 0xff);
    b[9] = static_cast<unsigned char>(se >> 8);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
#elif LDBL_MANT_DIG >= 64
    // Every value of the format has a long double of the same value (quad has
    // the same exponent range and more bits): ldexp of a whole number is exact.
    long double v = 0;
    switch (rodzaj(x)) {
    case Rodzaj::zero:
        break;
    case Rodzaj::nieskonczona:
        v = std::numeric_limits<long double>::infinity();
        break;
    case Rodzaj::nan:
    case Rodzaj::niewlasciwa:
        v = std::numeric_limits<long double>::quiet_NaN();
        break;
    case Rodzaj::skonczona: {
        const Rozlozona r = rozloz(x);
        v = std::ldexp(static_cast<long double>(r.m), r.e - 63);
        break;
    }
    }
    return std::copysign(v, x.znak ? -1.0L : 1.0L);
#else
    return do_double(x);
#endif
}

std::uint64_t do_u64(Rozszerzona x) {
    switch (rodzaj(x)) {
    case Rodzaj::zero:
    case Rodzaj::nan:
    case Rodzaj::niewlasciwa:
        return 0;
    case Rodzaj::nieskonczona:
        return x.znak ? 0 : ~u64{0};
    case Rodzaj::skonczona:
        break;
    }
    const Rozlozona r = rozloz(x);
    if (r.znak || r.e < 0) {
        return 0;
    }
    return r.e > 63 ? ~u64{0} : r.m >> (63 - r.e);
}

namespace {

// The term and the step where a is not a finite value of at least 1: by the
// operators, apart, so that the quick paths carry nothing of them.
SUMA_OSOBNO Rozszerzona wyraz_dzialaniami(Rozszerzona a) {
    return (a * a) * 3 - (a + a);
}

SUMA_OSOBNO double krok_dzialaniami(double s, Rozszerzona a) {
    return do_double(model::wyraz(a) + operand(s));
}

} // namespace

Rozszerzona polowa(Rozszerzona x) {
    // Dividing by 2 and multiplying by 1/2 round the same exact quotient, and
    // take the same NaN: the same bits.
    return x * z_pol(false, obciazenie - 1, gora);
}

namespace model {

Rozszerzona wyraz(Rozszerzona a) {
    if (!szybki(a)) [[unlikely]] {
        return wyraz_dzialaniami(a);
    }
    const Rozlozona t = wyraz_rozlozony(a.znaczaca, a.wykladnik - obciazenie);
    return z_pol(false, static_cast<std::uint16_t>(t.e + obciazenie), t.m);
}

double krok(double s, Rozszerzona a) {
    const u64 b = std::bit_cast<u64>(s);
    if (!szybki(a) || (b >> 52 & 0x7ff) == 0x7ff) [[unlikely]] {
        return krok_dzialaniami(s, a);
    }
    const Rozlozona t = wyraz_rozlozony(a.znaczaca, a.wykladnik - obciazenie);
    if ((b << 1) == 0) [[unlikely]] {
        return na_double(false, t.e, t.m);  // t + 0 = t, positive
    }
    // Here nothing nears the format's limits: t >= 1, |s| < 2^1024, and a
    // nonzero sum is a multiple of the last bit of t or s, at least 2^-1074.
    const Szeroka w = suma_szeroka(t, rozloz_double(s));
    if ((w.z == U128(0))) [[unlikely]] {
        return 0.0;  // an exact cancellation: +0
    }
    int e = w.e;
    const u64 m = zaokraglij(w.z, e);
    return na_double(w.znak, e, m);
}

Rozszerzona wzor_zamkniety(Rozszerzona n) {
    return polowa(n * (n + 1) * (2 * n - 1));
}

Rozszerzona plus_jeden(Rozszerzona a) {
    // a = m * 2^(e - 63) with 0 <= e <= 63: 1 is 2^(63 - e) units of m, and
    // the sum in units is exact. Where it carries past 2^64 the point moves
    // one place, exact only if the bit that goes is 0; else, and for every
    // other a, the general path rounds.
    const int e = a.wykladnik - obciazenie;
    if (a.znak || e < 0 || e > 63 || (a.znaczaca & gora) == 0) [[unlikely]] {
        return a + 1;
    }
    const u64 jedynka = u64{1} << (63 - e);
    const u64 m = a.znaczaca + jedynka;
    if (m < jedynka) [[unlikely]] {
        if ((m & 1) != 0 || e == 63) {
            return a + 1;
        }
        return z_pol(false, static_cast<std::uint16_t>(a.wykladnik + 1), gora | m >> 1);
    }
    return z_pol(false, a.wykladnik, m);
}

} // namespace model
