#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ground/forced.h"

// Work spread over all cores, for the series' ways that map many terms at
// once (the blocks, the plateaus' bulk).

// The most cores work is spread over: more threads than tasks in a run find
// nothing to do, and the callers cut their work into this many parts at
// most. Time only.
inline constexpr unsigned most_cores = 64;

// The cores work is spread over: those the process may run on (its
// affinity; std::thread's count where the system does not say), at least 1,
// at most most_cores; or the count that force_cores set.
unsigned cores();

// Runs task(i) for every i below count: on the calling thread and one more
// thread for each further core (fewer if threads cannot be had). task
// returns how much work it did; after each task of its own, and once at
// the end, the calling thread calls report with the work done so far by all
// threads. An exception from task or report, on any thread, stops the
// handing out of tasks; once every thread is done, the first one thrown
// comes out of run_parallel.
//
// Every task runs with the x87 unit at full_control_word (ground/x87_control_word.h), on the
// calling thread too, whose own word comes back afterwards: a new thread's
// word may differ (on Windows its precision is 53 bits).
void run_parallel(std::size_t count, const std::function<std::uint64_t(std::size_t)>& task,
                  const std::function<void(std::uint64_t)>& report);

// For tests: makes cores() give n (at least 1), so that the ways that run
// only with two cores or more are tested on any machine, and the ways for
// one core on a machine with more; 0 returns to the machine's own count.
// Returns the count forced before (0: none). Not to be called while a series
// is being summed (the work would change its spread midway; every bit stays).
unsigned force_cores(unsigned n);

// force_cores(n) while it lives.
using ForcedCores = Forced<unsigned, force_cores>;
