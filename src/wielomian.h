#pragma once

// The polynomial of the series, T(x) = 3x^2 - 2x, and the sums of its terms.

// Estimates in doubles, for what only chooses a way or weighs progress (they
// decide no bit): T(x), and the sum of the m terms at x, x + 1, ...,
// x + m - 1, written as m T(x) + (6x - 2) m(m - 1)/2 + 3 m(m - 1)(2m - 1)/6,
// all parts positive, so that nothing cancels even where the sum is small
// against T(x) (the sums of the last few terms of a binade).
inline double wyraz_przyblizony(double x) {
    return 3 * x * x - 2 * x;
}

inline double suma_przyblizona(double x, double m) {
    return m * wyraz_przyblizony(x) + (6 * x - 2) * (m * (m - 1) / 2) + m * (m - 1) * (2 * m - 1) / 2;
}
