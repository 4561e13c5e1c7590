// Work on all cores: every task once, progress from the calling thread only and
// never going back, and the x87 unit in every thread at the series' own word.

#include "ground/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ground/x87_control_word.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

TEST(Parallel, EachTaskOnceAndReportsGrow) {
    const std::size_t count = 1000;
    std::vector<std::atomic<int>> times(count);
    std::vector<std::uint64_t> reports;
    const auto is_caller = std::this_thread::get_id();
    bool foreign_report = false;
    run_parallel(
        count,
        [&](std::size_t i) -> std::uint64_t {
            ++times[i];
            return i % 3;
        },
        [&](std::uint64_t done) {
            foreign_report |= std::this_thread::get_id() != is_caller;
            reports.push_back(done);
        });
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(times[i].load(), 1) << i;
    }
    EXPECT_FALSE(foreign_report);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 999u);  // the sum of i % 3 over 0 .. 999
}

// The forced count of cores holds: with one, every task runs on the calling
// thread; with more, so many threads at most take part.
TEST(Parallel, ForcedCores) {
    for (unsigned n : {1u, 2u, 5u}) {
        const ForcedCores forced(n);
        EXPECT_EQ(cores(), n);
        std::mutex m;
        std::set<std::thread::id> threads;
        run_parallel(200,
                     [&](std::size_t) -> std::uint64_t {
                         std::this_thread::sleep_for(std::chrono::microseconds(200));
                         const std::lock_guard<std::mutex> l(m);
                         threads.insert(std::this_thread::get_id());
                         return 1;
                     },
                     {});
        EXPECT_LE(threads.size(), n);
        if (n == 1) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
    EXPECT_GE(cores(), 1u);
}

// The most runs that any thread besides the caller's has taken part in, up
// to and with a run of 64 tasks of 1 ms on `n` cores; 0 where none took part.
int most_runs_of_a_helper(unsigned n) {
    static std::atomic<int> run{0};
    thread_local int last_run = 0, runs = 0;  // of this thread
    const ForcedCores forced(n);
    const int this_run = ++run;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> most{0};
    run_parallel(64,
                 [&](std::size_t) -> std::uint64_t {
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     if (std::this_thread::get_id() != caller) {
                         if (last_run != this_run) {
                             last_run = this_run;
                             ++runs;
                         }
                         for (int m = most.load(); m < runs && !most.compare_exchange_weak(m, runs);) {
                         }
                     }
                     return 1;
                 },
                 {});
    return most.load();
}

// The threads besides the caller's are kept from one run to the next, not
// started anew for each: a series runs thousands.
TEST(Parallel, ThreadsAreKeptFromRunToRun) {
    ASSERT_GE(most_runs_of_a_helper(4), 1);
    most_runs_of_a_helper(2);
    EXPECT_GE(most_runs_of_a_helper(4), 3) << "threads started anew for each run";
}

// A run while the kept threads are another's, from within a task or from
// another thread at the same time, still runs each of its tasks once.
TEST(Parallel, RunsWithinATaskAndSideBySide) {
    const ForcedCores forced(3);
    auto count_tasks = [](std::size_t count, std::size_t inner) {
        std::vector<std::atomic<int>> times(count * (inner + 1));
        run_parallel(count,
                     [&](std::size_t i) -> std::uint64_t {
                         ++times[i];
                         if (inner > 0) {
                             run_parallel(inner,
                                          [&](std::size_t j) -> std::uint64_t {
                                              ++times[count + i * inner + j];
                                              return 1;
                                          },
                                          {});
                         }
                         return 1;
                     },
                     {});
        return std::all_of(times.begin(), times.end(), [](const std::atomic<int>& t) { return t.load() == 1; });
    };
    EXPECT_TRUE(count_tasks(20, 10)) << "within a task";
    bool side_ok = false;
    std::thread side([&] { side_ok = count_tasks(500, 0); });
    const bool own_ok = count_tasks(500, 0);
    side.join();
    EXPECT_TRUE(side_ok && own_ok) << "side by side";
}

#if defined(__linux__)
// A child made by fork has none of the kept threads: its runs start their own.
TEST(Parallel, RunsInAForkedChild) {
    ASSERT_GE(most_runs_of_a_helper(3), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a run that waited for threads the child lacks would hang
        _exit(most_runs_of_a_helper(3) >= 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A process that may run on fewer cores than the machine has (taskset, a
// container's CPU set) spreads its work over those alone: confined to one
// core, and to two where it may run on two, cores() says so.
TEST(Parallel, CoresTheProcessMayRunOn) {
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &own)) {
            allowed.push_back(cpu);
        }
    }
    EXPECT_EQ(cores(), std::min<std::size_t>(allowed.size(), 64));
    for (std::size_t n = 1; n <= std::min<std::size_t>(allowed.size(), 2); ++n) {
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (std::size_t i = 0; i < n; ++i) {
            CPU_SET(allowed[i], &fewer);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
        EXPECT_EQ(cores(), n);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof own, &own), 0);
}
#endif

// An exception from a task, on any thread, or from the report comes out of
// run_parallel once every thread is done, and tasks stop being handed out
// once it reaches run_parallel: of the 995 left, only those the other threads
// take while it unwinds (a few, each task taking 2 ms) start after it.
TEST(Parallel, ExceptionLeavesAfterThreadsEnd) {
    const unsigned thread_count = 3;
    const ForcedCores forced(thread_count);
    for (bool from_report : {false, true}) {
        std::atomic<bool> thrown{false};
        std::atomic<int> after_exception{0};
        bool caught = false;
        try {
            run_parallel(
                1000,
                [&](std::size_t i) -> std::uint64_t {
                    after_exception += thrown.load() ? 1 : 0;
                    if (!from_report && i == 5) {
                        thrown = true;
                        throw 5;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return 1;
                },
                [&](std::uint64_t done) {
                    if (from_report && done >= 5) {
                        thrown = true;
                        throw 5;
                    }
                });
        } catch (int) {
            caught = true;
        }
        EXPECT_TRUE(caught) << from_report;
        EXPECT_LT(after_exception.load(), 200) << from_report;
    }
}

#if defined(SUMA_X86)
// Every task computes with the x87 unit at the series' own word, whatever the
// caller set and whatever a new thread starts with (on Windows, 53-bit
// precision); the caller's word comes back afterwards.
TEST(Parallel, X87UnitAtFullPrecision) {
    const unsigned original_settings = x87_control_word();
    for (unsigned word : {0x027fu, 0x0c7fu, full_control_word}) {  // 53 bits; toward zero in 24 bits; the full word
        std::mutex m;
        std::set<unsigned> seen;
        set_x87_control_word(word);
        run_parallel(64,
                     [&](std::size_t) -> std::uint64_t {
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         const std::lock_guard<std::mutex> l(m);
                         seen.insert(x87_control_word());
                         return 1;
                     },
                     {});
        const unsigned after = x87_control_word();
        set_x87_control_word(original_settings);
        EXPECT_EQ(seen, std::set<unsigned>{full_control_word}) << std::hex << word;
        EXPECT_EQ(after, word) << std::hex << "the caller's word is not back";
    }
}
#endif

}  // namespace
