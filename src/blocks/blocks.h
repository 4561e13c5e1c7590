#pragma once

#include <cstdint>

#include "blocks/kernels/kernels.h"
#include "ground/fraction.h"
#include "ground/progress.h"
#include "step_model/polynomial.h"
#include "step_model/widths.h"

// The blocks: the terms cut into blocks of 2^16, each block's steps turned
// by the kernels (kernels.h) into a map of the partial sum's last bits
// (step_model/binade.h), made on all cores a window of blocks at a time, and the maps
// applied to the sum in order. The plan (blocks/plan.h) says in which binade each
// block is expected; a block that the sum does not meet there is mapped
// anew, and one in which the sum passes a binade's edge goes piece by piece,
// a piece the maps cannot carry by the plain steps.

// The partial sum after the terms at a .. a + n - 1 (each plus the fraction
// u) have been added one by one to s, bit for bit as plain_loop gives it, by the
// kernels kernels. Where the arguments pass last_block_argument(u), and from a sum
// that the integer steps cannot take apart, it takes the plain steps.
// Reports (terms done, n) now and then.
double sum_by_blocks(double s, u64 a, u64 n, const Fraction& u, const Kernels& kernels, const Progress& progress);

// The last argument the blocks take: a * 2^F + ph below 2^62, where the
// exact terms that the polynomial runs follow (blocks/polynomial_run.h) fit 128 bits,
// and every end a + n of a block stays far from wrapping.
inline u64 last_block_argument(const Fraction& u) {
    return last_argument_in_128(u);
}
