/*
 * Reports a broken assumption on stderr, then aborts, so no destructors run.
 */
#include "ground/platform.h"

#include <cstdio>
#include <cstdlib>

void suma_check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken assumption: %s\n", file, line, condition);
    std::abort();
}
