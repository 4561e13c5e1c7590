/*
 * Searches on the closed-form sum, which must not fall back below bound as d grows.
 */
#include "step_model/estimates.h"

#include "ground/search.h"

u64 reaches(double s, double x, u64 from, u64 to, double bound, double per_term) {
    return first_true(from, to, [&](u64 d) {
        const auto count = static_cast<double>(d);
        return s + approx_sum(x, count) + count * per_term >= bound;
    });
}
