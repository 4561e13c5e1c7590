// Compiled, never run: extended arithmetic outside the door does not compile.
// With SUMA_ARITHMETIC_OUTSIDE 0 this file holds only what every unit may do
// with extended values (make them, compare them, take them apart), and
// compiles; with 1 it adds up two of them as an ordinary file would, which
// must fail, since the model's operators are out of reach (extended/extended.h).

#include "extended/extended.h"

bool exact_uses(Extended a) {
    const Extended one(1);
    return a >= one && scale(a) < 64 && to_double(-a) < 0;
}

#if SUMA_ARITHMETIC_OUTSIDE
Extended rounded_sum(Extended a) {
    return a + a;
}
#endif
