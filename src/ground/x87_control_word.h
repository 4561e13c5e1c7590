#pragma once

#include "ground/platform.h"

// The x87 unit's control word. The series' steps on the unit round as the
// extended format with a 64-bit significand, to nearest, and they alone are
// the result's bits; the fast ways assume the same. A caller may have left
// the unit otherwise (a host process on Windows often runs it with a 53-bit
// significand), and a new thread may start otherwise: so the series holds the
// word below for its whole run, on every thread that steps.

// 64-bit significand, rounding to nearest, every exception masked: the word
// the program starts with on Linux and on Windows.
inline constexpr unsigned full_control_word = 0x037f;

// The calling thread's control word; 0 where there is no x87 unit.
inline unsigned x87_control_word() {
#if defined(SUMA_X86)
    unsigned short word = 0;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
#else
    return 0;
#endif
}

// Sets the calling thread's control word (nothing where there is no unit).
// Both are barriers to the compiler ("memory"): no load or store, and so no
// step on values from memory, moves across them, also where a step is
// inlined next to them (link-time optimisation).
inline void set_x87_control_word([[maybe_unused]] unsigned word) {
#if defined(SUMA_X86)
    const auto word16 = static_cast<unsigned short>(word);
    asm volatile("fldcw %0" : : "m"(word16) : "memory");
#endif
}

// Holds full_control_word in the calling thread while it lives, and gives the word
// it found back when it goes, however the scope ends (an exception included).
class FullX87ControlWord {
public:
    FullX87ControlWord() : found_(x87_control_word()) {
        if (found_ != full_control_word) {
            set_x87_control_word(full_control_word);
        }
    }
    ~FullX87ControlWord() {
        if (found_ != full_control_word) {
            set_x87_control_word(found_);
        }
    }
    FullX87ControlWord(const FullX87ControlWord&) = delete;
    FullX87ControlWord& operator=(const FullX87ControlWord&) = delete;

private:
    unsigned found_;
};
