#include "wyrocznia.h"

#include <mpfr.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// An MPFR number of fixed precision that frees itself.
class Liczba {
public:
    explicit Liczba(mpfr_prec_t bity) { mpfr_init2(v_, bity); }
    Liczba(const Liczba& inna) : Liczba(mpfr_get_prec(inna.v_)) { mpfr_set(v_, inna.v_, MPFR_RNDN); }
    Liczba& operator=(const Liczba&) = delete;
    ~Liczba() { mpfr_clear(v_); }
    mpfr_ptr operator*() { return v_; }
    mpfr_srcptr operator*() const { return v_; }

private:
    mpfr_t v_;
};

constexpr mpfr_prec_t rozszerzona = 64;
constexpr mpfr_prec_t podwojna = 53;

// Rounds an extended result to double: 53 bits, then the double's range.
void do_podwojnej(Liczba& s, const Liczba& v) {
    mpfr_set(*s, *v, MPFR_RNDN);
}

// One call of the series on argument a: the term, then the rest added, rounded.
void krok(Liczba& s, const Liczba& a) {
    Liczba t(rozszerzona), u(rozszerzona), w(rozszerzona);
    mpfr_mul(*t, *a, *a, MPFR_RNDN);
    mpfr_mul_ui(*t, *t, 3, MPFR_RNDN);
    mpfr_add(*u, *a, *a, MPFR_RNDN);
    mpfr_sub(*t, *t, *u, MPFR_RNDN);
    mpfr_add(*w, *t, *s, MPFR_RNDN);
    do_podwojnej(s, w);
}

void ustaw_zakres() {
    // The extended format's exponent range: beyond it a result is infinite.
    mpfr_set_emax(16384);
    mpfr_set_emin(-16444);
}

void ustaw(Liczba& a, std::uint64_t x) {
    // Two halves: mpfr_set_ui may take only 32 bits.
    mpfr_set_ui(*a, static_cast<unsigned long>(x >> 32), MPFR_RNDN);
    mpfr_mul_2ui(*a, *a, 32, MPFR_RNDN);
    mpfr_add_ui(*a, *a, static_cast<unsigned long>(x & 0xffffffff), MPFR_RNDN);
}

void zamknieta(Liczba& s, const Liczba& x) {
    Liczba p(rozszerzona), q(rozszerzona);
    mpfr_add_ui(*p, *x, 1, MPFR_RNDN);
    mpfr_mul(*p, *x, *p, MPFR_RNDN);
    mpfr_mul_ui(*q, *x, 2, MPFR_RNDN);
    mpfr_sub_ui(*q, *q, 1, MPFR_RNDN);
    mpfr_mul(*p, *p, *q, MPFR_RNDN);
    mpfr_div_ui(*p, *p, 2, MPFR_RNDN);
    do_podwojnej(s, p);
}

} // namespace

double wyrocznia(long double x) {
    ustaw_zakres();

    Liczba a(rozszerzona);
    mpfr_set_ld(*a, x, MPFR_RNDN);
    if (mpfr_nan_p(*a) || mpfr_cmp_ui(*a, 1) < 0) {
        return 0;
    }

    // Walk down. Arguments are kept only while a step may round (at 2^64 and
    // above, a handful at most); below that the steps are counted and walked
    // back up by adding 1, which is checked to be exact.
    std::vector<Liczba> gorne;
    std::uint64_t kroki_dolne = 0;
    Liczba s(podwojna);
    mpfr_set_zero(*s, 1);
    for (;;) {
        Liczba nizej(rozszerzona);
        mpfr_sub_ui(*nizej, *a, 1, MPFR_RNDN);
        if (mpfr_equal_p(*nizej, *a)) {
            zamknieta(s, a);
            break;
        }
        if (mpfr_cmp_ui(*nizej, 1) < 0) {
            krok(s, a);
            break;
        }
        if (mpfr_cmp_ui_2exp(*a, 1, 64) >= 0) {
            gorne.push_back(a);
            if (gorne.size() > 8) {
                throw std::runtime_error("wyrocznia: series too long above 2^64");
            }
        } else {
            ++kroki_dolne;
        }
        mpfr_set(*a, *nizej, MPFR_RNDN);
    }
    for (std::uint64_t i = 0; i < kroki_dolne; ++i) {
        if (mpfr_add_ui(*a, *a, 1, MPFR_RNDN) != 0) {
            throw std::runtime_error("wyrocznia: a step up was not exact");
        }
        krok(s, a);
    }
    for (auto g = gorne.rbegin(); g != gorne.rend(); ++g) {
        krok(s, *g);
    }
    // The walk up must have come back to where the walk down started.
    Liczba gora(rozszerzona);
    if (gorne.empty()) {
        mpfr_set_ld(*gora, x, MPFR_RNDN);
    } else {
        mpfr_sub_ui(*gora, *gorne.back(), 1, MPFR_RNDN);
    }
    if (!mpfr_equal_p(*gora, *a)) {
        throw std::runtime_error("wyrocznia: lost the argument");
    }
    return mpfr_get_d(*s, MPFR_RNDN);
}

long double wyraz_wyroczni(std::uint64_t a) {
    ustaw_zakres();
    Liczba x(rozszerzona), t(rozszerzona), u(rozszerzona);
    ustaw(x, a);
    mpfr_mul(*t, *x, *x, MPFR_RNDN);
    mpfr_mul_ui(*t, *t, 3, MPFR_RNDN);
    mpfr_add(*u, *x, *x, MPFR_RNDN);
    mpfr_sub(*t, *t, *u, MPFR_RNDN);
    return mpfr_get_ld(*t, MPFR_RNDN);
}

namespace {

double kroki_od(double s0, Liczba& a, std::uint64_t n) {
    Liczba s(podwojna);
    mpfr_set_d(*s, s0, MPFR_RNDN);
    for (std::uint64_t i = 0; i < n; ++i) {
        krok(s, a);
        if (mpfr_add_ui(*a, *a, 1, MPFR_RNDN) != 0) {
            throw std::runtime_error("kroki_wyroczni: a step up was not exact");
        }
    }
    return mpfr_get_d(*s, MPFR_RNDN);
}

} // namespace

double kroki_wyroczni(double s0, std::uint64_t a0, std::uint64_t n) {
    ustaw_zakres();
    Liczba a(rozszerzona);
    ustaw(a, a0);
    return kroki_od(s0, a, n);
}

double kroki_wyroczni_od(double s0, long double x0, std::uint64_t n) {
    ustaw_zakres();
    Liczba a(rozszerzona);
    mpfr_set_ld(*a, x0, MPFR_RNDN);  // exact: the precision is the format's own
    return kroki_od(s0, a, n);
}
