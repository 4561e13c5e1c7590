#include "blocks/kernels/kernels.h"

void map_with(const Kernels& kernels, Map& w, const Run& z) {
    SUMA_CHECK(z.n > 0 && z.j >= 0 && z.j <= 63);
    if (!w.ready) {
        return;
    }
    if (!within_contract(z)) {
        w.ready = false;
        return;
    }
    kernels.map_run(w, z);
}

void map_with(const Kernels& kernels, Map& w, const u64* v, u64 n, const StepConstants& c) {
    SUMA_CHECK(n > 0 && c.j >= 0 && c.j <= 63);
    if (!w.ready) {
        return;
    }
    if (!within_contract(v, n, c)) {
        w.ready = false;
        return;
    }
    kernels.map_buffer(w, v, n, c);
}
