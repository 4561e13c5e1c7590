#include "blocks/plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "step_model/binade.h"
#include "step_model/estimates.h"
#include "step_model/polynomial.h"

namespace {

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it (the drift before a0 is in s already). The margin is 32
// times that (2^-48 a term), and at least 2^-16, far above the estimate's
// own error, the doubles' roundings of approx_sum (some 2^-50 of it). Time
// only: the blocks check where the sum really is, and a plan that is wrong
// about a binade costs a block mapped anew.
std::atomic<double> forced_margin{0};  // by force_plan_margin

double margin(u64 n) {
    if (const double share = forced_margin.load(std::memory_order_relaxed); share != 0) {
        return share;
    }
    return std::max(0x1p-16, std::ldexp(static_cast<double>(n), -48));
}

}  // namespace

std::vector<Interval> plan_intervals(double s, u64 a0, u64 n, const Fraction& u) {
    const double x0 = Polynomial(u).x(a0);
    // First the binades alone.
    std::vector<Interval> binades;
    auto add = [&](u64 from, u64 to, std::optional<int> k) {
        if (from < to) {
            binades.push_back({from, to - from, k, Form{}});
        }
    };
    // In terms from a0: the sum before the term a0 + d is s plus d terms.
    for_each_binade(s, x0, 0, n, split_sum(s, u).k, margin(n), [&](u64 first, u64 sure_end, u64 to, int k) {
        add(a0 + first, a0 + sure_end, k);
        add(a0 + sure_end, a0 + to, std::nullopt);  // where the sum may cross the edge
        return true;
    });
    // Then each cut where the form of the terms changes.
    std::vector<Interval> plan;
    for (const Interval& stretch : binades) {
        for (u64 at = stretch.a; at < stretch.a + stretch.n;) {
            const u64 next_change = next_form(at, u);
            const u64 to = next_change == 0 ? stretch.a + stretch.n : std::min(next_change, stretch.a + stretch.n);
            plan.push_back({at, to - at, stretch.k, form_at(at, u)});
            at = to;
        }
    }
    // The stretches tile a0 .. a0 + n - 1: each begins where the last ended.
    // The blocks add the terms of the stretches, so a gap or an overlap would
    // be a wrong sum: checked in every build, once a plan.
    SUMA_REQUIRE(plan.empty() ? n == 0 : plan.front().a == a0 && plan.back().a + plan.back().n == a0 + n);
    SUMA_REQUIRE(std::adjacent_find(plan.begin(), plan.end(), [](const Interval& x, const Interval& y) {
                     return x.a + x.n != y.a;
                 }) == plan.end());
    return plan;
}

double force_plan_margin(double share) {
    return forced_margin.exchange(share, std::memory_order_relaxed);
}
