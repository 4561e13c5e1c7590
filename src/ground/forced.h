#pragma once

// A test's forcing of one of the program's choices (ground/parallel.h's
// force_cores, blocks/kernels/choice.h's force_kernels, series/route.h's
// force_blocks), each a function that sets the choice and returns what was
// set before: force(value) while the object lives, and what was there
// before again after it, however its scope ends (a failed test's early
// return included).
template <class T, T (*force)(T)>
class Forced {
public:
    explicit Forced(T value) : before_(force(value)) {}
    ~Forced() { force(before_); }
    Forced(const Forced&) = delete;
    Forced& operator=(const Forced&) = delete;

private:
    T before_;
};
