// The series by the plain extended loop alone, in place of the program's fast
// evaluation: linked with the program's own dialogue (main.cpp), it makes
// a program whose long series take minutes, as they would on a processor
// that the fast paths do not help, so that the tests of the progress line
// and of Ctrl+C have one to watch.

#include "extended/steps.h"
#include "series/suma.h"

double suma(long double x, const Progress& progress) {
    if (!(x >= 1.0L) || x - 1.0L == x) {
        return 0;  // the tests give only counts whose series ends
    }
    // The n = floor(x) arguments 1 + u, ..., n + u, from the smallest up.
    const CountParts parts = split_count(Extended(x));
    return plain_loop(0, argument(1, parts.u), parts.n, progress);
}

double suma(long double x) {
    return suma(x, Progress{});
}
