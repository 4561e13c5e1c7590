// Eight lanes of 64 bits: AVX-512 Foundation has the 64-bit adds and per-lane shifts.
// The kernels of vector_kernel.inc, compiled for this set alone.

#include "blocks/kernels/kernels.h"

#if defined(SUMA_X86)

namespace {

namespace avx512 {
#define SUMA_LANES 8
#define SUMA_PER_LANE_SHIFT 1
#define SUMA_TARGET "avx512f"
#include "blocks/kernels/vector_kernel.inc"
#undef SUMA_LANES
#undef SUMA_PER_LANE_SHIFT
#undef SUMA_TARGET
}  // namespace avx512

bool has_instructions() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

}  // namespace

const Kernels avx512_kernels = {.name = "avx512",
                                .terms_per_level = 36,
                                .available = has_instructions,
                                .map_run = avx512::map_run,
                                .map_buffer = avx512::map_buffer};

#endif
