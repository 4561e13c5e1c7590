#pragma once

#include <atomic>

#include "blocks/run.h"
#include "ground/platform.h"
#include "step_model/binade.h"

// Kernels: the maps of blocks of steps (step_model/binade.h), one set per instruction set.
// Every kernel of a set gives the very same map; the vector ones take a piece
// of 64 steps at a time in lanes (run.h), and a piece they cannot settle
// group by group of one term a lane, only the groups it cannot settle step
// by step (vector_kernel.inc's settle_piece).
//
// The vector kernels are written once (vector_kernel.inc) and compiled for
// each instruction set in a file of its own. The instruction set is chosen in
// one place, choice.h; the kernels only say whether this processor has what
// they need.

// What the route weighs (series/route.h) comes with each set: the benchmark's
// BM_blocks_term and BM_plateaus_level on a 2-core x86-64 machine with
// AVX-512 whose x87 unit takes 6.3 ns a plain step (6.0 ns a term of the
// plain loop, without its sum's rounding), on 2026-12-16, all cores
// each. With the cheaper levels and pieces of 2026-12-19, AVX2's weight was
// tried at 15 and at 10 in place of 25: neither was faster at any count on an
// AVX2 machine, so the weights stand. Time only: a wrong weight costs time,
// never a bit.
struct Kernels {
    const char* name;
    // Terms of the blocks in the time the plateaus take for one level of the
    // sum's binades: both are integer work, so this holds across machines
    // far better than a comparison with the x87 unit would. Where the
    // plateaus start to pay, and what a level and a plain step weigh in the
    // progress reports (series/route.h).
    double terms_per_level;
    // Whether this processor has the instructions.
    bool (*available)();
    // The kernels themselves, for runs and buffers within the kernels'
    // contract (run.h): called through map_with below, which checks it.
    // Adds the steps of the run to the map.
    void (*map_run)(Map& map, const Run& run);
    // Adds the steps of the n terms given by v (the form extended).
    void (*map_buffer)(Map& map, const u64* v, u64 n, const StepConstants& c);
};

// The one way into the kernels: adds the steps of the run, or of the n terms
// v at the constants c, to the map with the kernels kernels, once the run is
// checked against the kernels' contract (run.h). One that breaks it leaves
// the map not ready, and the caller takes the plain steps: a gain that
// reaches 2^53 is how a run that leaves its binade shows, but a run with no
// terms or a shift out of range is its maker's fault, on which every build
// stops (SUMA_REQUIRE, ground/platform.h).
void map_with(const Kernels& kernels, Map& map, const Run& run);
void map_with(const Kernels& kernels, Map& map, const u64* v, u64 n, const StepConstants& c);

// For the benchmark's share of such terms: the terms the vector kernels take
// one by one in the groups of the pieces they cannot settle
// (vector_kernel.inc's settle_piece; not a run's tail short of a piece),
// counted from count_stepped_terms(true) on, up to count_stepped_terms(false),
// which returns them. Off, as it is unless the benchmark asks, the kernels
// only test the flag: a count that all cores add to costs them time.
u64 count_stepped_terms(bool on);
// The count, where counting is on.
void stepped_one_by_one(u64 n);
extern std::atomic<bool> counting_stepped_terms;

// Every step on its own, in plain 64-bit integers: every processor.
extern const Kernels scalar_kernels;

#if defined(SUMA_X86)
// Two lanes of 64 bits: every x86-64 processor and every one that runs a
// current 32-bit Windows.
extern const Kernels sse2_kernels;
// Four lanes.
extern const Kernels avx2_kernels;
// Eight lanes.
extern const Kernels avx512_kernels;
#endif

#if defined(SUMA_ARM64)
// Two lanes of Advanced SIMD: every 64-bit Arm processor.
extern const Kernels neon_kernels;
#endif
