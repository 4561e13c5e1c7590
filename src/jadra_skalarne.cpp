#include "jadra.h"

#include <algorithm>

void ciag_skalarnie(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c) {
    while (n > 0 && w.wazna) {
        const u64 ile = std::min(n, odcinek);
        for (u64 i = 0; i < ile; ++i) {
            const Wartosc x = wartosc(a + i, fm);
            dodaj_wyraz(w, x.v, x.reszta, c);
        }
        sprawdz_zakres(w);
        a += ile;
        n -= ile;
    }
}

void bufor_skalarnie(Mapa& w, const u64* v, u64 n, const Stale& c) {
    while (n > 0 && w.wazna) {
        const u64 ile = std::min(n, odcinek);
        for (u64 i = 0; i < ile; ++i) {
            dodaj_wyraz(w, v[i], false, c);
        }
        sprawdz_zakres(w);
        v += ile;
        n -= ile;
    }
}

namespace {

bool zawsze() {
    return true;
}

} // namespace

const Jadra jadra_skalarne = {"skalarne", zawsze, ciag_skalarnie, bufor_skalarnie};
