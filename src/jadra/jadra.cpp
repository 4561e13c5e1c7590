/*
 * Hands a run or buffer to the chosen kernel only if the map is still gotowa and the contract
 * holds.
 */
#include "jadra.h"

void mapuj(const Jadra& jadra, Mapa& w, const Ciag& z) {
    SUMA_ZALOZENIE(z.n > 0 && z.j >= 0 && z.j <= 63);
    if (!w.gotowa) {
        return;
    }
    if (!w_kontrakcie(z)) {
        w.gotowa = false;
        return;
    }
    jadra.mapuj_ciag(w, z);
}

void mapuj(const Jadra& jadra, Mapa& w, const u64* v, u64 n, const Stale& c) {
    SUMA_ZALOZENIE(n > 0 && c.j >= 0 && c.j <= 63);
    // Tested before the contract check, which reads all n terms.
    if (!w.gotowa) {
        return;
    }
    if (!w_kontrakcie(v, n, c)) {
        w.gotowa = false;
        return;
    }
    jadra.mapuj_bufor(w, v, n, c);
}
