// Every step on its own, in plain 64-bit integers: every processor. (The
// vector loop needs two lanes at least: see vector_kernel.inc.)

#include "blocks/kernels/kernels.h"

namespace {

bool always() {
    return true;
}

void map_run(Map& map, const Run& run) {
    run.step_by_step(map, 0, run.n);
}

}  // namespace

const Kernels scalar_kernels = {
    .name = "scalar", .terms_per_level = 3.3, .available = always, .map_run = map_run, .map_buffer = buffer_scalar};
