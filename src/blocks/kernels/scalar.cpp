// Every step on its own, in plain 64-bit integers: every processor. (The
// vector loop needs two lanes at least: see vector_kernel.inc.)

#include "blocks/kernels/kernels.h"

namespace {

bool always() {
    return true;
}

void map_run(Map& w, const Run& z) {
    z.step_by_step(w, 0, z.n);
}

}  // namespace

const Kernels scalar_kernels = {"scalar", 4.8, 3.3, always, map_run, buffer_scalar};
