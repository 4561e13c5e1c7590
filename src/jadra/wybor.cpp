#include "wybor.h"

#include <cstdint>

namespace {

// Fastest first.
std::vector<const Jadra*> wszystkie() {
#if defined(SUMA_X86)
    return {&jadra_avx512, &jadra_avx2, &jadra_sse2, &jadra_skalarne};
#elif defined(SUMA_ARM64)
    return {&jadra_neon, &jadra_skalarne};
#else
    return {&jadra_skalarne};
#endif
}

const Jadra* wybierz() {
    const std::vector<const Jadra*> dostepne = jadra_procesora();
    if (dostepne.empty()) {
        return nullptr;
    }
    // On a 32-bit processor each 64-bit integer step takes several
    // instructions: the plain scalar kernel is slower there than the x87
    // steps it replaces.
    if (dostepne.front() == &jadra_skalarne && UINTPTR_MAX <= 0xffffffffu) {
        return nullptr;
    }
    return dostepne.front();
}

const Jadra* wymuszone = nullptr;  // by wymus_jadra

} // namespace

std::vector<const Jadra*> jadra_procesora() {
    std::vector<const Jadra*> wynik;
    for (const Jadra* j : wszystkie()) {
        if (j->dostepne()) {
            wynik.push_back(j);
        }
    }
    return wynik;
}

const Jadra* jadra() {
    static const Jadra* const wybrane = wybierz();
    return wymuszone != nullptr ? wymuszone : wybrane;
}

void wymus_jadra(const Jadra* j) {
    wymuszone = j;
}
