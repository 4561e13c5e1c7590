#pragma once

#include "binada.h"
#include "ciag.h"
#include "platforma.h"

// Kernels: the maps of blocks of steps (binada.h), one set per instruction set.
// Every kernel of a set gives the very same map; the vector ones take a piece
// of 64 steps at a time in lanes (ciag.h), and a piece they cannot settle is
// redone step by step.
//
// The vector kernels are written once (jadro_wektorowe.inc) and compiled for
// each instruction set in a file of its own. The instruction set is chosen in
// one place, wybor.h; the kernels only say whether this processor has what
// they need.

struct Jadra {
    const char* nazwa;
    // What the route weighs (trasa.h), as the benchmark measured it on one
    // machine, all cores each. Terms of the blocks in the time of one plain
    // extended step (the x87 unit's, on one core): a plain step's weight in
    // the progress reports, nothing more.
    double przyspieszenie;
    // Terms of the blocks in the time the plateaus take for one level of the
    // sum's binades: both are integer work, so this holds across machines
    // far better than a comparison with the x87 unit would. Where the
    // plateaus start to pay.
    double wyrazow_na_poziom;
    // Whether this processor has the instructions.
    bool (*dostepne)();
    // The kernels themselves, for runs and buffers within the kernels'
    // contract (ciag.h): called through mapuj below, which checks it.
    // Adds the steps of the run z to the map w.
    void (*mapuj_ciag)(Mapa& w, const Ciag& z);
    // Adds the steps of the n terms given by v (the form rozszerzona: r = 0).
    void (*mapuj_bufor)(Mapa& w, const u64* v, u64 n, const Stale& c);
};

// The one way into the kernels: adds the steps of the run z, or of the n
// terms v at the constants c, to the map w with the kernels jadra, once the
// run is checked against the kernels' contract (ciag.h). One that breaks it
// leaves w not gotowa, and the caller takes the plain steps: a gain that
// reaches 2^53 is how a run that leaves its binade shows, but a run with no
// terms or a shift out of range is its maker's fault, on which the sanitizer
// build stops.
void mapuj(const Jadra& jadra, Mapa& w, const Ciag& z);
void mapuj(const Jadra& jadra, Mapa& w, const u64* v, u64 n, const Stale& c);

// Every step on its own, in plain 64-bit integers: every processor.
extern const Jadra jadra_skalarne;

#if defined(SUMA_X86)
// Two lanes of 64 bits: every x86-64 processor and every one that runs a
// current 32-bit Windows.
extern const Jadra jadra_sse2;
// Four lanes.
extern const Jadra jadra_avx2;
// Eight lanes.
extern const Jadra jadra_avx512;
#endif

#if defined(SUMA_ARM64)
// Two lanes of Advanced SIMD: every 64-bit Arm processor.
extern const Jadra jadra_neon;
#endif
