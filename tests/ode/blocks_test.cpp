// A state in blocks (Options::Blocks): the sensitivities of a linear problem carried by every
// method with the states' own steps, against their closed form, through a breakpoint where
// the right-hand side jumps, and at the refined output points.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ode/ode.hpp"

namespace pexa::ode::test {
namespace {

// y' = A y, A = [[-r, 1], [-1, -r]] with the rate r = k before t = 2 and 2k from there:
// y(t) = exp(-k g(t)) R(t) y0, R the rotation by -t, g(t) = t, then 2 + 2 (t - 2). Blocks:
// the states; s_k = dy/dk, s_k' = A s_k - (r / k) y, s_k(0) = 0, so s_k = -g(t) y; and
// s_y = dy/dy0(1), s_y' = A s_y, s_y(0) = e1.
constexpr double kRate = 0.3;
constexpr double kSwitch = 2.0;

double rate(double t) {
  return t < kSwitch ? kRate : 2 * kRate;
}

double g(double t) {
  return t < kSwitch ? t : kSwitch + 2 * (t - kSwitch);
}

// exp(-k g(t)) R(t) v.
Vec flow(double t, double v1, double v2) {
  const double e = std::exp(-kRate * g(t));
  Vec out(2);
  out << e * (std::cos(t) * v1 + std::sin(t) * v2), e * (-std::sin(t) * v1 + std::cos(t) * v2);
  return out;
}

Vec exact(double t) {
  Vec y0(2);
  y0 << 1.0, 0.5;
  const Vec y = flow(t, y0[0], y0[1]);
  Vec out(6);
  out << y, -g(t) * y, flow(t, 1.0, 0.0);
  return out;
}

Problem linear_problem() {
  Problem p;
  p.f = [](double t, const Vec& y, Vec& dy) {
    const double r = rate(t);
    for (int b = 0; b < 3; ++b) {
      dy[2 * b] = -r * y[2 * b] + y[2 * b + 1];
      dy[2 * b + 1] = -y[2 * b] - r * y[2 * b + 1];
    }
    dy[2] -= (r / kRate) * y[0];
    dy[3] -= (r / kRate) * y[1];
  };
  p.jac = [](double t, const Vec&, Mat& J) {
    const double r = rate(t);
    J << -r, 1, -1, -r;
  };
  return p;
}

// The same with the sensitivities declared linear in themselves (Problem::linear: the implicit
// methods' staggered corrector).
Problem staggered_problem() {
  Problem p = linear_problem();
  p.linear.first = [](double t, const double* y, double* dy) {
    const double r = rate(t);
    dy[0] = -r * y[0] + y[1];
    dy[1] = -y[0] - r * y[1];
  };
  p.linear.linearise = [](double t, const double* y, Mat& J, double* b) {
    const double r = rate(t);
    J << -r, 1, -1, -r;
    b[0] = -(r / kRate) * y[0];
    b[1] = -(r / kRate) * y[1];
    b[2] = b[3] = 0.0;
  };
  return p;
}

Solution run(Method m, int refine, bool all_blocks, int blocks = 3, bool staggered = false) {
  Options o;
  o.RelTol = 1e-8;
  o.AbsTol = 1e-10;
  o.Refine = refine;
  o.Breakpoints = {kSwitch};
  o.Blocks = blocks;
  o.ErrorTestAllBlocks = all_blocks;
  const Vec y0 = exact(0).head(2 * blocks);
  Problem p = staggered ? staggered_problem() : linear_problem();
  if (blocks == 1)
    p.f = [f = p.f](double t, const Vec& y, Vec& dy) {
      Vec Y = Vec::Zero(6), dY(6);
      Y.head(2) = y;
      f(t, Y, dY);
      dy = dY.head(2);
    };
  return solve(m, p, 0.0, 5.0, y0, o);
}

class BlocksOf : public ::testing::TestWithParam<Method> {};

std::string label(const ::testing::TestParamInfo<Method>& info) {
  return std::string(method_name(info.param));
}

TEST_P(BlocksOf, SensitivitiesFollowTheirClosedFormAtEveryOutputPoint) {
  const Method m = GetParam();
  for (bool staggered : {false, true}) {
    const Solution s = run(m, 4, true, 3, staggered);
    double worst_state = 0, worst_sens = 0;
    for (std::size_t k = 0; k < s.rows(); ++k) {
      const Vec e = s.row(k) - exact(s.t[k]);
      worst_state = std::max(worst_state, e.head(2).lpNorm<Eigen::Infinity>());
      worst_sens = std::max(worst_sens, e.tail(4).lpNorm<Eigen::Infinity>());
    }
    std::printf("%s%s: worst error, states %.2g, sensitivities %.2g (%ld steps)\n",
                method_name(m).data(), staggered ? " (linear blocks)" : "", worst_state, worst_sens,
                s.stats.steps);
    // The sensitivities reach about 3; the states about 1.
    EXPECT_LT(worst_state, 2e-6) << staggered;
    EXPECT_LT(worst_sens, 6e-6) << staggered;
  }
}

TEST_P(BlocksOf, LeftOutOfTheErrorTestTheyRideOnTheStatesSteps) {
  const Method m = GetParam();
  const Solution plain = run(m, 1, true, 1);
  const Solution carried = run(m, 1, false);
  const Solution tested = run(m, 1, true);
  EXPECT_GE(tested.stats.steps, carried.stats.steps);
  if (!method_info(m).stiff) {
    // The explicit methods' states are then those of the run without sensitivities, bit for
    // bit: the same steps, the same arithmetic.
    ASSERT_EQ(carried.rows(), plain.rows());
    for (std::size_t k = 0; k < plain.rows(); ++k) {
      EXPECT_EQ(carried.t[k], plain.t[k]);
      EXPECT_EQ(carried.row(k).head(2), plain.row(k)) << "row " << k;
    }
  }
  // Still close to the closed form: they are the same formulas on the states' steps.
  const Vec e = carried.row(carried.rows() - 1) - exact(5.0);
  EXPECT_LT(e.tail(4).lpNorm<Eigen::Infinity>(), 1e-4);
  // Declared linear, the implicit methods that iterate solve the states alone before the
  // sensitivities: the states are the run's without sensitivities there too, bit for bit.
  const Solution staggered = run(m, 1, false, 3, true);
  if (m != Method::ode23s) {
    ASSERT_EQ(staggered.rows(), plain.rows());
    for (std::size_t k = 0; k < plain.rows(); ++k) {
      EXPECT_EQ(staggered.t[k], plain.t[k]);
      EXPECT_EQ(staggered.row(k).head(2), plain.row(k)) << "row " << k;
    }
  }
  EXPECT_LT((staggered.row(staggered.rows() - 1) - exact(5.0)).tail(4).lpNorm<Eigen::Infinity>(),
            1e-4);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, BlocksOf,
                         ::testing::Values(Method::ode45, Method::ode23, Method::ode113,
                                           Method::ode23s, Method::ode23t, Method::ode23tb,
                                           Method::ode15s),
                         label);

TEST(Blocks, ThatDoNotDivideTheStateAreRefused) {
  Options o;
  o.Blocks = 4;
  EXPECT_THROW(solve(Method::ode45, linear_problem(), 0, 1, exact(0), o), IntegrationError);
  Problem without_jacobian = linear_problem();
  without_jacobian.jac = nullptr;
  o.Blocks = 3;
  EXPECT_THROW(solve(Method::ode15s, without_jacobian, 0, 1, exact(0), o), IntegrationError);
  EXPECT_NO_THROW(solve(Method::ode45, without_jacobian, 0, 1, exact(0), o));
}

}  // namespace
}  // namespace pexa::ode::test
