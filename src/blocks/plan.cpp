#include "blocks/plan.h"

#include <algorithm>
#include <cmath>

#include "step_model/binade.h"
#include "step_model/polynomial.h"

namespace {

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it (the drift before a0 is in s already). The margin is 32
// times that (2^-48 a term), and at least 2^-16, far above the estimate's
// own error, the doubles' roundings of approx_sum (some 2^-50 of it). Time
// only: the blocks check where the sum really is, and a plan that is wrong
// about a binade costs a block mapped anew.
double margin(u64 n) {
    return std::max(0x1p-16, std::ldexp(static_cast<double>(n), -48));
}

}  // namespace

std::vector<Interval> plan_intervals(double s, u64 a0, u64 n, const Fraction& u) {
    const double x0 = Polynomial(u).x(a0);
    const u64 end = a0 + n;
    // First the binades alone.
    std::vector<Interval> binades;
    auto add = [&](u64 from, u64 to, std::optional<int> k) {
        if (from < to) {
            binades.push_back({from, to - from, k, Form{}});
        }
    };
    const double share = margin(n);
    u64 a = a0;
    for (int k = split_sum(s, u).k; a < end; ++k) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const double edge = std::ldexp(1.0, 53 + k);
        // The first term c from which the sum before it, s plus the terms from
        // a0 to c - 1, reaches bound.
        auto first_reaching = [&](u64 from, double bound) { return a0 + reaches(s, x0, from - a0, n, bound); };
        const u64 before = first_reaching(a, edge * (1 - share));
        const u64 after = first_reaching(before, edge * (1 + share));
        // The terms up to before - 2 leave the sum below the margin; from term
        // before - 1 on it may cross, and from term after on it has crossed.
        const u64 boundary = std::max(a, before == end ? end : before - 1);
        add(a, boundary, k);
        add(boundary, after, std::nullopt);
        a = after;
    }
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
    return plan;
}
