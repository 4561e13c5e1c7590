// The estimates in doubles against the tests' own exact integers
// (big_integers.h): the sum of a stretch of terms, from small to far, and
// the growth they invert. They decide no bit, but the route, the plan and
// the walk's guesses lean on them being close.

#include "step_model/estimates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/big_integers.h"

namespace {

// The estimates: close to the exact sums, from small to far, and the growth
// they invert.
TEST(Estimates, NearTheExactSums) {
    // n(n + 1)(2n - 1)/2, the sum of the terms from 1 to n, in the tests' own integers.
    auto from_one = [](u64 n) {
        return n == 0 ? Big{} : (Big::z(n) * Big::z(n + 1) * (Big::z(2 * n) - Big::z(1))).shifted_right(1);
    };
    for (u64 a : {u64{1}, u64{1000}, u64{3'000'000'000}, u64{1} << 50}) {
        for (u64 count : {u64{1}, u64{2}, u64{1000}, u64{1} << 20}) {
            const double expected = approximate(from_one(a + count - 1) - from_one(a - 1));
            const double estimate = approx_sum(static_cast<double>(a), static_cast<double>(count));
            EXPECT_NEAR(estimate / expected, 1, 1e-12) << a << ", " << count;
        }
        const double x = static_cast<double>(a);
        // Within a 32nd of a term of the root, or 1e-9 of it: the quadratic
        // there is off by at most its slope, 6d + b, times that.
        for (double W : {1.0, 1e6, 1e30, 1e45}) {
            const double b = 6 * x - 2, d = inverse_growth(x, W);
            const double residual = std::fabs(3 * d * d + b * d - W);
            EXPECT_LE(residual, 1.01 * (6 * d + b) * std::max(1.0 / 32, 1e-9 * d) + 1e-15 * W) << a << ", " << W;
        }
    }
}

}  // namespace
