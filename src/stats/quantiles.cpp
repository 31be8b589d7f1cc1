#include "stats/quantiles.hpp"

#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/policies/policy.hpp>

namespace orlune::stats {
namespace {

namespace bp = boost::math::policies;

// Boost.Math reports faults through the return value under this policy (NaN, or an infinity on
// overflow), never through an exception: a calculation on odd input must still reach its reply.
using NoThrow = bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                           bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
                           bp::denorm_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                           bp::rounding_error<bp::ignore_error>, bp::indeterminate_result_error<bp::ignore_error>>;

// The domain checked here rather than left to the policy, so that the answer outside it is NaN
// by construction and not by a library's choice.
bool in_domain(double p, double df) { return df > 0 && p >= 0 && p <= 1; }

}  // namespace

double student_t_quantile(double p, double df) {
    if (!in_domain(p, df)) return std::numeric_limits<double>::quiet_NaN();
    return boost::math::quantile(boost::math::students_t_distribution<double, NoThrow>(df), p);
}

double chi_squared_quantile(double p, double df) {
    if (!in_domain(p, df)) return std::numeric_limits<double>::quiet_NaN();
    return boost::math::quantile(boost::math::chi_squared_distribution<double, NoThrow>(df), p);
}

}  // namespace orlune::stats
