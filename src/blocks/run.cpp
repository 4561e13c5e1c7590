#include "blocks/run.h"

#include <algorithm>

ExactRun::ExactRun(u64 a, u64 n_, const StepConstants& c) : a_(a), c_(c) {
    SUMA_REQUIRE(a >= 1 && n_ >= 1 && a + n_ - 1 <= last_whole_argument);
    n = n_;
    j = c.j;
    base_gain = c.base_gain;
    bounds_exact = true;
}

Lane ExactRun::lane(u64 i, u64 S) const {
    const u64 a = a_ + i;
    const u64 v = exact_term(a);
    Lane lane;
    lane.upper = v + c_.round_up;
    lane.lower = v + c_.round_down;
    lane.difference = 6 * S * a + 3 * S * S - 2 * S;  // the growth of 3a^2 - 2a from a to a + S
    return lane;
}

u64 ExactRun::largest_upper() const {
    return lane(n - 1, 2).upper;  // the bounds are exact: no lane's error
}

u64 ExactRun::second_difference(u64 S) const {
    return 6 * S * S;
}

void ExactRun::step_by_step(Map& map, u64 from, u64 count) const {
    exact_scalar(map, a_ + from, count, c_);
}

namespace {

// Points 1 and 2 of the contract: n terms, the shift j, and the largest upper
// value before the shift, whose gain with base_gain stays below 2^53.
bool within_contract(u64 n, int j, u64 largest_upper, u64 base_gain) {
    if (n == 0 || j < 0 || j > 63) {
        return false;
    }
    const u64 gain = largest_upper >> j;
    return gain < two_to_53 && base_gain < two_to_53 - gain;
}

}  // namespace

bool within_contract(const Run& run) {
    return within_contract(run.n, run.j, run.n == 0 ? 0 : run.largest_upper(), run.base_gain);
}

bool within_contract(const u64* v, u64 n, const StepConstants& c) {
    // v < 2^63 and round_up < 2^j, so their sum stays below 2^64.
    return within_contract(n, c.j, n == 0 ? 0 : *std::max_element(v, v + n) + c.round_up, c.base_gain);
}

void exact_scalar(Map& map, u64 a, u64 n, const StepConstants& c) {
    steps_one_by_one(map, n, c, [a](u64 i) { return exact_term(a + i); });
}

void buffer_scalar(Map& map, const u64* v, u64 n, const StepConstants& c) {
    steps_one_by_one(map, n, c, [v](u64 i) { return v[i]; });
}
