// Eight lanes of 64 bits: AVX-512 Foundation has the 64-bit adds and per-lane shifts.
// The kernels of jadro_wektorowe.inc, compiled for this set alone.

#include "jadra.h"

#if defined(SUMA_X86)

namespace {

namespace avx512 {
#define SUMA_PASY 8
#define SUMA_PRZESUNIECIE_WEKTOROWE 1
#define SUMA_ZESTAW "avx512f"
#include "jadro_wektorowe.inc"
#undef SUMA_PASY
#undef SUMA_PRZESUNIECIE_WEKTOROWE
#undef SUMA_ZESTAW
} // namespace avx512

bool jest() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

} // namespace

const Jadra jadra_avx512 = {"avx512", 58, 36, jest, avx512::mapuj_ciag, avx512::mapuj_bufor};

#endif
