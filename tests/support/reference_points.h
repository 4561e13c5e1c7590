#pragma once

// The counts at which the tests of long whole series need the partial sum of
// the plain steps from 1, which one reference pass records (reference_pass.cpp) and
// all test builds of a run share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "ground/search.h"
#include "ground/wide_integers.h"
#include "step_model/terms.h"
#include "support/reference_loop.h"

namespace reference_points {

// The reference pass goes this far.
inline constexpr u64 edge = 5'000'000'000;
// Counts on each side of a place where something changes.
inline constexpr u64 window = 24;
// Terms summed up to the window: several blocks, threads.
inline constexpr u64 run_up = (u64{1} << 20) + 12345;

// The first count whose sum (the closed form, in extended) reaches 2^j.
inline u64 crossing(int j) {
    return first_true(1, edge,
                      [j](u64 n) { return reference_closed_form(static_cast<long double>(n)) >= std::ldexp(1.0L, j); });
}

// The first whole argument from which the x87 unit rounds the terms of odd
// arguments to an even number of quarters: where the term 3a^2 - 2a of the
// odd one of a and a + 1 reaches 2^65 + 1, and the subtraction's last place
// becomes 4.
inline u64 first_odd_to_even_quarters() {
    return first_true(last_exact_argument + 1, u64{1} << 32, [](u64 a) {
        const u64 odd = a | 1;
        return 3 * multiply(odd, odd) - multiply(odd, 2) >= (U128(1) << 65) + U128(1);
    });
}

// A place to look at closely, and where the sums for its window start.
struct Place {
    u64 middle;
    const char* what;
    u64 start() const { return middle > window + run_up ? middle - window - run_up : 0; }
};

// Every count at which the sum passes a power of two from 2^40 on, and every
// count at which the form of the terms changes.
inline std::vector<Place> places() {
    std::vector<Place> m;
    for (int j = 40; crossing(j) + window <= edge; ++j) {
        m.push_back({crossing(j), "the sum passes a power of two"});
    }
    m.push_back({last_whole_argument + 1, "the blocks hold the extended terms from here"});
    m.push_back({last_exact_argument + 1, "3a^2 rounds from here"});
    m.push_back({first_odd_to_even_quarters(), "odd terms round to an even number of quarters from here"});
    m.push_back({two_to_32, "a * a rounds from here"});
    m.push_back({next_form(two_to_32, Fraction{}), "the x87 unit's terms change scale here"});
    return m;
}

// Random whole counts: from 1e8 to 2e9, and past that to the pass's end.
inline std::vector<u64> random_counts() {
    std::vector<u64> w;
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 6; ++i) {
        w.push_back(100'000'000 + rng() % 1'900'000'001);
    }
    for (int i = 0; i < 6; ++i) {
        w.push_back(2'400'000'000 + rng() % (edge - 2'400'000'000));
    }
    return w;
}

// All counts the pass records, in order.
inline std::vector<u64> total() {
    std::set<u64> p;
    for (const Place& m : places()) {
        p.insert(m.start());
        for (u64 d = m.middle - window; d <= m.middle + window; ++d) {
            p.insert(d);
        }
    }
    for (u64 n : random_counts()) {
        p.insert(n);
    }
    return {p.begin(), p.end()};
}

}  // namespace reference_points
