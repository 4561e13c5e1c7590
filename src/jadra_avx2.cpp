// Four lanes of 64 bits. Compiled for AVX2 function by function, so that
// nothing else in the program asks for it.

#include "jadra.h"

#if defined(SUMA_X86) && defined(__GNUC__)

#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace {

using v4 = __m256i;

// Adds the gains gathered lane by lane, for liczba steps, to the map.
AVX2 void dodaj_zebrane(Mapa& w, v4& zebrane, u64 liczba, const Stale& c) {
    alignas(32) u64 czesci[4];
    _mm256_store_si256(reinterpret_cast<v4*>(czesci), zebrane);
    dodaj_bez_remisow(w, czesci[0] + czesci[1] + czesci[2] + czesci[3] + liczba * c.premia);
    sprawdz_zakres(w);
    zebrane = _mm256_setzero_si256();
}

AVX2 v4 pasy(const Pas* p, u64 Pas::*pole) {
    return _mm256_set_epi64x(static_cast<long long>(p[3].*pole), static_cast<long long>(p[2].*pole),
                             static_cast<long long>(p[1].*pole), static_cast<long long>(p[0].*pole));
}

AVX2 bool rowne(v4 x, v4 y) {
    const v4 roznica = _mm256_xor_si256(x, y);
    return _mm256_testz_si256(roznica, roznica) != 0;
}

// Lane i takes the terms a + i, a + i + 4, ...; its sums step by krok, which
// steps by the second difference. A piece of 64 terms where the gains rounded
// both ways agree holds no tie: its gains are gathered and added to the map
// together; a piece with a tie is redone step by step.
AVX2 void ciag_avx2(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c) {
    Pas p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = pas(a + i, 4, fm, c);
    }
    v4 u_gora = pasy(p, &Pas::gora);
    v4 u_dol = pasy(p, &Pas::dol);
    v4 d = pasy(p, &Pas::krok);
    const v4 dd = _mm256_set1_epi64x(static_cast<long long>(druga_roznica(4, fm)));
    // The per-lane shift: one micro-operation, where a shift by a count register takes two.
    const v4 j = _mm256_set1_epi64x(c.j);

    v4 zebrane = _mm256_setzero_si256();
    int kawalki = 0;
    for (; n >= odcinek; n -= odcinek, a += odcinek) {
        v4 suma_gora = _mm256_setzero_si256();
        v4 suma_dol = _mm256_setzero_si256();
        for (u64 i = 0; i < odcinek / 4; ++i) {
            suma_gora = _mm256_add_epi64(suma_gora, _mm256_srlv_epi64(u_gora, j));
            suma_dol = _mm256_add_epi64(suma_dol, _mm256_srlv_epi64(u_dol, j));
            u_gora = _mm256_add_epi64(u_gora, d);
            u_dol = _mm256_add_epi64(u_dol, d);
            d = _mm256_add_epi64(d, dd);
        }
        if (rowne(suma_gora, suma_dol)) {
            zebrane = _mm256_add_epi64(zebrane, suma_gora);
            if (++kawalki < odcinkow_na_raz) {
                continue;
            }
            dodaj_zebrane(w, zebrane, 0, c);
        } else {
            dodaj_zebrane(w, zebrane, 0, c);  // what came before the tie goes first
            ciag_skalarnie(w, a, odcinek, fm, c);
        }
        kawalki = 0;
        if (!w.wazna) {
            return;
        }
    }
    dodaj_zebrane(w, zebrane, 0, c);
    ciag_skalarnie(w, a, n, fm, c);
}

AVX2 void bufor_avx2(Mapa& w, const u64* v, u64 n, const Stale& c) {
    const v4 gora = _mm256_set1_epi64x(static_cast<long long>(c.gora));
    const v4 dol = _mm256_set1_epi64x(static_cast<long long>(c.dol));
    const v4 j = _mm256_set1_epi64x(c.j);
    v4 zebrane = _mm256_setzero_si256();
    int kawalki = 0;
    for (; n >= odcinek; n -= odcinek, v += odcinek) {
        v4 suma_gora = _mm256_setzero_si256();
        v4 suma_dol = _mm256_setzero_si256();
        for (u64 i = 0; i < odcinek; i += 4) {
            const v4 x = _mm256_loadu_si256(reinterpret_cast<const v4*>(v + i));
            suma_gora = _mm256_add_epi64(suma_gora, _mm256_srlv_epi64(_mm256_add_epi64(x, gora), j));
            suma_dol = _mm256_add_epi64(suma_dol, _mm256_srlv_epi64(_mm256_add_epi64(x, dol), j));
        }
        if (rowne(suma_gora, suma_dol)) {
            zebrane = _mm256_add_epi64(zebrane, suma_gora);
            if (++kawalki < odcinkow_na_raz) {
                continue;
            }
            dodaj_zebrane(w, zebrane, odcinek * odcinkow_na_raz, c);
        } else {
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

bool jest_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace

const Jadra jadra_avx2 = {"avx2", jest_avx2, ciag_avx2, bufor_avx2};

#endif
