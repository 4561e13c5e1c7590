#include "blocks/kernels/choice.h"

#include <atomic>
#include <cstdint>

namespace {

// Fastest first.
std::vector<const Kernels*> total() {
#if defined(SUMA_X86)
    return {&avx512_kernels, &avx2_kernels, &sse2_kernels, &scalar_kernels};
#elif defined(SUMA_ARM64)
    return {&neon_kernels, &scalar_kernels};
#else
    return {&scalar_kernels};
#endif
}

const Kernels* choose() {
    const std::vector<const Kernels*> available = processor_kernels();
    if (available.empty()) {
        return nullptr;
    }
    // On a 32-bit processor each 64-bit integer step takes several
    // instructions: the plain scalar kernel is slower there than the x87
    // steps it replaces.
    if (available.front() == &scalar_kernels && UINTPTR_MAX <= 0xffffffffu) {
        return nullptr;
    }
    return available.front();
}

std::atomic<const Kernels*> forced{nullptr};  // by force_kernels

}  // namespace

std::vector<const Kernels*> processor_kernels() {
    std::vector<const Kernels*> result;
    for (const Kernels* set : total()) {
        if (set->available()) {
            result.push_back(set);
        }
    }
    return result;
}

const Kernels* chosen_kernels() {
    static const Kernels* const chosen = choose();
    const Kernels* set = forced.load(std::memory_order_relaxed);
    return set != nullptr ? set : chosen;
}

const Kernels* force_kernels(const Kernels* kernels) {
    return forced.exchange(kernels, std::memory_order_relaxed);
}
