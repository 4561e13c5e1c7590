#include "support/oracle.h"

#include <mpfr.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// An MPFR number of fixed precision that frees itself.
class MpfrNumber {
public:
    explicit MpfrNumber(mpfr_prec_t significant_bits) { mpfr_init2(v_, significant_bits); }
    MpfrNumber(const MpfrNumber& other) : MpfrNumber(mpfr_get_prec(other.v_)) { mpfr_set(v_, other.v_, MPFR_RNDN); }
    MpfrNumber& operator=(const MpfrNumber&) = delete;
    ~MpfrNumber() { mpfr_clear(v_); }
    mpfr_ptr operator*() { return v_; }
    mpfr_srcptr operator*() const { return v_; }

private:
    mpfr_t v_;
};

constexpr mpfr_prec_t extended = 64;
constexpr mpfr_prec_t double_bits = 53;

// Rounds an extended result to double's 53 bits. The double's range comes at
// the end (mpfr_get_d): the sums only grow, so a sum past it stays past it,
// as a double's inf stays inf.
void round_to_double(MpfrNumber& s, const MpfrNumber& v) {
    mpfr_set(*s, *v, MPFR_RNDN);
}

// One call of the series on argument a: the term, then the rest added, rounded.
void step(MpfrNumber& s, const MpfrNumber& a) {
    MpfrNumber t(extended), u(extended), w(extended);
    mpfr_mul(*t, *a, *a, MPFR_RNDN);
    mpfr_mul_ui(*t, *t, 3, MPFR_RNDN);
    mpfr_add(*u, *a, *a, MPFR_RNDN);
    mpfr_sub(*t, *t, *u, MPFR_RNDN);
    mpfr_add(*w, *t, *s, MPFR_RNDN);
    round_to_double(s, w);
}

void set_range() {
    // The extended format's exponent range: beyond it a result is infinite.
    mpfr_set_emax(16384);
    mpfr_set_emin(-16444);
}

void move_by(MpfrNumber& a, std::uint64_t x) {
    // Two halves: mpfr_set_ui may take only 32 bits.
    mpfr_set_ui(*a, static_cast<unsigned long>(x >> 32), MPFR_RNDN);
    mpfr_mul_2ui(*a, *a, 32, MPFR_RNDN);
    mpfr_add_ui(*a, *a, static_cast<unsigned long>(x & 0xffffffff), MPFR_RNDN);
}

void closed_form_of(MpfrNumber& s, const MpfrNumber& x) {
    MpfrNumber p(extended), q(extended);
    mpfr_add_ui(*p, *x, 1, MPFR_RNDN);
    mpfr_mul(*p, *x, *p, MPFR_RNDN);
    mpfr_mul_ui(*q, *x, 2, MPFR_RNDN);
    mpfr_sub_ui(*q, *q, 1, MPFR_RNDN);
    mpfr_mul(*p, *p, *q, MPFR_RNDN);
    mpfr_div_ui(*p, *p, 2, MPFR_RNDN);
    round_to_double(s, p);
}

}  // namespace

double oracle(long double x) {
    set_range();

    MpfrNumber a(extended);
    mpfr_set_ld(*a, x, MPFR_RNDN);
    if (mpfr_nan_p(*a) || mpfr_cmp_ui(*a, 1) < 0) {
        return 0;
    }

    // Walk down. Arguments are kept only while a step may round (at 2^64 and
    // above, a handful at most); below that the steps are counted and walked
    // back up by adding 1, which is checked to be exact.
    std::vector<MpfrNumber> upper_values;
    std::uint64_t steps_down = 0;
    MpfrNumber s(double_bits);
    mpfr_set_zero(*s, 1);
    for (;;) {
        MpfrNumber below(extended);
        mpfr_sub_ui(*below, *a, 1, MPFR_RNDN);
        if (mpfr_equal_p(*below, *a)) {
            closed_form_of(s, a);
            break;
        }
        if (mpfr_cmp_ui(*below, 1) < 0) {
            step(s, a);
            break;
        }
        if (mpfr_cmp_ui_2exp(*a, 1, 64) >= 0) {
            upper_values.push_back(a);
            if (upper_values.size() > 8) {
                throw std::runtime_error("oracle: series too long above 2^64");
            }
        } else {
            ++steps_down;
        }
        mpfr_set(*a, *below, MPFR_RNDN);
    }
    for (std::uint64_t i = 0; i < steps_down; ++i) {
        if (mpfr_add_ui(*a, *a, 1, MPFR_RNDN) != 0) {
            throw std::runtime_error("oracle: a step up was not exact");
        }
        step(s, a);
    }
    for (auto g = upper_values.rbegin(); g != upper_values.rend(); ++g) {
        step(s, *g);
    }
    // The walk up must have come back to where the walk down started.
    MpfrNumber top_bit(extended);
    if (upper_values.empty()) {
        mpfr_set_ld(*top_bit, x, MPFR_RNDN);
    } else {
        mpfr_sub_ui(*top_bit, *upper_values.back(), 1, MPFR_RNDN);
    }
    if (!mpfr_equal_p(*top_bit, *a)) {
        throw std::runtime_error("oracle: lost the argument");
    }
    return mpfr_get_d(*s, MPFR_RNDN);
}

long double oracle_term(std::uint64_t a) {
    set_range();
    MpfrNumber x(extended), t(extended), u(extended);
    move_by(x, a);
    mpfr_mul(*t, *x, *x, MPFR_RNDN);
    mpfr_mul_ui(*t, *t, 3, MPFR_RNDN);
    mpfr_add(*u, *x, *x, MPFR_RNDN);
    mpfr_sub(*t, *t, *u, MPFR_RNDN);
    return mpfr_get_ld(*t, MPFR_RNDN);
}

namespace {

double steps_from(double s0, MpfrNumber& a, std::uint64_t n) {
    MpfrNumber s(double_bits);
    mpfr_set_d(*s, s0, MPFR_RNDN);
    for (std::uint64_t i = 0; i < n; ++i) {
        step(s, a);
        if (mpfr_add_ui(*a, *a, 1, MPFR_RNDN) != 0) {
            throw std::runtime_error("oracle_steps: a step up was not exact");
        }
    }
    return mpfr_get_d(*s, MPFR_RNDN);
}

}  // namespace

double oracle_steps(double s0, std::uint64_t a0, std::uint64_t n) {
    set_range();
    MpfrNumber a(extended);
    move_by(a, a0);
    return steps_from(s0, a, n);
}

double oracle_steps_from(double s0, long double x0, std::uint64_t n) {
    set_range();
    MpfrNumber a(extended);
    mpfr_set_ld(*a, x0, MPFR_RNDN);  // exact: the precision is the format's own
    return steps_from(s0, a, n);
}
