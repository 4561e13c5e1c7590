// Two lanes of 64 bits: every x86-64 processor and every one that runs a current 32-bit Windows. The 32-bit build assumes no more than x87 elsewhere.
// The kernels of jadro_wektorowe.inc, compiled for this set alone.

#include "jadra.h"

#if defined(SUMA_X86)

namespace {

namespace sse2 {
#define SUMA_PASY 2
#define SUMA_PRZESUNIECIE_WEKTOROWE 0
#define SUMA_ZESTAW "sse2"
#include "jadro_wektorowe.inc"
#undef SUMA_PASY
#undef SUMA_PRZESUNIECIE_WEKTOROWE
#undef SUMA_ZESTAW
} // namespace sse2

bool jest() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

} // namespace

const Jadra jadra_sse2 = {"sse2", 21, 14, jest, sse2::mapuj_ciag, sse2::mapuj_bufor};

#endif
