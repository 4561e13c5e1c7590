#include "ground/parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "ground/x87_control_word.h"

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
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

namespace {

// The threads that take tasks besides the caller's: started when a run first
// wants them and kept, waiting, for the rest of the process, so that a series
// does not start threads for each window of blocks and each binade's parts.
// One run at a time has them; another run meanwhile (from another thread, or
// from within a task) starts threads of its own for itself, as does a child
// process made by fork, to which no thread but the caller's passes.
class Workers {
public:
    // Runs work on `count` of the threads at once (fewer if no more can be
    // had) and returns how many; wait() waits until each has returned. 0,
    // running nothing: the threads are another run's, or none can be had.
    unsigned start(unsigned count, const std::function<void()>& work) {
        // In a child made by fork, whose copy of the threads does not run, the
        // copy is not touched at all: its mutex may have been held by one of them.
        if (owner_ != current_process() || taken_.exchange(true)) {
            return 0;
        }
        const std::lock_guard<std::mutex> lock(m_);
        while (threads_.size() < count) {
            try {
                threads_.emplace_back([this, index = threads_.size()] { serve(index); });
            } catch (...) {
                break;  // fewer threads only cost time
            }
        }
        wanted_ = std::min<std::size_t>(count, threads_.size());
        if (wanted_ == 0) {
            taken_ = false;
            return 0;
        }
        work_ = &work;
        running_ = wanted_;
        ++generation_;
        wake_.notify_all();
        return static_cast<unsigned>(wanted_);
    }

    // After a start that returned more than 0.
    void wait() {
        {
            std::unique_lock<std::mutex> lock(m_);
            done_.wait(lock, [this] { return running_ == 0; });
            work_ = nullptr;
        }
        taken_ = false;
    }

private:
    static long current_process();

    void serve(std::size_t index) {
        std::uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (index >= wanted_) {
                continue;  // this run wants fewer threads
            }
            const std::function<void()>& work = *work_;
            lock.unlock();
            work();  // catches what its tasks throw
            lock.lock();
            if (--running_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex m_;
    std::condition_variable wake_;  // a run has begun
    std::condition_variable done_;  // its last thread has returned
    std::vector<std::thread> threads_;
    const std::function<void()>* work_ = nullptr;
    std::size_t wanted_ = 0;          // threads the run takes: the first ones
    std::size_t running_ = 0;         // of those, not yet returned
    std::uint64_t generation_ = 0;    // one more for each run
    std::atomic<bool> taken_{false};  // a run has the threads
    const long owner_ = current_process();
};

long Workers::current_process() {
#if defined(_WIN32)
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

// Kept for the life of the process and never destroyed: its threads wait
// until the process ends, which ends them.
Workers& workers() {
    static Workers* const kept = new Workers;
    return *kept;
}

}  // namespace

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
    // Threads besides the caller's: one for each further core, no more than
    // there are further tasks.
    const std::size_t others = std::min<std::size_t>(cores() - 1, count == 0 ? 0 : count - 1);
    const std::function<void()> other_work = [&] { work(false); };
    const unsigned kept = others == 0 ? 0 : workers().start(static_cast<unsigned>(others), other_work);
    std::vector<std::thread> threads;  // where the kept ones are taken
    if (kept == 0) {
        for (std::size_t i = 0; i < others; ++i) {
            try {
                threads.emplace_back(other_work);
            } catch (...) {
                break;  // fewer threads only cost time
            }
        }
    }
    work(true);
    if (kept != 0) {
        workers().wait();
    }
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
