#include "extended/steps.h"

#include <atomic>
#include <bit>
#include <cmath>

#include "ground/x87_control_word.h"

namespace {

// Steps between two reports of progress: a few milliseconds of work.
constexpr u64 report_interval = u64{1} << 20;

std::atomic<u64> plain_step_count{0};  // plain_steps_taken

void count_plain_steps(u64 n) {
    plain_step_count.fetch_add(n, std::memory_order_relaxed);
}

// The loop of plain_loop, whoever takes the steps: step_(s, x) is the step, and
// next_argument(x) is x + 1.
template <class X, class Step, class Next>
double loop_with(double s, X x, u64 n, const Progress& progress, Step step_, Next next_argument) {
    for (u64 done = 0; done < n;) {
        const u64 end = n - done > report_interval ? done + report_interval : n;
        for (; done < end; ++done) {
            s = step_(s, x);
            x = next_argument(x);
        }
        if (progress) {
            progress(done, n);
        }
    }
    return s;
}

#if SUMA_X87_UNIT

// The x87 unit's own steps, in long double.

// Whether the unit works at the word the series holds (64-bit significand,
// to nearest; ground/x87_control_word.h): every step below assumes it, and in
// the builds that check, each says so.
[[maybe_unused]] bool at_full_word() {
    constexpr unsigned precision_and_rounding = 0x0f00;
    return (x87_control_word() & precision_and_rounding) == (full_control_word & precision_and_rounding);
}

long double x87_term(long double a) {
    return (a * a) * 3.0L - (a + a);
}

double x87_to_double(long double v) {
#if FLT_EVAL_METHOD == 2
    // On 32-bit x86 the compiler may keep a double in an 80-bit register and
    // skip the rounding; a store to memory is what rounds it, so force one.
    const volatile double rounded = static_cast<double>(v);
    return rounded;
#else
    return static_cast<double>(v);
#endif
}

double x87_step(double s, long double a) {
    return x87_to_double(x87_term(a) + s);
}

// A value held by the x87 unit, stored as a 64-bit integer: exactly where it
// is a whole number below 2^63 in magnitude. Any other is rounded to a whole
// number (to nearest, at the full control word) or, out of range, stored as
// 2^63 with the invalid-operation flag raised; the unit masks that flag, and
// nothing in the program reads the flags, but such a result means nothing.
long long x87_to_integer(long double x) {
    long long whole;
    asm("fistpll %0" : "=m"(whole) : "t"(x) : "st");
    return whole;
}

#endif

}  // namespace

Extended argument(u64 a, const Fraction& u) {
    // ph * 2^-F exactly: ph's bits with the exponent moved down by F.
    Extended fraction(u.ph);
    if (fraction.exponent != 0) {
        fraction.exponent = static_cast<std::uint16_t>(fraction.exponent - u.F);
    }
    if (u.F == 0 || a == 0) {
        return u.F == 0 ? Extended(a) : fraction;
    }
    if (a > (~u64{0} - u.ph) >> u.F) {
        // More than 64 bits: rounded, the same bits as the unit's sum (never
        // an argument of a series).
        return model::operator+(Extended(a), fraction);
    }
    // a * 2^F + ph as a whole number, its exponent moved down by F.
    Extended x((a << u.F) + u.ph);
    x.exponent = static_cast<std::uint16_t>(x.exponent - u.F);
    return x;
}

CountParts split_count(Extended x) {
    SUMA_REQUIRE(x >= 1 && x < power_of_two(64));
    // x = significand * 2^s with -63 <= s <= 0: the whole part is the bits above
    // 2^0, the fraction those below, without the zeros below its last bit.
    const int s = scale(x);
    if (s >= 0) {
        return {to_u64(x), {}};
    }
    const u64 ph = x.significand & ((u64{1} << -s) - 1);
    if (ph == 0) {
        return {x.significand >> -s, {}};
    }
    const int zeros = std::countr_zero(ph);
    return {x.significand >> -s, {ph >> zeros, -s - zeros}};
}

#if SUMA_X87_UNIT

Extended step_down(Extended x) {
    SUMA_CHECK(at_full_word());
    return Extended(to_long_double(x) - 1.0L);
}

Extended term(Extended a) {
    SUMA_CHECK(at_full_word());
    return Extended(x87_term(to_long_double(a)));
}

double step(double s, Extended a) {
    SUMA_CHECK(at_full_word());
    count_plain_steps(1);
    return x87_step(s, to_long_double(a));
}

Extended closed_form(Extended n) {
    SUMA_CHECK(at_full_word());
    const long double x = to_long_double(n);
    return Extended(x * (x + 1.0L) * (2.0L * x - 1.0L) / 2.0L);
}

double plain_loop(double s, Extended a, u64 n, const Progress& progress) {
    SUMA_CHECK(at_full_word());
    count_plain_steps(n);
    return loop_with(
        s, to_long_double(a), n, progress, [](double s_, long double x) { return x87_step(s_, x); },
        [](long double x) { return x + 1.0L; });
}

bool fill_terms(u64* v, u64 a, u64 n, int f, const Fraction& u) {
    SUMA_CHECK(at_full_word());
    // t * 2^-f is exact, and it is the significand, in [2^63, 2^64), exactly
    // where the term's scale is f; a term of any other scale lies outside.
    // The range is checked on t * 2^-f itself: a term one scale below with
    // all 64 bits set gives 2^63 - 1/2, which the store as an integer would
    // round to 2^63. A term out of scale gives a meaningless integer (see
    // x87_to_integer), and false: the caller drops the buffer. No branch in
    // the loop for it.
    const long double to_scale = to_long_double(power_of_two(-f));
    long double x = to_long_double(argument(a, u));
    bool in_scale = true;
    for (u64 i = 0; i < n; ++i) {
        const long double scaled = x87_term(x) * to_scale;
        in_scale &= scaled >= 0x1p63L && scaled < 0x1p64L;
        v[i] = static_cast<u64>(x87_to_integer(scaled - 0x1p63L));
        x += 1.0L;
    }
    return in_scale;
}

#else

Extended step_down(Extended x) {
    return model::operator-(x, 1);
}

Extended term(Extended a) {
    return model::term(a);
}

double step(double s, Extended a) {
    count_plain_steps(1);
    return model::step(s, a);
}

Extended closed_form(Extended n) {
    return model::closed_form(n);
}

double plain_loop(double s, Extended a, u64 n, const Progress& progress) {
    count_plain_steps(n);
    return loop_with(
        s, a, n, progress, [](double s_, Extended x) { return model::step(s_, x); },
        [](Extended x) { return model::plus_one(x); });
}

bool fill_terms(u64* v, u64 a, u64 n, int f, const Fraction& u) {
    // The term's significand is t / 2^f where its scale is f.
    Extended x = argument(a, u);
    for (u64 i = 0; i < n; ++i) {
        const Extended t = model::term(x);
        if (scale(t) != f || t.sign || t.exponent == 0) {
            return false;
        }
        v[i] = t.significand - (u64{1} << 63);
        x = model::plus_one(x);
    }
    return true;
}

#endif

u64 plain_steps_taken() {
    return plain_step_count.load(std::memory_order_relaxed);
}

double steps_from_not_finite(double s, Extended a) {
    SUMA_REQUIRE(!std::isfinite(s));
    return step(s, a);
}
