#pragma once
// Quantile functions of the Student t (location 0, scale 1) and chi-squared distributions.
// They never throw: arguments outside the domain give NaN.

namespace orlune::pbe {

// The p-quantile of the Student t distribution with `df` degrees of freedom (df > 0).
double student_t_quantile(double p, double df);

// The p-quantile of the chi-squared distribution with `df` degrees of freedom (df > 0).
double chi_squared_quantile(double p, double df);

}  // namespace orlune::pbe
