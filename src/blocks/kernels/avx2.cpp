// Four lanes of 64 bits.
// The kernels of vector_kernel.inc, compiled for this set alone.

#include "blocks/kernels/kernels.h"

#if defined(SUMA_X86)

namespace {

namespace avx2 {
#define SUMA_LANES 4
#define SUMA_PER_LANE_SHIFT 1
#define SUMA_TARGET "avx2"
#include "blocks/kernels/vector_kernel.inc"
#undef SUMA_LANES
#undef SUMA_PER_LANE_SHIFT
#undef SUMA_TARGET
}  // namespace avx2

bool has_instructions() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

const Kernels avx2_kernels = {.name = "avx2",
                              .terms_per_level = 25,
                              .available = has_instructions,
                              .map_run = avx2::map_run,
                              .map_buffer = avx2::map_buffer};

#endif
