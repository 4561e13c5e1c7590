// Whole blocks of the series in integer arithmetic, bit for bit as the plain steps.
//
// For a whole argument a <= szybki_limit the term t = 3a^2 - 2a is an exact
// 64-bit integer, and so is every partial sum s, a double. Write s = m * 2^k
// with m < 2^53: k = 0 while s < 2^53, otherwise 2^52 <= m < 2^53, so s lies in
// the binade [2^e, 2^(e+1)) with e = k + 52. While the sum stays in that binade
// one step of the series does this to m:
//
//   1. The extended sum s + t keeps 64 significant bits, 11 more than a double:
//      it is rounded to a multiple of 2^p, p = k - 11 (nothing to do if p <= 0).
//      s has only zeros below 2^k, so this rounds the low k bits L of t alone,
//      to nearest, ties to even.
//   2. Rounding to double keeps multiples of 2^k: m grows by t >> k, plus 1 if
//      the rounded L is above half of 2^k. Where it is exactly half, a tie, m
//      itself decides: the sum goes to the even neighbour.
//
// Both roundings together come down to two thresholds on L. With h = 2^(k-1)
// and q = 2^(p-1) (q = 0 if p <= 0), L rounds to exactly h when
// h - q <= L <= h + q (h is even at 2^p, so the ends of that range go to it),
// and above h when L > h + q. So, for the gains rounded both ways,
//   inc_gora = (t + 2^k - (h - q)) >> k     (a tie counts up)
//   inc_dol  = (t + 2^k - 1 - (h + q)) >> k (a tie counts down)
// a step without a tie is m += inc_gora (the two agree), and a step with one
// (they differ by 1) is m += inc_gora, then bit 0 of m cleared.
//
// Which steps tie depends on a alone, so a block of steps acts on m as a map
// that depends on m only through its parity before the first tie:
//   no tie:  m -> m + P
//   a tie:   m -> ((m + P) & ~1) + R
// Blocks are mapped in parallel and the maps applied in order. A map is only
// right while the sum stays in its binade; applying it checks that, and where
// the sum moves into the next binade the block is redone in small pieces, the
// piece that crosses with the plain extended steps.

#include "szybka.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "krok.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define SUMA_AVX2 1
#include <immintrin.h>
#endif

