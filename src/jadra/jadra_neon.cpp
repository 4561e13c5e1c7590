// Two lanes of 64 bits in Advanced SIMD, which every 64-bit Arm processor
// has: the kernels of jadro_wektorowe.inc, each lane with its own shift count
// (USHL by a negated count).

#include "jadra.h"

#if defined(SUMA_ARM64)

namespace {

namespace neon {
#define SUMA_PASY 2
#define SUMA_PRZESUNIECIE_WEKTOROWE 1
#include "jadro_wektorowe.inc"
#undef SUMA_PASY
#undef SUMA_PRZESUNIECIE_WEKTOROWE
} // namespace neon

bool zawsze() {
    return true;
}

} // namespace

// Not timed on Arm hardware, which this project's machines are not: taken
// to go as SSE2's two lanes do on x86-64.
const Jadra jadra_neon = {"neon", 21, 14, zawsze, neon::mapuj_ciag, neon::mapuj_bufor};

#endif
