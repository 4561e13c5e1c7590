#pragma once

#include <cstdint>
#include <functional>

// Told now and then how far a long evaluation has got: the work done so far
// and the work in all, in units that grow about evenly with the time taken
// (terms of the blocks; see trasa.h). Every way of evaluating the series
// reports through it, always from the thread that asked for the evaluation.
using Postep = std::function<void(std::uint64_t zrobione, std::uint64_t wszystkie)>;
