#pragma once

#include <cstddef>

// How much stack the calling thread has left: the bytes between the caller's
// frame and the lowest address its stack may grow to (the stack grows down on
// every platform built here). Where the system does not say, 0: a caller
// then takes the way that needs no deep stack. An estimate for deciding how
// deep to nest, within a page or two.
std::size_t stack_left();
