/*
 * Reports a broken assumption on stderr and ends the program, in checking builds only.
 */
#include "platforma.h"

#include <cstdio>
#include <cstdlib>

#if defined(SUMA_SANITIZE) || defined(SUMA_ZALOZENIA) || !defined(NDEBUG)
void suma_zalozenie_zlamane(const char* warunek, const char* plik, int linia) {
    std::fprintf(stderr, "%s:%d: broken assumption: %s\n", plik, linia, warunek);
    // abort runs no destructors or atexit handlers.
    std::abort();
}
#endif
