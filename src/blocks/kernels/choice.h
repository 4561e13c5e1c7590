#pragma once

#include <vector>

#include "blocks/kernels/kernels.h"
#include "ground/forced.h"

// The one place that chooses the instruction set: the fastest kernels this
// processor has, and none where no kernel beats the plain extended steps
// (then the series takes them).

// The kernels to use, or nullptr.
const Kernels* chosen_kernels();

// Every set of kernels this processor has, fastest first (for tests, which
// call each one, also those that chosen_kernels() passes over).
std::vector<const Kernels*> processor_kernels();

// Makes chosen_kernels() give this set (for the benchmark and the tests);
// nullptr returns to the processor's own choice. Returns the set forced
// before (nullptr: none). Not to be called while a series is being summed.
const Kernels* force_kernels(const Kernels* kernels);

// force_kernels(set) while it lives.
using ForcedKernels = Forced<const Kernels*, force_kernels>;