namespace {

using u64 = std::uint64_t;

constexpr u64 dwa_do_53 = u64{1} << 53;
constexpr int k_max = 56;  // beyond this the shifts and sums below could overflow
constexpr u64 kawalek = u64{1} << 16;  // terms mapped as one block
constexpr u64 odcinek = 64;            // terms in one piece of a block
constexpr u64 prog_watkow = u64{1} << 20;  // shorter series stay on one thread

// ---- The partial sum as m * 2^k ----------------------------------------------

struct Binada {
    bool ok = false;  // s is a whole number that the integer steps can carry
    int k = 0;
    u64 m = 0;
};

Binada rozloz(double s) {
    if (!(s >= 0) || !std::isfinite(s) || s != std::floor(s)) {
        return {};
    }
    if (s < static_cast<double>(dwa_do_53)) {
        return {true, 0, static_cast<u64>(s)};
    }
    const int k = std::ilogb(s) - 52;
    if (k > k_max) {
        return {};
    }
    return {true, k, static_cast<u64>(std::ldexp(s, -k))};
}

double zloz(u64 m, int k) {
    return std::ldexp(static_cast<double>(m), k);  // m < 2^53: exact
}

// ---- One step in integers ------------------------------------------------------

// The constants of one binade (see the top of the file).
struct Stale {
    int k = 0;
    u64 gora = 0;  // added before the shift so that a tie counts up
    u64 dol = 0;   // added before the shift so that a tie counts down
};

Stale stale(int k) {
    Stale c;
    c.k = k;
    if (k >= 1) {  // for k = 0 the sums are exact: no rounding, no tie
        const u64 h = u64{1} << (k - 1);
        const u64 q = k - 11 >= 1 ? u64{1} << (k - 12) : 0;
        c.gora = (u64{1} << k) - (h - q);
        c.dol = (u64{1} << k) - 1 - (h + q);
    }
    return c;
}

u64 wyraz_calkowity(u64 a) {
    return 3 * a * a - 2 * a;  // exact: below 2^64 for a <= szybki_limit
}

// ---- The map of a block ----------------------------------------------------------

struct Mapa {
    bool wazna = true;  // false: this block certainly leaves the binade
    bool remis = false;
    u64 P = 0;
    u64 R = 0;
};

void dodaj_krok(Mapa& w, u64 inc, bool tie) {
    if (!w.remis) {
        w.P += inc;
        w.remis = tie;
    } else {
        w.R = (w.R + inc) & ~static_cast<u64>(tie);
    }
}

// A valid result is below 2^53, so a map past that is no use; noting it early
// also keeps the sums far from overflowing.
void sprawdz_zakres(Mapa& w) {
    if (w.P >= dwa_do_53 || w.R >= dwa_do_53) {
        w.wazna = false;
    }
}

void mapuj_skalarnie(Mapa& w, u64 a, u64 n, const Stale& c) {
    for (u64 i = 0; i < n; ++i, ++a) {
        const u64 t = wyraz_calkowity(a);
        const u64 gora = (t + c.gora) >> c.k;
        dodaj_krok(w, gora, gora != (t + c.dol) >> c.k);
    }
    sprawdz_zakres(w);
}

#ifdef SUMA_AVX2
// Adds steps known to hold no tie, with the sum of their gains.
void dodaj_bez_remisow(Mapa& w, u64 suma_przyrostow) {
    (w.remis ? w.R : w.P) += suma_przyrostow;
}

// Adds the gains gathered lane by lane to the map.
__attribute__((target("avx2"))) void dodaj_zebrane(Mapa& w, __m256i& zebrane) {
    alignas(32) u64 czesci[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(czesci), zebrane);
    dodaj_bez_remisow(w, czesci[0] + czesci[1] + czesci[2] + czesci[3]);
    sprawdz_zakres(w);
    zebrane = _mm256_setzero_si256();
}

// Four terms a lane at a time, each gain rounded both ways. A piece of 64 terms
// where the two agree holds no tie: its gains are gathered and added to the map
// together; a piece with a tie is redone step by step.
__attribute__((target("avx2"))) void mapuj_avx2(Mapa& w, u64 a, u64 n, const Stale& c) {
    const __m256i krok_d = _mm256_set1_epi64x(96);
    // The per-lane shift: one micro-operation, where a shift by a count register takes two.
    const __m256i k = _mm256_set1_epi64x(c.k);

    // t = 3a^2 - 2a for the lanes a .. a + 3 (a < 2^32, so one 32x32 multiply),
    // and its step to the lane's next term a + 4: 24a + 40, growing by 96.
    const auto la = static_cast<long long>(a);
    const __m256i va = _mm256_set_epi64x(la + 3, la + 2, la + 1, la);
    const __m256i a2 = _mm256_mul_epu32(va, va);
    const __m256i t = _mm256_sub_epi64(_mm256_add_epi64(_mm256_add_epi64(a2, a2), a2),
                                       _mm256_add_epi64(va, va));
    __m256i d = _mm256_add_epi64(
        _mm256_slli_epi64(_mm256_add_epi64(va, _mm256_add_epi64(va, va)), 3),
        _mm256_set1_epi64x(40));
    __m256i u_gora = _mm256_add_epi64(t, _mm256_set1_epi64x(static_cast<long long>(c.gora)));
    __m256i u_dol = _mm256_add_epi64(t, _mm256_set1_epi64x(static_cast<long long>(c.dol)));

    // Gains below 2^53 each: 16 pieces of 16 per lane stay far from overflow.
    constexpr int kawalkow_na_raz = 16;
    __m256i zebrane = _mm256_setzero_si256();
    int kawalki = 0;
    for (; n >= odcinek; n -= odcinek, a += odcinek) {
        __m256i suma_gora = _mm256_setzero_si256();
        __m256i suma_dol = _mm256_setzero_si256();
        for (u64 i = 0; i < odcinek / 4; ++i) {
            suma_gora = _mm256_add_epi64(suma_gora, _mm256_srlv_epi64(u_gora, k));
            suma_dol = _mm256_add_epi64(suma_dol, _mm256_srlv_epi64(u_dol, k));
            u_gora = _mm256_add_epi64(u_gora, d);
            u_dol = _mm256_add_epi64(u_dol, d);
            d = _mm256_add_epi64(d, krok_d);
        }
        const __m256i roznica = _mm256_xor_si256(suma_gora, suma_dol);
        if (_mm256_testz_si256(roznica, roznica)) {
            zebrane = _mm256_add_epi64(zebrane, suma_gora);
            if (++kawalki < kawalkow_na_raz) {
                continue;
            }
            dodaj_zebrane(w, zebrane);
        } else {
            dodaj_zebrane(w, zebrane);  // what came before the tie goes first
            mapuj_skalarnie(w, a, odcinek, c);
        }
        kawalki = 0;
        if (!w.wazna) {
            return;
        }
    }
    dodaj_zebrane(w, zebrane);
    if (w.wazna) {
        mapuj_skalarnie(w, a, n, c);
    }
}

// Asked while static objects are set up, so the processor is examined first.
const bool jest_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// The map of n steps from a, for the binade k.
Mapa mapuj(u64 a, u64 n, int k) {
    Mapa w;
    const Stale c = stale(k);
    // The largest gain is the last term's; one at 2^53 or more leaves the binade
    // at once, and below that the sums of 64 gains cannot overflow.
    if ((wyraz_calkowity(a + n - 1) + c.gora) >> c.k >= dwa_do_53) {
        w.wazna = false;
        return w;
    }
#ifdef SUMA_AVX2
    if (jest_avx2) {
        mapuj_avx2(w, a, n, c);
        return w;
    }
#endif
    for (; n > 0 && w.wazna; n -= std::min(n, odcinek), a += odcinek) {
        mapuj_skalarnie(w, a, std::min(n, odcinek), c);
    }
    return w;
}

// Applies the map to s = m * 2^k. False if the sum would leave the binade
// (then s is left as it was).
bool zastosuj(const Mapa& w, double& s, const Binada& b) {
    if (!w.wazna) {
        return false;
    }
    const u64 m = w.remis ? ((b.m + w.P) & ~u64{1}) + w.R : b.m + w.P;
    if (m >= dwa_do_53) {
        return false;
    }
    s = zloz(m, b.k);
    return true;
}

// n steps from a, one piece at a time; a piece in which the sum changes
// binade, or that the integers cannot carry, takes the plain steps.
double drobno(double s, u64 a, u64 n) {
    while (n > 0) {
        const u64 ile = std::min(n, odcinek);
        const Binada b = rozloz(s);
        if (!b.ok || !zastosuj(mapuj(a, ile, b.k), s, b)) {
            s = petla(s, static_cast<long double>(a), ile, Postep{});
        }
        a += ile;
        n -= ile;
    }
    return s;
}

// ---- Blocks on all cores -------------------------------------------------------

// The exact sum of the terms from a to b - 1, in extended: close enough to the
// rounded partial sums to tell in which binade they will be.
long double suma_wyrazow(u64 a, u64 b) {
    return wzor_zamkniety(static_cast<long double>(b - 1)) -
           wzor_zamkniety(static_cast<long double>(a - 1));
}

// The rounded partial sums drift from the exact ones by less than 2^-20 of the
// sum over 2^31 steps; near where the exact sums pass a binade's edge, within
// this margin, the binade of the rounded ones is left to be seen.
constexpr long double margines = 0x1p-16L;

// The first c in [a, koniec] at which the sum before term c, s plus the terms
// from a0 to c - 1, reaches granica; koniec if none does.
u64 pierwszy_od(long double s, u64 a0, u64 a, u64 koniec, long double granica) {
    while (a < koniec) {
        const u64 srodek = a + (koniec - a) / 2;
        if (s + suma_wyrazow(a0, srodek) >= granica) {
            koniec = srodek;
        } else {
            a = srodek + 1;
        }
    }
    return koniec;
}

struct Blok {
    u64 a = 0;    // its first term
    u64 ile = 0;  // its terms
    int k = -1;   // the binade it is expected in; -1: it may cross an edge
    bool gotowy = false;  // mapa has been made for k
    Mapa mapa;
};

// Cuts the terms from a0 on into blocks that each lie in one binade, with a
// small block around every place where the sum passes a binade's edge.
std::vector<Blok> podziel(double s, u64 a0, u64 n) {
    std::vector<Blok> bloki;
    const u64 koniec = a0 + n;
    auto dodaj = [&](u64 a, u64 b, int k) {
        for (; a < b; a += std::min(kawalek, b - a)) {
            bloki.push_back({a, std::min(kawalek, b - a), k, false, Mapa{}});
        }
    };
    u64 a = a0;
    int k = rozloz(s).k;
    while (a < koniec && k <= k_max) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const long double granica = std::ldexp(1.0L, 53 + k);
        const u64 przed = pierwszy_od(s, a0, a, koniec, granica * (1 - margines));
        const u64 po = pierwszy_od(s, a0, przed, koniec, granica * (1 + margines));
        // The terms up to przed - 2 leave the sum below the margin; from term
        // przed - 1 on it may cross, and from term po on it has crossed.
        const u64 brzeg = std::max(a, przed == koniec ? koniec : przed - 1);
        dodaj(a, brzeg, k);
        dodaj(brzeg, po, -1);
        a = po;
        ++k;
    }
    dodaj(a, koniec, -1);
    return bloki;
}

