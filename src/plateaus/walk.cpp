#include "plateaus/walk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "ground/search.h"
#include "step_model/terms.h"

namespace {

// How many of w steps that each add g keep m (below 2^53) below 2^53. A
// product, not a quotient, on the way that every plateau takes.
u64 steps_that_fit(u64 m, u64 g, u64 w) {
    const u64 remaining = two_to_53 - 1 - m;
    if (multiply(w, g) <= U128(remaining)) {
        return w;
    }
    return remaining / g;  // g > 0 here: the sum leaves its binade
}

// Where a term x (in units 2^-2F) stands against the thresholds P: its gain
// rounded up, floor((x + h + q) / 2^K), and L = (x + h + q) mod 2^K. False
// where the gain reaches 2^53: that term alone takes the sum out of its
// binade.
template <class N>
bool locate(N x, const Thresholds<N>& P, u64& gain, N& L) {
    const N g = P.gain(x);
    if (!(g < N(two_to_53))) {
        return false;
    }
    gain = low_word(g);
    L = P.above_level(x);
    return true;
}

// T's growth over d terms, W(d) = growth_over(dT, d, F) (step_model/polynomial.h), held two
// ways, with c = 6 * 2^2F, dT's own growth a term.
//
// In 64 bits (Growth64), where 2^K and every dT of the walk lie below 2^62:
// a level's values, and the growth over a plateau (at most Z < 2^62 plus a
// few dT), fit. There dT >= 2A with A = 3 * 2^2F (B >= 2^F), so 2F <= 59,
// and wherever d dT < 2^63, (d - 1) A is too: each part is one
// multiplication, and W(d) is checked to stay below 2^63.
struct Growth64 {
    using R = u64;
    u64 A;

    explicit Growth64(int F) : A(u64{3} << (2 * F)) { SUMA_CHECK(2 * F <= 59); }
    // W(d) into result; false where it reaches 2^63.
    bool growth(u64 d, u64 dT, u64& result) const {
        const U128 p = multiply(d, dT);
        if (p.high() != 0 || p.low() >> 63 != 0) {
            return false;
        }
        const U128 q = multiply(d, (d - 1) * A);
        result = p.low() + q.low();
        return q.high() == 0 && q.low() >> 63 == 0 && result >> 63 == 0;
    }
    // W(d) unchecked, for d within a few terms past the root of W(d) = Z
    // with Z < 2^62, as guess_end's guesses are (to a term, or 2^-40 of it):
    // there W grows by less than 2^62 a term, so W(d) stays below 2^63.
    [[gnu::always_inline]] u64 growth_near(u64 d, u64 dT) const { return d * dT + d * ((d - 1) * A); }
    u64 c() const { return 2 * A; }
    static double approximate(u64 x) { return static_cast<double>(static_cast<std::int64_t>(x)); }
};

// In N bits (U128, U192), which hold T itself, and so W, for every argument
// walked.
template <class N>
struct GrowthN {
    using R = N;
    int F;

    explicit GrowthN(int F_) : F(F_) {}
    bool growth(u64 d, const N& dT, N& result) const {
        result = growth_over(dT, d, F);
        return true;
    }
    N growth_near(u64 d, const N& dT) const { return growth_over(dT, d, F); }
    N c() const { return N(6) << (2 * F); }
    static double approximate(const N& x) { return ::approximate(x); }
};

// The walk in terms of where T stands, not of T: its gain rounded up g and
// L = (T + h + q) mod 2^K (step_model/binade.h), with T's growth to the next argument,
// dT = (6B + 2^F) 2^F. Moving on by d terms adds W(d) to L, carrying into g,
// and c d to dT. So a level's values are all the walk holds; T itself is
// taken apart once, at the start. Where L stands against the levels is
// step_model/binade.h's classifier, with the margin eps of the terms of the gain g.
template <class Gr>
class Walk {
public:
    using R = typename Gr::R;

