#pragma once

#include <cstdint>
#include <functional>

// Told now and then how far a long evaluation has got: the work done so far
// and the work in all, in units that grow about evenly with the time taken.
// Each way counts its own work (terms, plain steps, levels of the plateaus),
// and the route (series/route.h) weighs them into one unit for the whole
// series. Every way reports through it, always from the thread that asked
// for the evaluation.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
