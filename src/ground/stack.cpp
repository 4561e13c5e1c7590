#include "ground/stack.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Distance from here down to low, or 0 where here lies below it.
std::size_t above(const void* here, const void* low) {
    const auto here_address = reinterpret_cast<std::uintptr_t>(here);
    const auto low_address = reinterpret_cast<std::uintptr_t>(low);
    return here_address > low_address ? here_address - low_address : 0;
}

}  // namespace

std::size_t stack_left() {
    const void* here = __builtin_frame_address(0);
#if defined(_WIN32)
    // The stack is one reservation, committed downwards as it grows: its base
    // is the lowest address. The last pages are the guard that raises the
    // overflow; keep clear of them.
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(here, &region, sizeof region) == 0) {
        return 0;
    }
    constexpr std::size_t guard = 4 * 4096;  // the guard page and some room: four pages of 4 KiB
    const std::size_t left = above(here, region.AllocationBase);
    return left > guard ? left - guard : 0;
#elif defined(__linux__)
    // For the main thread the C library reports the stack the limit allows
    // (ulimit -s), for others the stack they were made with.
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    std::size_t guard = 0;
    pthread_attr_getguardsize(&attributes, &guard);
    pthread_attr_destroy(&attributes);
    if (!known) {
        return 0;
    }
    const std::size_t left = above(here, low);
    return left > guard ? left - guard : 0;
#else
    return 0;
#endif
}