    Walk(u64 a, const Thresholds<R>& P, u64 g, R L, R dT, const Fraction& u)
        : P_(P), growth_(u.F), scale_(std::ldexp(1.0, -2 * u.F)), a_(a), g_(g), L_(L), dT_(dT) {
        set_margin();
    }

    u64 a() const { return a_; }
    u64 g() const { return g_; }
    Standing standing() const { return regions_.standing(L_); }

    // The first term past a bound, from here: d, and W(d).
    struct RegionEnd {
        u64 d;
        R w;
    };

    // How many terms from here, at most count (>= 1), stay in the region p
    // (not uncertain): T grows by at most Z = room over them. The first d
    // with W(d) > Z, or count (then w is not set). The guess (guess_end), then W
    // exactly there and at its neighbour by one growth; or else a search out
    // from the guess.
    [[gnu::always_inline]] RegionEnd region_end(Standing p, u64 count) const {
        const R Z = regions_.room(L_, p);
        if (count == 1 || Z < dT_) {
            return {1, dT_};
        }
        const double b = Gr::approximate(dT_) * scale_ - 3;
        const u64 d0 = guess_end(Z, b, 1 / b, count);
        const R W0 = growth_.growth_near(d0, dT_);
        if (first_past(Z, d0, W0)) {
            return {d0, W0};
        }
        if (!(Z < W0)) {
            const R W1 = W0 + (dT_ + growth_.c() * d0);  // W(d0 + 1)
            if (d0 + 1 == count || first_past(Z, d0 + 1, W1)) {
                return {d0 + 1, W1};
            }
        }
        const u64 d = first_true_from(1, count, d0, [&](u64 i) {
            R Wi;
            return i >= count || !growth_.growth(i, dT_, Wi) || Z < Wi;
        });
        R Wd{};
        if (d < count) {
            growth_.growth(d, dT_, Wd);
        }
        return {d, Wd};
    }

    // On past the terms up to end: T grown by end.w, no further than
    // the end of the next level's region. False where the gain reaches 2^53.
    [[gnu::always_inline]] bool advance(const RegionEnd& end) { return move_by(end.d, 0, L_ + end.w); }

    // On by the one term here.
    bool advance_one() { return advance({1, dT_}); }

    // Level after level at once (the 64-bit walk only), from a region
    // without ties. Every region's end is g 2^K plus its bound, less h + q,
    // so, from here, the j-th level's regions end where T has grown by
    //   Z = j 2^K + no_tie_to - L0   (without ties, gain g0 + j)
    //   Z = j 2^K + tie_to - L0 (ties, gain g0 + j)
    // over the first d terms with W(d) > Z. Those ends do not depend on one
    // another: each is guessed from Z alone (from the growth here) and
    // checked exactly with its neighbour, and the next term after each is
    // checked to lie in a region that is not uncertain. The margin is that of
    // the gain here, which holds while the gain keeps its width in bits
    // (set_margin). Where a check fails, a term lies within the margin of a
    // level, or the gain's width would change, the walk stands at that term
    // and goes on plateau by plateau. Each region goes to target as a plateau.
    // Returns the terms taken; end where target took fewer than a region
    // (the sum leaves its binade there).
    template <class Target>
    requires std::is_same_v<R, u64> u64 level_batch(Target& target, u64 count, u64& plateau_count, bool& end) {
        const u64 unit = P_.unit, L0 = L_;
        const u64 wider_gain = gain_bits_ >= 63 ? ~u64{0} : u64{1} << gain_bits_;  // the first gain of more bits
        const double r = 1 / (Gr::approximate(dT_) * scale_ - 3), r_scale = r * scale_, three_r = 3 * r;
        const double series_limit = inverse_growth_series_limit(r);
        u64 before = 0;    // terms taken, from here
        u64 level = 0;     // levels passed
        bool tie = false;  // the region's kind
        u64 L = L0;        // where the term at before stands, from level g0 + level
        while (g_ + level < wider_gain) {
            const u64 Z = level * unit + (tie ? regions_.tie_to : regions_.no_tie_to) - L0;
            // The guess by the series (as guess_end's); far from here, where
            // the growth here gives it only through a root, the walk goes on
            // plateau by plateau, from a new start.
            const double w = Gr::approximate(Z) * r_scale;
            if (Z >> 62 != 0 || !(w <= series_limit)) {
                break;
            }
            const u64 d = static_cast<u64>(static_cast<std::int64_t>(inverse_growth_series(w, three_r))) + 1;
            if (d <= before || d + 1 >= count) {
                break;
            }
            const u64 Wd = growth_.growth_near(d, dT_);
            if (!first_past(Z, d, Wd)) {
                break;
            }
            ++plateau_count;
            const u64 taken = target.plateau(g_ + level, tie, d - before);
            if (taken < d - before) {
                end = true;
                return before + taken;
            }
            before = d;
            // The next term, from level g0 + level: past the region's end.
            L = L0 + Wd - level * unit;
            if (L >= unit) {
                L -= unit;
                ++level;
                if (L >= unit) {
                    break;  // past a whole level: not this way
                }
            }
            const Standing p = regions_.standing(L);
            if (p == Standing::uncertain) {
                break;  // within a margin: the extended term decides
            }
            tie = p == Standing::tie;
        }
        if (before == 0) {
            return 0;
        }
        // The walk stands at the term after the last region taken.
        end = !move_by(before, level, L);
        return before;
    }

private:
    // Whether d is the first term past Z, given Wd = W(d): W(d) > Z >= W(d - 1).
    [[gnu::always_inline]] bool first_past(const R& Z, u64 d, const R& Wd) const {
        return Z < Wd && !(Z < Wd - (dT_ + growth_.c() * (d - 1)));
    }

