/*
 * Spreads numbered tasks over threads through one shared atomic counter, so a thread that finishes
 * early takes the next number and uneven tasks balance out. The calling thread runs the same loop
 * as its helpers, joins them, and then either rethrows the saved exception or sends the final
 * report.
 */
#include "watki.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "slowo_x87.h"

namespace {

unsigned wymuszone = 0;  // by wymus_rdzenie

} // namespace

unsigned rdzenie() {
    if (wymuszone != 0) {
        return wymuszone;
    }
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
}

void wymus_rdzenie(unsigned n) {
    wymuszone = n;
}

void rownolegle(std::size_t ile, const std::function<std::uint64_t(std::size_t)>& zadanie,
                const std::function<void(std::uint64_t)>& raport) {
    std::atomic<std::size_t> nastepne{0};
    std::atomic<std::uint64_t> zrobione{0};
    std::mutex m;
    std::exception_ptr wyjatek;  // the first one thrown, on any thread
    auto pracuj = [&](bool wolajacy) {
        const PelneSlowoX87 slowo;
        try {
            for (std::size_t i; (i = nastepne.fetch_add(1)) < ile;) {
                const std::uint64_t praca = zadanie(i);
                // fetch_add returns the old total, so praca is added again to count this task.
                const std::uint64_t razem = zrobione.fetch_add(praca) + praca;
                if (wolajacy && raport) {
                    raport(razem);
                }
            }
        } catch (...) {
            nastepne = ile;  // no more tasks for anyone
            const std::lock_guard<std::mutex> l(m);
            if (!wyjatek) {
                wyjatek = std::current_exception();
            }
        }
    };
    std::vector<std::thread> watki;
    const unsigned watkow = rdzenie();
    // Counts from 1 because the caller works too: 8 cores and 3 tasks start 2 threads.
    for (unsigned i = 1; i < watkow && i < ile; ++i) {
        try {
            watki.emplace_back(pracuj, false);
        } catch (...) {
            break;  // fewer threads only cost time
        }
    }
    pracuj(true);
    // The threads hold references to this function's locals, so they must end before it returns or
    // throws.
    for (auto& w : watki) {
        w.join();
    }
    if (wyjatek) {
        std::rethrow_exception(wyjatek);  // once every thread is done
    }
    if (raport) {
        raport(zrobione.load());  // the other threads may have done the last ones
    }
}
