#pragma once

#include <cstdint>
#include <functional>

// Told now and then how far a long evaluation has got: the work done so far
// and the work in all, in units that grow about evenly with the time taken
// (terms of the blocks; see series/route.h). Every way of evaluating the series
// reports through it, always from the thread that asked for the evaluation.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