    // The walk on by d terms, past `levels` levels, to where L stands at
    // the next term, counted from the level it reached (any number of levels
    // further, carried into g). False where the gain reaches 2^53.
    [[gnu::always_inline]] bool move_by(u64 d, u64 levels, R L) {
        dT_ = dT_ + growth_.c() * d;
        a_ += d;
        g_ += levels;
        // L past the level: one level, as a rule.
        if (!(L < P_.unit)) {
            if (L < P_.unit + P_.unit) {
                L = L - P_.unit;
                ++g_;
            } else {
                const R further = L >> P_.K;
                if (!(further < R(two_to_53 - g_))) {
                    return false;
                }
                g_ += low_word(further);
                L = low_bits(L, P_.K);
            }
        }
        L_ = L;
        if (static_cast<int>(std::bit_width(g_)) != gain_bits_) {
            set_margin();
        }
        return g_ < two_to_53;
    }

    // The guess at the first d with W(d) > Z: past the root of W(d) = Z,
    // which is 3d^2 + b d = Z 2^-2F with b = dT 2^-2F - 3 (r = 1/b), as
    // step_model/polynomial.h's inverse_growth finds it; from 1 to count - 1.
    [[gnu::always_inline]] u64 guess_end(const R& Z, double b, double r, u64 count) const {
        double d = inverse_growth(b, r, Gr::approximate(Z) * scale_);
        d = d < 1 ? 1 : d > 0x1p62 ? 0x1p62 : d;
        return std::min(static_cast<u64>(static_cast<std::int64_t>(d)) + 1, count - 1);
    }

    // The margin and the classifier's regions for the terms of the gain g:
    // all lie below the next level, (g + 1) 2^K - h - q, which has K +
    // bit_width(g) bits (fewer for g = 0): eps_below of that, for every
    // gain of g's width.
    void set_margin() {
        gain_bits_ = static_cast<int>(std::bit_width(g_));
        regions_ = P_.regions(eps_below<R>(P_.K + gain_bits_));
    }

    Thresholds<R> P_;
    Gr growth_;
    double scale_;  // 2^-2F
    u64 a_;
    u64 g_;
    R L_;
    R dT_;
    int gain_bits_ = 0;
    Regions<R> regions_{};
};

}  // namespace

