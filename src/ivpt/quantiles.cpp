/*
 * Wraps the Boost.Math Student t and chi-squared quantiles under a policy that ignores every
 * error, so a bad degrees-of-freedom or probability yields NaN or infinity instead of an
 * exception.
 */
#include "ivpt/quantiles.hpp"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/policies/policy.hpp>

namespace orlune::ivpt {
namespace {

namespace bmp = boost::math::policies;

// Every error becomes a value (NaN, or infinity on overflow); nothing is thrown.
using NoThrow = bmp::policy<bmp::domain_error<bmp::ignore_error>, bmp::pole_error<bmp::ignore_error>,
                            bmp::overflow_error<bmp::ignore_error>, bmp::underflow_error<bmp::ignore_error>,
                            bmp::denorm_error<bmp::ignore_error>, bmp::evaluation_error<bmp::ignore_error>,
                            bmp::rounding_error<bmp::ignore_error>, bmp::indeterminate_result_error<bmp::ignore_error>>;

}  // namespace

double student_t_quantile(double df, double p) {
    // The policy travels in the distribution type, so neither the construction nor the quantile
    // call throws.
    boost::math::students_t_distribution<double, NoThrow> dist(df);
    return boost::math::quantile(dist, p);
}

double chi_squared_quantile(double k, double p) {
    boost::math::chi_squared_distribution<double, NoThrow> dist(k);
    return boost::math::quantile(dist, p);
}

}  // namespace orlune::ivpt
