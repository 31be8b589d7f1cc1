#pragma once
// Quantile functions of the Student t and chi-squared distributions. They never throw: a
// parameter outside the domain gives NaN.
namespace orlune::ivpt {

// Student t with location 0, scale 1 and `df` degrees of freedom, at probability `p`.
double student_t_quantile(double df, double p);

// Chi-squared with `k` degrees of freedom, at probability `p`.
double chi_squared_quantile(double k, double p);

}  // namespace orlune::ivpt
