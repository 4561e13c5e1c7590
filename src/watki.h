#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Runs zadanie(i) for every i below ile on all cores: the calling thread and
// one more thread for each further core (fewer if threads cannot be had).
// zadanie returns how much work it did; after each zadanie of its own, and
// once at the end, the calling thread passes raport the work done so far by
// all threads.
//
// The x87 unit works in each thread exactly as in the calling thread: each
// thread starts by taking over the caller's control word (a new thread's own
// may differ; on Windows its precision is 53 bits).
// The cores work is spread over: std::thread's count, at least 1, at most 64.
unsigned rdzenie();

void rownolegle(std::size_t ile, const std::function<std::uint64_t(std::size_t)>& zadanie,
                const std::function<void(std::uint64_t)>& raport);

// The x87 control word of the calling thread, and setting it (0 where there
// is no x87 unit).
unsigned slowo_x87();
void ustaw_slowo_x87(unsigned slowo);
