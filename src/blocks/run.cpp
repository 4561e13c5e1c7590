#include "blocks/run.h"

#include <algorithm>

FormRun::FormRun(u64 a, u64 n_, const Form& form, const StepConstants& c) : a_(a), form_(form), c_(c) {
    n = n_;
    j = c.j;
    base_gain = c.base_gain;
}

Lane FormRun::lane(u64 i, u64 S) const {
    return ::lane(a_ + i, S, form_, c_);
}

u64 FormRun::largest_upper() const {
    return lane(n - 1, 2).upper;  // the bounds are exact: no lane's error
}

u64 FormRun::second_difference(u64 S) const {
    return ::second_difference(S, form_);
}

void FormRun::step_by_step(Map& w, u64 from, u64 count) const {
    run_scalar(w, a_ + from, count, form_, c_);
}

bool within_contract(const Run& z) {
    if (z.n == 0 || z.j < 0 || z.j > 63) {
        return false;
    }
    const u64 gain = z.largest_upper() >> z.j;
    return gain < two_to_53 && z.base_gain < two_to_53 - gain;
}

bool within_contract(const u64* v, u64 n, const StepConstants& c) {
    if (n == 0 || c.j < 0 || c.j > 63) {
        return false;
    }
    const u64 largest = *std::max_element(v, v + n);
    // v < 2^63 and round_up < 2^j, so their sum stays below 2^64.
    const u64 gain = (largest + c.round_up) >> c.j;
    return gain < two_to_53 && c.base_gain < two_to_53 - gain;
}

void run_scalar(Map& w, u64 a, u64 n, const Form& form, const StepConstants& c) {
    while (n > 0 && w.ready) {
        const u64 count = std::min(n, piece);
        for (u64 i = 0; i < count; ++i) {
            const TermValue x = term_value(a + i, form);
            add_term(w, x.v, x.tail, c);
        }
        check_range(w);
        a += count;
        n -= count;
    }
}

void buffer_scalar(Map& w, const u64* v, u64 n, const StepConstants& c) {
    while (n > 0 && w.ready) {
        const u64 count = std::min(n, piece);
        for (u64 i = 0; i < count; ++i) {
            add_term(w, v[i], false, c);
        }
        check_range(w);
        v += count;
        n -= count;
    }
}
