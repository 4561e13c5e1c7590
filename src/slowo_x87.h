#pragma once

#include "platforma.h"

// The x87 unit's control word. The series' steps on the unit round as the
// extended format with a 64-bit significand, to nearest, and they alone are
// the result's bits; the fast ways assume the same. A caller may have left
// the unit otherwise (a host process on Windows often runs it with a 53-bit
// significand), and a new thread may start otherwise: so the series holds the
// word below for its whole run, on every thread that steps.

// 64-bit significand, rounding to nearest, every exception masked: the word
// the program starts with on Linux and on Windows.
inline constexpr unsigned slowo_pelne = 0x037f;

// The calling thread's control word; 0 where there is no x87 unit.
inline unsigned slowo_x87() {
#if defined(SUMA_X86)
    unsigned short slowo = 0;
    asm volatile("fnstcw %0" : "=m"(slowo));
    return slowo;
#else
    return 0;
#endif
}

// Sets the calling thread's control word (nothing where there is no unit).
inline void ustaw_slowo_x87([[maybe_unused]] unsigned slowo) {
#if defined(SUMA_X86)
    const auto s = static_cast<unsigned short>(slowo);
    asm volatile("fldcw %0" : : "m"(s));
#endif
}

// Holds slowo_pelne in the calling thread while it lives, and gives the word
// it found back when it goes, however the scope ends (an exception included).
class PelneSlowoX87 {
public:
    PelneSlowoX87() : zastane_(slowo_x87()) {
        if (zastane_ != slowo_pelne) {
            ustaw_slowo_x87(slowo_pelne);
        }
    }
    ~PelneSlowoX87() {
        if (zastane_ != slowo_pelne) {
            ustaw_slowo_x87(zastane_);
        }
    }
    PelneSlowoX87(const PelneSlowoX87&) = delete;
    PelneSlowoX87& operator=(const PelneSlowoX87&) = delete;

private:
    unsigned zastane_;
};
