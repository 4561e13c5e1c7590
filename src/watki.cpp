#include "watki.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The x87 unit's control word is there to read and set on x86, with GCC's
// inline assembly.
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define SUMA_SLOWO_X87 1
#else
#define SUMA_SLOWO_X87 0
#endif

unsigned slowo_x87() {
#if SUMA_SLOWO_X87
    unsigned short slowo = 0;
    asm volatile("fnstcw %0" : "=m"(slowo));
    return slowo;
#else
    return 0;
#endif
}

void ustaw_slowo_x87([[maybe_unused]] unsigned slowo) {
#if SUMA_SLOWO_X87
    const auto s = static_cast<unsigned short>(slowo);
    asm volatile("fldcw %0" : : "m"(s));
#endif
}

unsigned rdzenie() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
}

void rownolegle(std::size_t ile, const std::function<std::uint64_t(std::size_t)>& zadanie,
                const std::function<void(std::uint64_t)>& raport) {
    std::atomic<std::size_t> nastepne{0};
    std::atomic<std::uint64_t> zrobione{0};
    const unsigned slowo = slowo_x87();
    auto pracuj = [&](bool wolajacy) {
        if (!wolajacy) {
            ustaw_slowo_x87(slowo);
        }
        for (std::size_t i; (i = nastepne.fetch_add(1)) < ile;) {
            const std::uint64_t praca = zadanie(i);
            const std::uint64_t razem = zrobione.fetch_add(praca) + praca;
            if (wolajacy && raport) {
                raport(razem);
            }
        }
    };
    std::vector<std::thread> watki;
    const unsigned watkow = rdzenie();
    for (unsigned i = 1; i < watkow && i < ile; ++i) {
        try {
            watki.emplace_back(pracuj, false);
        } catch (...) {
            break;  // fewer threads only cost time
        }
    }
    pracuj(true);
    for (auto& w : watki) {
        w.join();
    }
    if (raport) {
        raport(zrobione.load());  // the other threads may have done the last ones
    }
}
