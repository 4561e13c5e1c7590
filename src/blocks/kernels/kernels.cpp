/*
 * Checks runs and buffers against the kernels' contract before dispatching them, and keeps one
 * count of singly stepped terms shared by all threads.
 */
#include "blocks/kernels/kernels.h"

#include <atomic>

namespace {

std::atomic<u64> stepped_count{0};  // count_stepped_terms

}  // namespace

std::atomic<bool> counting_stepped_terms{false};

u64 count_stepped_terms(bool on) {
    counting_stepped_terms = on;
    // Reads and clears in one exchange, so switching counting on also discards any earlier count.
    return stepped_count.exchange(0, std::memory_order_relaxed);
}

void stepped_one_by_one(u64 n) {
    stepped_count.fetch_add(n, std::memory_order_relaxed);
}

void map_with(const Kernels& kernels, Map& map, const Run& run) {
    SUMA_REQUIRE(run.n > 0 && run.j >= 0 && run.j <= 63);
    // Once not ready, a map takes no further steps, so callers may test it after several calls.
    if (!map.ready) {
        return;
    }
    if (!within_contract(run)) {
        map.ready = false;
        return;
    }
    kernels.map_run(map, run);
}

void map_with(const Kernels& kernels, Map& map, const u64* v, u64 n, const StepConstants& c) {
    SUMA_REQUIRE(n > 0 && c.j >= 0 && c.j <= 63);
    if (!map.ready) {
        return;
    }
    if (!within_contract(v, n, c)) {
        map.ready = false;
        return;
    }
    kernels.map_buffer(map, v, n, c);
}
