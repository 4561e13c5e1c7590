// Four lanes of 64 bits.
// The kernels of jadro_wektorowe.inc, compiled for this set alone.

#include "jadra.h"

#if defined(SUMA_X86)

namespace {

namespace avx2 {
#define SUMA_PASY 4
#define SUMA_PRZESUNIECIE_WEKTOROWE 1
#define SUMA_ZESTAW "avx2"
#include "jadro_wektorowe.inc"
#undef SUMA_PASY
#undef SUMA_PRZESUNIECIE_WEKTOROWE
#undef SUMA_ZESTAW
} // namespace avx2

bool jest() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace

const Jadra jadra_avx2 = {"avx2", 38, 25, jest, avx2::mapuj_ciag, avx2::mapuj_bufor};

#endif
