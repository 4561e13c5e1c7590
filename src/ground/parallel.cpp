#include "ground/parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "ground/x87_control_word.h"

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace {

std::atomic<unsigned> forced{0};  // by force_cores

// The cores this process may run on, as the calling thread's affinity says
// (a thread starts with its process's): a container's CPU set or taskset may
// allow far fewer than the machine has, and more threads than cores would
// only take turns. Where the system cannot tell, std::thread's count.
unsigned allowed_cores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

unsigned cores() {
    if (const unsigned n = forced.load(std::memory_order_relaxed); n != 0) {
        return n;
    }
    return std::clamp(allowed_cores(), 1u, most_cores);
}

unsigned force_cores(unsigned n) {
    return forced.exchange(n, std::memory_order_relaxed);
}

void run_parallel(std::size_t count, const std::function<std::uint64_t(std::size_t)>& task,
                  const std::function<void(std::uint64_t)>& report) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex m;
    std::exception_ptr exception_thrown;  // the first one thrown, on any thread
    auto work = [&](bool is_caller) {
        const FullX87ControlWord word;
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                const std::uint64_t work_done = task(i);
                const std::uint64_t total_done = done.fetch_add(work_done) + work_done;
                if (is_caller && report) {
                    report(total_done);
                }
            }
        } catch (...) {
            next = count;  // no more tasks for anyone
            const std::lock_guard<std::mutex> l(m);
            if (!exception_thrown) {
                exception_thrown = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned thread_count = cores();
    for (unsigned i = 1; i < thread_count && i < count; ++i) {
        try {
            threads.emplace_back(work, false);
        } catch (...) {
            break;  // fewer threads only cost time
        }
    }
    work(true);
    for (auto& thread : threads) {
        thread.join();
    }
    if (exception_thrown) {
        std::rethrow_exception(exception_thrown);  // once every thread is done
    }
    if (report) {
        report(done.load());  // the other threads may have done the last ones
    }
}
