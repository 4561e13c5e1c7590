// Four lanes of 64 bits.
// The kernels of jadro_wektorowe.inc, compiled for this set alone.

#include "jadra.h"

#if defined(SUMA_X86) && defined(__GNUC__)

namespace {

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#define SUMA_PASY 4
#define SUMA_PRZESUNIECIE_WEKTOROWE 1
#include "jadro_wektorowe.inc"
#undef SUMA_PASY
#undef SUMA_PRZESUNIECIE_WEKTOROWE
} // namespace avx2
#pragma GCC pop_options

bool jest() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace

const Jadra jadra_avx2 = {"avx2", 38, 22, jest, avx2::mapuj_ciag, avx2::mapuj_bufor};

#endif
