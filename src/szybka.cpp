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

// Four terms a lane at a time, each gain rounded both ways; a piece of 64 terms
// where the two agree holds no tie and adds its gains at once, a piece with a
// tie is redone step by step.
__attribute__((target("avx2"))) void mapuj_avx2(Mapa& w, u64 a, u64 n, const Stale& c) {
    const __m256i gora = _mm256_set1_epi64x(static_cast<long long>(c.gora));
    const __m256i dol = _mm256_set1_epi64x(static_cast<long long>(c.dol));
    const __m256i krok_d = _mm256_set1_epi64x(96);
    const __m256i czterdziesci = _mm256_set1_epi64x(40);
    // The per-lane shift: one micro-operation, where a shift by a count register takes two.
    const __m256i k = _mm256_set1_epi64x(c.k);
    for (; n >= odcinek && w.wazna; n -= odcinek, a += odcinek) {
        const auto la = static_cast<long long>(a);
        const __m256i va = _mm256_set_epi64x(la + 3, la + 2, la + 1, la);
        // t = 3a^2 - 2a per lane (a < 2^32, so one 32x32 multiply), and its
        // step to the lane's next term a + 4: 24a + 40, growing by 96.
        const __m256i a2 = _mm256_mul_epu32(va, va);
        const __m256i t = _mm256_sub_epi64(_mm256_add_epi64(_mm256_add_epi64(a2, a2), a2),
                                           _mm256_add_epi64(va, va));
        __m256i d = _mm256_add_epi64(
            _mm256_slli_epi64(_mm256_add_epi64(va, _mm256_add_epi64(va, va)), 3), czterdziesci);
        __m256i u_gora = _mm256_add_epi64(t, gora);
        __m256i u_dol = _mm256_add_epi64(t, dol);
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
            alignas(32) u64 czesci[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(czesci), suma_gora);
            dodaj_bez_remisow(w, czesci[0] + czesci[1] + czesci[2] + czesci[3]);
            sprawdz_zakres(w);
        } else {
            mapuj_skalarnie(w, a, odcinek, c);
        }
    }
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
    auto g = [](u64 n) {  // sum of the terms from 1 to n
        const auto x = static_cast<long double>(n);
        return x * (x + 1) * (2 * x - 1) / 2;
    };
    return g(b - 1) - g(a - 1);
}

// The binade the sum is expected in over a whole block, or -1 where the block
// is close to a binade's edge. The rounded sums drift from the exact ones by
// far less than the margin (under 2^-20 of the sum over 2^31 steps).
int przewidywana_binada(double s, u64 a0, u64 a, u64 n) {
    constexpr long double margines = 0x1p-16L;
    const long double przed = s + suma_wyrazow(a0, a);
    const long double po = s + suma_wyrazow(a0, a + n);
    const auto k = [](long double v) {
        return v < 0x1p53L ? 0 : std::ilogb(v) - 52;
    };
    const int k_przed = k(przed * (1 - margines));
    if (k_przed != k(po * (1 + margines)) || k_przed > k_max) {
        return -1;
    }
    return k_przed;
}

struct Blok {
    int k = -1;  // the binade its map was made for; -1: none made
    Mapa mapa;
};

// Maps every block in parallel. The calling thread works too and reports
// progress as the blocks get done.
void mapuj_rownolegle(std::vector<Blok>& bloki, double s, u64 a0, u64 n, const Postep& postep) {
    std::atomic<u64> nastepny{0}, zrobione{0};
    auto pracuj = [&](bool raportuj) {
        for (u64 j; (j = nastepny.fetch_add(1)) < bloki.size();) {
            const u64 a = a0 + j * kawalek;
            const u64 ile = std::min(kawalek, n - j * kawalek);
            const int k = przewidywana_binada(s, a0, a, ile);
            if (k >= 0) {
                bloki[j].mapa = mapuj(a, ile, k);
                bloki[j].k = k;
            }
            const u64 gotowe = zrobione.fetch_add(ile) + ile;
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
    std::vector<Blok> bloki((n + kawalek - 1) / kawalek);
    const bool rownolegle = n >= prog_watkow && std::thread::hardware_concurrency() > 1;
    if (rownolegle) {
        mapuj_rownolegle(bloki, s, a, n, postep);
    }
    for (u64 j = 0; j < bloki.size(); ++j) {
        const u64 poczatek = a + j * kawalek;
        const u64 ile = std::min(kawalek, n - j * kawalek);
        const Binada b = rozloz(s);
        bool gotowe = false;
        if (b.ok) {
            const Mapa w = bloki[j].k == b.k ? bloki[j].mapa : mapuj(poczatek, ile, b.k);
            gotowe = zastosuj(w, s, b);
        }
        if (!gotowe) {
            s = drobno(s, poczatek, ile);  // the sum changes binade in this block
        }
        if (!rownolegle && postep) {
            postep(j * kawalek + ile, n);
        }
    }
    return s;
}
