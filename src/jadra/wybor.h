#pragma once

#include <vector>

#include "jadra.h"

// The one place that chooses the instruction set: the fastest kernels this
// processor has, and none where no kernel beats the plain extended steps
// (then the series takes them).

// The kernels to use, or nullptr.
const Jadra* jadra();

// Every set of kernels this processor has, fastest first (for tests, which
// call each one, also those that jadra() passes over).
std::vector<const Jadra*> jadra_procesora();

// Makes jadra() give this set (for the benchmark); nullptr returns to the
// processor's own choice. Not to be called while a series is being summed.
void wymus_jadra(const Jadra* j);
