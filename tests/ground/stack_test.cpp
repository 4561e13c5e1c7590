// The stack a thread has left, against the size it was made with: a thread
// of a known stack reports less than that size, and less again a few
// kilobytes deeper, by about what those frames took.

#include "ground/stack.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#endif

#include <cstddef>

namespace {

#if defined(_WIN32) || defined(__linux__)

struct Seen {
    std::size_t at_start = 0;
    std::size_t deeper = 0;
};

// A frame of at least bytes on the stack, asking there.
[[gnu::noinline]] std::size_t left_below(std::size_t kilobytes) {
    char frame[1024];
    const std::size_t left = kilobytes <= 1 ? stack_left() : left_below(kilobytes - 1);
    // The frame in use after the call, so that no compiler folds the calls
    // into one frame.
    asm volatile("" : : "r"(frame) : "memory");
    return left;
}

void look_into(Seen& seen) {
    seen.at_start = stack_left();
    seen.deeper = left_below(32);
}

#if defined(_WIN32)
DWORD WINAPI look(void* seen) {
    look_into(*static_cast<Seen*>(seen));
    return 0;
}

Seen on_a_thread_of(std::size_t stack_bytes) {
    Seen seen;
    const HANDLE thread = CreateThread(nullptr, stack_bytes, look, &seen, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    EXPECT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return seen;
}
#else
void* look(void* seen) {
    look_into(*static_cast<Seen*>(seen));
    return nullptr;
}

Seen on_a_thread_of(std::size_t stack_bytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    EXPECT_EQ(pthread_attr_setstacksize(&attributes, stack_bytes), 0);
    Seen seen;
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, look, &seen), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return seen;
}
#endif

TEST(StackLeft, WithinTheStackAThreadWasMadeWith) {
    // Windows makes no reservation below its default (Wine's 1 MiB).
#if defined(_WIN32)
    for (const std::size_t kib : {2048, 8192}) {
#else
    for (const std::size_t kib : {128, 1024, 8192}) {
#endif
        SCOPED_TRACE(kib);
        const std::size_t size = kib * 1024;
        const Seen seen = on_a_thread_of(size);
        // Below the whole size, but not by more than the thread's own start
        // and its guard take (a few pages, more under the sanitizers).
        EXPECT_LT(seen.at_start, size);
        EXPECT_GT(seen.at_start, size - 64 * 1024);
        // 32 frames of 1 KiB or more further down, at least 32 KiB less.
        EXPECT_LE(seen.deeper + 32 * 1024, seen.at_start);
        EXPECT_GT(seen.deeper + 32 * 1024 + 32 * 1024, seen.at_start);
    }
}

#else

TEST(StackLeft, WithinTheStackAThreadWasMadeWith) {
    GTEST_SKIP() << "no thread of a chosen stack here";
}

#endif

}  // namespace
