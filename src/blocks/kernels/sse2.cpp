// Two lanes of 64 bits: every x86-64 processor and every one that runs a current 32-bit Windows. The 32-bit build assumes no more than x87 elsewhere.
// The kernels of vector_kernel.inc, compiled for this set alone.

#include "blocks/kernels/kernels.h"

#if defined(SUMA_X86)

namespace {

namespace sse2 {
#define SUMA_LANES 2
#define SUMA_PER_LANE_SHIFT 0
#define SUMA_TARGET "sse2"
#include "blocks/kernels/vector_kernel.inc"
#undef SUMA_LANES
#undef SUMA_PER_LANE_SHIFT
#undef SUMA_TARGET
}  // namespace sse2

bool has_instructions() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

}  // namespace

const Kernels sse2_kernels = {.name = "sse2",
                              .terms_per_level = 14,
                              .available = has_instructions,
                              .map_run = sse2::map_run,
                              .map_buffer = sse2::map_buffer};

#endif
