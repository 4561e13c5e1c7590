// Two lanes of 64 bits in Advanced SIMD, which every 64-bit Arm processor
// has: the kernels of vector_kernel.inc, each lane with its own shift count
// (USHL by a negated count).

#include "blocks/kernels/kernels.h"

#if defined(SUMA_ARM64)

namespace {

namespace neon {
#define SUMA_LANES 2
#define SUMA_PER_LANE_SHIFT 1
#include "blocks/kernels/vector_kernel.inc"
#undef SUMA_LANES
#undef SUMA_PER_LANE_SHIFT
}  // namespace neon

bool always() {
    return true;
}

}  // namespace

// Not measured on Arm hardware: the weights are assumed to be SSE2's, two
// lanes of 64 bits alike, until they are.
const Kernels neon_kernels = {.name = "neon",
                              .terms_per_level = 14,
                              .available = always,
                              .map_run = neon::map_run,
                              .map_buffer = neon::map_buffer};

#endif
