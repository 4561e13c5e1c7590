#pragma once

#include <cstdint>

#include "binada.h"
#include "wyrazy.h"

// Kernels: the maps of blocks of steps (binada.h), one set per instruction set.
// Every kernel of a set gives the very same map; the vector ones take 64 steps
// at a time, and a piece of 64 that holds a tie is redone step by step.
//
// The instruction set is chosen in one place, wybor.h; the kernels only say
// whether this processor has what they need.

struct Jadra {
    const char* nazwa;
    // Whether this processor has the instructions.
    bool (*dostepne)();
    // Adds the steps at a .. a + n - 1, of the form fm (dokladna or cwiartki,
    // one form for all of them), at the constants c.
    void (*ciag)(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c);
    // Adds the steps of the n terms given by v (the form z_x87: r = 0).
    void (*bufor)(Mapa& w, const u64* v, u64 n, const Stale& c);
};

// Plain integer steps: every processor.
extern const Jadra jadra_skalarne;

#if defined(__i386__) || defined(__x86_64__)
#define SUMA_X86 1
// Two lanes of 64 bits: every x86-64 processor and every one that runs a
// current 32-bit Windows.
extern const Jadra jadra_sse2;
// Four lanes.
extern const Jadra jadra_avx2;
#endif

// The scalar kernels, which the vector ones use for pieces with a tie and for
// what is left after the last whole piece.
void ciag_skalarnie(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c);
void bufor_skalarnie(Mapa& w, const u64* v, u64 n, const Stale& c);

// Steps in one piece of a vector kernel.
inline constexpr u64 odcinek = 64;
// Pieces whose gains a vector kernel gathers lane by lane before it adds them
// to the map: gains are below 2^53, so 16 pieces of 64 stay far from overflow.
inline constexpr int odcinkow_na_raz = 16;
