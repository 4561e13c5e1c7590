#include "blocks/plan.h"

#include <algorithm>
#include <cmath>

#include "step_model/binade.h"
#include "step_model/polynomial.h"

namespace {

// The rounded partial sums drift from the exact ones: each step by at most
// half a unit of the double, 2^-53 of the sum, so after n steps by less than
// n * 2^-53 of it (the drift before a0 is in s already). The margin is 32
// times that, and at least 2^-16, far above the estimate's own error.
double margin(u64 n) {
    return std::max(0x1p-16, std::ldexp(static_cast<double>(n), -48));
}

}  // namespace

std::vector<Interval> plan_intervals(double s, u64 a0, u64 n, const Fraction& u) {
    const double x0 = Polynomial(u).x(a0);
    const u64 end = a0 + n;
    // First the binades alone.
    std::vector<Interval> binades;
    auto add = [&](u64 a, u64 b, std::optional<int> k) {
        if (a < b) {
            binades.push_back({a, b - a, k, Form{}});
        }
    };
    const double m = margin(n);
    u64 a = a0;
    for (int k = split_sum(s, u.F == 0).k; a < end; ++k) {
        // The binade k ends where the sum reaches 2^(53 + k).
        const double edge = std::ldexp(1.0, 53 + k);
        // The first term c from which the sum before it, s plus the terms from
        // a0 to c - 1, reaches g.
        auto first_reaching = [&](u64 from, double g) { return a0 + reaches(s, x0, from - a0, n, g); };
        const u64 before = first_reaching(a, edge * (1 - m));
        const u64 after = first_reaching(before, edge * (1 + m));
        // The terms up to before - 2 leave the sum below the margin; from term
        // before - 1 on it may cross, and from term after on it has crossed.
        const u64 boundary = std::max(a, before == end ? end : before - 1);
        add(a, boundary, k);
        add(boundary, after, std::nullopt);
        a = after;
    }
    // Then each cut where the form of the terms changes.
    std::vector<Interval> plan;
    for (const Interval& p : binades) {
        for (u64 b = p.a; b < p.a + p.n;) {
            const u64 next_change = next_form(b, u);
            const u64 to = next_change == 0 ? p.a + p.n : std::min(next_change, p.a + p.n);
            plan.push_back({b, to - b, p.k, form_at(b, u)});
            b = to;
        }
    }
    return plan;
}
