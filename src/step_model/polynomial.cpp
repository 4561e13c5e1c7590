/*
 * Stores the fraction exactly for B and T, and as a double for x.
 */
#include "step_model/polynomial.h"

#include <cmath>

Polynomial::Polynomial(const Fraction& u) : u_(u), phi_(std::ldexp(static_cast<double>(u.ph), -u.F)) {}
