#pragma once
// Quantile functions of the Student t (location 0, scale 1) and chi-squared distributions, the
// only distribution functions the native calculations use. Every argument list reads as R's
// qt(p, df) and qchisq(p, df): probability first, degrees of freedom second.
//
// They never throw: a probability outside [0, 1], degrees of freedom that are not greater than 0,
// or a NaN give NaN; probability 0 or 1 gives the infinite quantile.
namespace orlune::stats {

// The p-quantile of the Student t distribution with `df` degrees of freedom.
double student_t_quantile(double p, double df);

// The p-quantile of the chi-squared distribution with `df` degrees of freedom.
double chi_squared_quantile(double p, double df);

}  // namespace orlune::stats
