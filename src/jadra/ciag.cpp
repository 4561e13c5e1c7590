/*
 * Gives a run's terms either as bounds for lanes or as single steps, both from the same form and
 * constants. The contract checks weigh the largest upper bound before any kernel runs; the scalar
 * loops add terms piece by piece.
 */
#include "ciag.h"

#include <algorithm>

CiagFormy::CiagFormy(u64 a, u64 n_, const Forma& fm, const Stale& c) : a_(a), fm_(fm), c_(c) {
    n = n_;
    j = c.j;
    premia = c.premia;
}

Pas CiagFormy::pas(u64 i, u64 S) const {
    return ::pas(a_ + i, S, fm_, c_);
}

u64 CiagFormy::najwiekszy_gorny() const {
    return pas(n - 1, 2).gorny;  // the bounds are exact: no lane's error
}

u64 CiagFormy::druga_roznica(u64 S) const {
    return ::druga_roznica(S, fm_);
}

void CiagFormy::po_kolei(Mapa& w, u64 od, u64 ile) const {
    ciag_skalarnie(w, a_ + od, ile, fm_, c_);
}

bool w_kontrakcie(const Ciag& z) {
    // Comes first: with n = 0 the index n - 1 would wrap, and shifting by 64 or more is undefined.
    if (z.n == 0 || z.j < 0 || z.j > 63) {
        return false;
    }
    const u64 przyrost = z.najwiekszy_gorny() >> z.j;
    // Subtracting keeps the sum from overflowing: przyrost = 2^53 - 1 leaves room only for premia
    // 0.
    return przyrost < dwa_do_53 && z.premia < dwa_do_53 - przyrost;
}

bool w_kontrakcie(const u64* v, u64 n, const Stale& c) {
    if (n == 0 || c.j < 0 || c.j > 63) {
        return false;
    }
    const u64 najwiekszy = *std::max_element(v, v + n);
    // v < 2^63 and w_gore < 2^j, so their sum stays below 2^64.
    const u64 przyrost = (najwiekszy + c.w_gore) >> c.j;
    return przyrost < dwa_do_53 && c.premia < dwa_do_53 - przyrost;
}

void ciag_skalarnie(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c) {
    // gotowa is read once per piece, so 130 terms go as 64, 64 and 2, and a map that loses it gets
    // no further piece.
    while (n > 0 && w.gotowa) {
        const u64 ile = std::min(n, kawalek);
        for (u64 i = 0; i < ile; ++i) {
            const Wartosc x = wartosc(a + i, fm);
            dodaj_wyraz(w, x.v, x.ogon, c);
        }
        sprawdz_zakres(w);
        a += ile;
        n -= ile;
    }
}

void bufor_skalarnie(Mapa& w, const u64* v, u64 n, const Stale& c) {
    while (n > 0 && w.gotowa) {
        const u64 ile = std::min(n, kawalek);
        for (u64 i = 0; i < ile; ++i) {
            dodaj_wyraz(w, v[i], false, c);
        }
        sprawdz_zakres(w);
        v += ile;
        n -= ile;
    }
}