u64 ToSum::plateau(u64 gain, bool tie, u64 d) {
    const u64 m = after_first(m_, gain, tie);
    if (m >= two_to_53) {
        return 0;
    }
    const u64 g = further_gain(gain, tie);
    const u64 further = steps_that_fit(m, g, d - 1);
    m_ = m + further * g;
    return 1 + further;
}

u64 ToMap::plateau(u64 gain, bool tie, u64 d) {
    const u64 g = further_gain(gain, tie);
    if (steps_that_fit(0, g, d - 1) < d - 1) {
        map.ready = false;
        return 0;
    }
    add_plateau(map, gain, tie, d);
    check_range(map);
    return map.ready ? d : 0;
}

namespace {

// The walk from walk's argument, at most n terms, into target; P the thresholds
// in N bits, for the extended terms. Returns the terms taken.
template <class N, class Gr, class Target>
u64 go(Target& target, Walk<Gr>& walk, const Thresholds<N>& P, u64 n, const Fraction& u, u64& plateau_count) {
    const u64 start = n;
    while (n > 0) {
        const Standing p = walk.standing();
        if constexpr (std::is_same_v<Gr, Growth64>) {
            if (p == Standing::no_tie) {
                // Level after level at once, while the regions and the terms
                // after them allow (it counts its own plateaus).
                bool end = false;
                const u64 level_batch = walk.level_batch(target, n, plateau_count, end);
                n -= level_batch;
                if (end) {
                    break;
                }
                if (level_batch > 0) {
                    continue;
                }
            }
        }
        ++plateau_count;
        u64 d = 1;
        u64 taken = 0;
        if (p != Standing::uncertain) {
            // The plateau: every argument whose T stays within room of here.
            const bool tie = p == Standing::tie;
            const auto end = walk.region_end(p, n);
            d = end.d;
            taken = target.plateau(walk.g(), tie, d);
            if (taken == d && d < n) {
                if (!walk.advance(end)) {
                    return start - (n - taken);
                }
            }
        } else {
            // Within eps of a level: the extended term itself decides.
            N t, Lt;
            u64 gain_t = 0;
            if (!term_in_units(walk.a(), u, t) || !locate(t, P, gain_t, Lt)) {
                break;
            }
            taken = target.plateau(gain_t, P.standing(Lt, N(0)) == Standing::tie, 1);
            if (taken == 1 && n > 1 && !walk.advance_one()) {
                return start - (n - taken);
            }
        }
        n -= taken;
        if (taken < d) {
            break;
        }
    }
    return start - n;
}

}  // namespace

template <class N, class Target>
u64 walk_binade(Target& target, const Thresholds<N>& P, u64 a, u64 n, const Polynomial& polynomial, const Fraction& u,
                u64& plateau_count) {
    SUMA_CHECK(a >= 2 && P.K >= K_q);
    if (n == 0) {
        return 0;
    }
    u64 g = 0;
    N L;
    if (!locate(polynomial.T<N>(a), P, g, L)) {
        return 0;
    }
    const N dT = growth_per_term<N>(polynomial.B(a), u.F);
    // In 64 bits where 2^K and every growth of a term up to the last one fit
    // 62: then a level's values and the growth over one fit 64.
    if (P.K <= 62 && growth_per_term<N>(polynomial.B(a + n - 1), u.F) < N(u64{1} << 62)) {
        Walk<Growth64> walk(a, Thresholds<u64>(P.K), g, low_word(L), low_word(dT), u);
        return go(target, walk, P, n, u, plateau_count);
    }
    Walk<GrowthN<N>> walk(a, P, g, L, dT, u);
    return go(target, walk, P, n, u, plateau_count);
}

template u64 walk_binade<U128, ToSum>(ToSum&, const Thresholds<U128>&, u64, u64, const Polynomial&, const Fraction&,
                                      u64&);
template u64 walk_binade<U128, ToMap>(ToMap&, const Thresholds<U128>&, u64, u64, const Polynomial&, const Fraction&,
                                      u64&);
template u64 walk_binade<U192, ToSum>(ToSum&, const Thresholds<U192>&, u64, u64, const Polynomial&, const Fraction&,
                                      u64&);
