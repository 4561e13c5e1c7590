#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Work spread over all cores, for the series' ways that map many terms at
// once (the blocks, the plateaus' bulk).

// The cores work is spread over: std::thread's count, at least 1, at most
// 64; or the count that wymus_rdzenie set.
unsigned rdzenie();

// Runs zadanie(i) for every i below ile: on the calling thread and one more
// thread for each further core (fewer if threads cannot be had). zadanie
// returns how much work it did; after each zadanie of its own, and once at
// the end, the calling thread passes raport the work done so far by all
// threads. An exception from zadanie or raport, on any thread, stops the
// handing out of tasks; once every thread is done, the first one thrown
// comes out of rownolegle.
//
// Every zadanie runs with the x87 unit at slowo_pelne (slowo_x87.h), on the
// calling thread too, whose own word comes back afterwards: a new thread's
// word may differ (on Windows its precision is 53 bits).
void rownolegle(std::size_t ile, const std::function<std::uint64_t(std::size_t)>& zadanie,
                const std::function<void(std::uint64_t)>& raport);

// For tests: makes rdzenie() give n (at least 1), so that the ways that run
// only with two cores or more are tested on any machine, and the ways for
// one core on a machine with more; 0 returns to the machine's own count.
// Not to be called while a series is being summed.
void wymus_rdzenie(unsigned n);
