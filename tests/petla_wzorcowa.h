#pragma once

#include <cfloat>
#include <cstdint>

// The series bottom up in the plainest form there is, kept apart from the
// program as the reference for its faster evaluations: from the partial sum s,
// n steps at a, a + 1, ..., each term (a * a) * 3 - (a + a) and each sum in
// extended, each sum rounded to double.
inline double petla_wzorcowa(double s, long double a, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        const long double wyraz = (a * a) * 3.0L - (a + a);
#if FLT_EVAL_METHOD == 2
        // Where doubles are computed in the x87 unit's registers (32-bit x86),
        // the compiler may keep the sum there unrounded; a store rounds it.
        const volatile double zaokraglona = static_cast<double>(wyraz + s);
        s = zaokraglona;
#else
        s = static_cast<double>(wyraz + s);
#endif
        a += 1.0L;
    }
    return s;
}
