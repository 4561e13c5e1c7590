// Every step on its own, in plain 64-bit integers: every processor. (The
// vector loop needs two lanes at least: see jadro_wektorowe.inc.)

#include "jadra.h"

namespace {

bool zawsze() {
    return true;
}

void mapuj_ciag(Mapa& w, const Ciag& z) {
    z.po_kolei(w, 0, z.n);
}

} // namespace

const Jadra jadra_skalarne = {"skalarne", 4.8, 3.3, zawsze, mapuj_ciag, bufor_skalarnie};