// Maps every block that lies in one binade, in parallel. The calling thread
// works too and reports progress as the blocks get done.
void mapuj_rownolegle(std::vector<Blok>& bloki, u64 n, const Postep& postep) {
    std::atomic<std::size_t> nastepny{0};
    std::atomic<u64> zrobione{0};
    auto pracuj = [&](bool raportuj) {
        for (std::size_t j; (j = nastepny.fetch_add(1)) < bloki.size();) {
            Blok& b = bloki[j];
            if (b.k >= 0) {
                b.mapa = mapuj(b.a, b.ile, b.k);
                b.gotowy = true;
            }
            const u64 gotowe = zrobione.fetch_add(b.ile) + b.ile;
            if (raportuj && postep) {
                postep(gotowe, n);
            }
        }
    };
    std::vector<std::thread> watki;
    const unsigned rdzenie = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned i = 1; i < rdzenie; ++i) {
        try {
            watki.emplace_back(pracuj, false);
        } catch (...) {
            break;  // fewer threads only cost time
        }
    }
    pracuj(true);
    for (auto& w : watki) {
        w.join();
    }
    if (postep) {
        postep(n, n);  // the other threads may have finished the last blocks
    }
}

} // namespace

double dalej(double s, u64 a, u64 n, const Postep& postep) {
    if (n == 0) {
        return s;
    }
    if (a == 0 || a > szybki_limit || n > szybki_limit - a + 1 || !rozloz(s).ok) {
        return petla(s, static_cast<long double>(a), n, postep);
    }
    std::vector<Blok> bloki = podziel(s, a, n);
    const bool rownolegle = n >= prog_watkow && std::thread::hardware_concurrency() > 1;
    if (rownolegle) {
        mapuj_rownolegle(bloki, n, postep);
    }
    u64 zrobione = 0;
    for (const Blok& blok : bloki) {
        const Binada b = rozloz(s);
        bool gotowe = false;
        if (b.ok && blok.k >= 0) {
            const Mapa w = blok.gotowy && blok.k == b.k ? blok.mapa : mapuj(blok.a, blok.ile, b.k);
            gotowe = zastosuj(w, s, b);
        }
        if (!gotowe) {
            s = drobno(s, blok.a, blok.ile);  // the sum passes a binade's edge here
        }
        zrobione += blok.ile;
        if (!rownolegle && postep) {
            postep(zrobione, n);
        }
    }
    return s;
}
