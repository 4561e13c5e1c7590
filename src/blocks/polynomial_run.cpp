#include "blocks/polynomial_run.h"

#include <algorithm>

#include "extended/steps.h"

namespace {

// The lanes' values stay below 2^61 before the upper lane's E: their sums
// and E together stay below 2^63.
constexpr int lane_bits = 61;
// E at most this share of 2^j: then it flags hardly any piece beyond those
// with the ties themselves (2^-11 of the terms).
constexpr int error_share_bits = 16;
// The longest run at once: a block.
constexpr u64 longest_run = block_terms;
// The values the lanes are made from, in units 2^-2F, lie below
// 2^(K+1) + 4 * 2^124: a term's part below 2^K with the thresholds' window
// (less than 2^K more), and T's growth over the run, below T itself, under
// 3 * 2^124 where B < 2^62, plus a lane's stride. So 128 bits hold
// them up to 2^K = 2^126. (Where the extended terms have constants at all,
// K is at most 125 anyway.)
constexpr int K_largest = 126;
static_assert((u64{1} << (K_largest + 1 - 124)) + 4 < (u64{1} << (128 - 124)));
// The window q + eps must lie below 2^(K - 8): wider, it would flag most
// pieces (and from K = 8 on the check itself has a whole 2^(K - 8)).
constexpr int window_bits = 8;

// The bound E after i steps of a lane (docs/design.md, section 5).
u64 lane_error(u64 i) {
    return 1 + i + i * (i - 1) / 2;
}

// The steps a lane with stride S takes over n terms from term i.
u64 lane_steps(u64 n, u64 i, u64 S) {
    return i >= n ? 0 : (n - i + S - 1) / S;
}

// The largest E of the lanes over n terms with sh low bits dropped: that of
// the lane from term 0 at the least stride a vector kernel takes, 2, which
// takes the most steps; none where nothing is dropped.
u64 widest_lane_error(u64 n, int sh) {
    return sh == 0 ? 0 : lane_error(lane_steps(n, 0, 2));
}

}  // namespace

PolynomialRun::PolynomialRun(u64 a, u64 count, int k, const Form& form)
    : a_(a), form_(form), constants_(form_constants(k, form)), K_(K_of_binade(k, form.u.F)) {
    if (!possible(a, count)) {
        return;
    }
    // One form for every term of the run: the blocks cut where the scale
    // changes (step_model/terms.h's next_form, which rests on the scale never
    // falling), and eps, the constants and the redo of a piece take that
    // scale. A wrong scale would give wrong bits without a word: checked in
    // every build, one extended term a run.
    SUMA_REQUIRE(form_at(a + std::min(count, longest_run) - 1, form.u).f == form.f);
    B0_ = Polynomial(form.u).B(a);
    if (!set_thresholds()) {
        return;
    }
    for (u64 length = std::min(count, longest_run); length >= shortest_run; length /= 2) {
        if (prepare(length)) {
            return;
        }
    }
}

bool PolynomialRun::possible(u64 a, u64 count) const {
    const int F = form_.u.F;
    // The extended terms must be able to redo any piece (constants for
    // them); a0 >= 2 for the bound on |t - T|; T below 2^128 (B below 2^62 for
    // every argument of the run); the lanes' values in 128 bits; and runs
    // worth starting.
    return form_.shape == Shape::extended && constants_.has_value() && a >= 2 && F <= B_bits_128 &&
           count >= shortest_run && a + std::min(count, longest_run) < (u64{1} << (B_bits_128 - F)) &&
           K_ >= window_bits && K_ <= K_largest;
}

bool PolynomialRun::set_thresholds() {
    // The extended terms' last place 2^f, in units 2^-2F: it must be fine
    // against the thresholds; eps from it.
    const int place = form_.f + 2 * form_.u.F;
    if (place > K_ - window_bits) {
        return false;
    }
    const Thresholds<U128> thresholds(K_);
    const U128 e = eps<U128>(place);
    if (!(thresholds.q + e < pow2<U128>(K_ - window_bits))) {
        return false;  // a window this wide would flag most pieces
    }
    const U128 lower_sum = Polynomial(form_.u).T<U128>(a_) + thresholds.round_down(e);
    // The gains stay below 2^53: the extended terms' constants need
    // k - f >= 12, and every term of the form lies below 2^(64 + f). The
    // kernels' contract (run.h) checks it again.
    const U128 Q = lower_sum >> K_;
    if (Q.high() != 0 || Q.low() >= two_to_53) {
        return false;
    }
    base_gain = Q.low();
    rho_lower_ = low_bits(lower_sum, K_);
    rho_upper_ = rho_lower_ + (thresholds.round_up(e) - thresholds.round_down(e));
    return true;
}

bool PolynomialRun::prepare(u64 count) {
    // The widest lane value, at the last term.
    const U128 largest = rho_upper_ + growth(count - 1);
    // A shift is at most 63: where the values stay far below 2^K (the gain
    // barely grows), more low bits go than their width needs.
    const int sh = std::max({0, significant_bits(largest) - lane_bits, K_ - 63});
    const int j = K_ - sh;
    const u64 E = widest_lane_error(count, sh);
    if (sh > 0 && (j < error_share_bits + 1 || (E >> (j - error_share_bits)) != 0)) {
        return false;
    }
    n = count;
    sh_ = sh;
    this->j = j;
    return true;
}

Lane PolynomialRun::lane(u64 i, u64 S) const {
    const U128 grown = growth(i);
    const u64 E = sh_ == 0 ? 0 : lane_error(lane_steps(n, i, S));
    Lane lane;
    lane.lower = ((rho_lower_ + grown) >> sh_).low();
    lane.upper = ((rho_upper_ + grown) >> sh_).low() + E;
    lane.difference = ((growth(i + S) - grown) >> sh_).low();
    return lane;
}

u64 PolynomialRun::largest_upper() const {
    // The last term's upper value, with the widest lane's E.
    return ((rho_upper_ + growth(n - 1)) >> sh_).low() + widest_lane_error(n, sh_);
}

u64 PolynomialRun::second_difference(u64 S) const {
    // 6S^2 is below 2^15 for the strides the kernels take (at most 64), and a
    // run exists only where a + shortest_run < 2^(62 - F) (possible), so F is
    // at most 53: the product stays below 2^121.
    SUMA_CHECK(S <= 64 && form_.u.F <= 53);
    return ((U128(6 * S * S) << (2 * form_.u.F)) >> sh_).low();
}

void PolynomialRun::step_by_step(Map& map, u64 from, u64 count) const {
    u64 v[piece];
    while (count > 0 && map.ready) {
        const u64 length = std::min(count, piece);
        if (!fill_terms(v, a_ + from, length, form_.f, form_.u)) {
            map.ready = false;
            return;
        }
        buffer_scalar(map, v, length, *constants_);
        from += length;
        count -= length;
    }
}
