/*
 * Wraps the one-at-a-time kernels in an entry whose check always passes.
 */
#include "jadra.h"

namespace {

bool zawsze() {
    return true;
}

void ciag(Mapa& w, const Ciag& z) {
    z.kroki(w, 0, z.n);
}

} // namespace

const Jadra jadra_skalarne = {"skalarne", 4.8, zawsze, ciag, bufor_skalarnie};
