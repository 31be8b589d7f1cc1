/*
 * Wraps the Boost.Math t and chi-squared quantiles for the PBE calculation. Arguments outside the
 * domain become NaN before Boost is called. The policy keeps any remaining fault in the returned
 * value instead of an exception.
 */
#include "pbe/quantiles.hpp"

#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/policies/policy.hpp>

namespace orlune::pbe {
namespace {

namespace bp = boost::math::policies;

// Every fault is reported through the return value (NaN or an infinity), never an exception.
using NoThrow = bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                           bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
                           bp::denorm_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                           bp::rounding_error<bp::ignore_error>, bp::indeterminate_result_error<bp::ignore_error>>;

// A NaN p or df fails every comparison here, so it counts as outside the domain.
bool usable(double p, double df) { return df > 0 && p >= 0 && p <= 1; }

}  // namespace

// Probability comes first and degrees of freedom second. Swapped arguments are not caught when
// both still lie in the domain, as with (0.5, 0.05).
double student_t_quantile(double p, double df) {
    if (!usable(p, df)) return std::numeric_limits<double>::quiet_NaN();
    return boost::math::quantile(boost::math::students_t_distribution<double, NoThrow>(df), p);
}

double chi_squared_quantile(double p, double df) {
    if (!usable(p, df)) return std::numeric_limits<double>::quiet_NaN();
    return boost::math::quantile(boost::math::chi_squared_distribution<double, NoThrow>(df), p);
}

}  // namespace orlune::pbe
