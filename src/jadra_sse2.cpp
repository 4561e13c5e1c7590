// Two lanes of 64 bits, the same steps as the four of jadra_avx2.cpp. Compiled
// for SSE2 function by function: the 32-bit build assumes no more than x87.

#include "jadra.h"

#if defined(SUMA_X86) && defined(__GNUC__)

#include <emmintrin.h>

#define SSE2 __attribute__((target("sse2")))

namespace {

using v2 = __m128i;

// Adds the gains gathered lane by lane, for liczba steps, to the map.
SSE2 void dodaj_zebrane(Mapa& w, v2& zebrane, u64 liczba, const Stale& c) {
    // The aligned store below faults on an address that is not a multiple of 16.
    alignas(16) u64 czesci[2];
    _mm_store_si128(reinterpret_cast<v2*>(czesci), zebrane);
    // The premia of all liczba terms goes in as one product; ciag_sse2 passes 0, so it adds none.
    dodaj_bez_remisow(w, czesci[0] + czesci[1] + liczba * c.premia);
    sprawdz_zakres(w);
    // Cleared here, so the caller's next batch does not count these gains twice.
    zebrane = _mm_setzero_si128();
}

// The intrinsic takes the high lane first, so p[0] lands in the low lane.
SSE2 v2 pasy(const Pas* p, u64 Pas::*pole) {
    return _mm_set_epi64x(static_cast<long long>(p[1].*pole), static_cast<long long>(p[0].*pole));
}

// SSE2 has no 64-bit equality, so the 32-bit halves are compared; all 16 mask bits set means both
// lanes match.
SSE2 bool rowne(v2 x, v2 y) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) == 0xffff;
}

// Lane i takes the terms a + i, a + i + 2, ...; see jadra_avx2.cpp.
SSE2 void ciag_sse2(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c) {
    Pas p[2];
    for (int i = 0; i < 2; ++i) {
        p[i] = pas(a + i, 2, fm, c);
    }
    v2 u_gora = pasy(p, &Pas::gora);
    v2 u_dol = pasy(p, &Pas::dol);
    v2 d = pasy(p, &Pas::krok);
    const v2 dd = _mm_set1_epi64x(static_cast<long long>(druga_roznica(2, fm)));
    const v2 j = _mm_cvtsi32_si128(c.j);  // one shift count for both lanes

    v2 zebrane = _mm_setzero_si128();
    int kawalki = 0;
    for (; n >= odcinek; n -= odcinek, a += odcinek) {
        v2 suma_gora = _mm_setzero_si128();
        v2 suma_dol = _mm_setzero_si128();
        for (u64 i = 0; i < odcinek / 2; ++i) {
            suma_gora = _mm_add_epi64(suma_gora, _mm_srl_epi64(u_gora, j));
            suma_dol = _mm_add_epi64(suma_dol, _mm_srl_epi64(u_dol, j));
            // Second differences: u moves by the old d before d grows. With u = 1, d = 3, dd = 2 a
            // lane runs 1, 4, 9.
            u_gora = _mm_add_epi64(u_gora, d);
            u_dol = _mm_add_epi64(u_dol, d);
            d = _mm_add_epi64(d, dd);
        }
        if (rowne(suma_gora, suma_dol)) {
            zebrane = _mm_add_epi64(zebrane, suma_gora);
            if (++kawalki < odcinkow_na_raz) {
                continue;
            }
            dodaj_zebrane(w, zebrane, 0, c);
        } else {
            dodaj_zebrane(w, zebrane, 0, c);  // what came before the tie goes first
            // The chunk is redone from a, which the loop header advances only afterwards; the
            // lanes already stand at the next chunk.
            ciag_skalarnie(w, a, odcinek, fm, c);
        }
        kawalki = 0;
        if (!w.wazna) {
            return;
        }
    }
    // Gathered chunks still waiting go in before the tail of fewer than odcinek terms, which keeps
    // the terms in order.
    dodaj_zebrane(w, zebrane, 0, c);
    ciag_skalarnie(w, a, n, fm, c);
}

// Same scheme as ciag_sse2, but the terms come from v, so both offsets are added to each one and
// premia is owed per term gathered.
SSE2 void bufor_sse2(Mapa& w, const u64* v, u64 n, const Stale& c) {
    const v2 gora = _mm_set1_epi64x(static_cast<long long>(c.gora));
    const v2 dol = _mm_set1_epi64x(static_cast<long long>(c.dol));
    const v2 j = _mm_cvtsi32_si128(c.j);
    v2 zebrane = _mm_setzero_si128();
    int kawalki = 0;
    for (; n >= odcinek; n -= odcinek, v += odcinek) {
        v2 suma_gora = _mm_setzero_si128();
        v2 suma_dol = _mm_setzero_si128();
        for (u64 i = 0; i < odcinek; i += 2) {
            // Unaligned load: v need only be aligned for u64.
            const v2 x = _mm_loadu_si128(reinterpret_cast<const v2*>(v + i));
            suma_gora = _mm_add_epi64(suma_gora, _mm_srl_epi64(_mm_add_epi64(x, gora), j));
            suma_dol = _mm_add_epi64(suma_dol, _mm_srl_epi64(_mm_add_epi64(x, dol), j));
        }
        if (rowne(suma_gora, suma_dol)) {
            zebrane = _mm_add_epi64(zebrane, suma_gora);
            if (++kawalki < odcinkow_na_raz) {
                continue;
            }
            dodaj_zebrane(w, zebrane, odcinek * odcinkow_na_raz, c);
        } else {
            // kawalki leaves out the tied chunk: after 3 equal chunks, premia is added for 3 *
            // odcinek terms, and bufor_skalarnie takes the tied one whole.
            dodaj_zebrane(w, zebrane, odcinek * kawalki, c);
            bufor_skalarnie(w, v, odcinek, c);
        }
        kawalki = 0;
        if (!w.wazna) {
            return;
        }
    }
    dodaj_zebrane(w, zebrane, odcinek * kawalki, c);
    bufor_skalarnie(w, v, n, c);
}

// Built without the SSE2 attribute, so the check can itself run on a processor that lacks it.
bool jest_sse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

} // namespace

const Jadra jadra_sse2 = {"sse2", jest_sse2, ciag_sse2, bufor_sse2};

#endif
