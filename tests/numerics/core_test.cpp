// The numerical core: the cubic Hermite's order, the difference Jacobian's accuracy and
// increment rule, and the error norm (its definition, values that are not numbers).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "platform/numerics/difference_jacobian.hpp"
#include "platform/numerics/error_norm.hpp"
#include "platform/numerics/hermite.hpp"
#include "platform/numerics/types.hpp"

namespace pexa::numerics {
namespace {

// The interpolant's error at inner points falls like h^4, its slope's like h^3.
TEST(Hermite, FourthOrderValuesThirdOrderSlopes) {
  struct Fn {
    const char* name;
    std::function<double(double)> y, dy;
  };
  const Fn fns[] = {
      {"sin", [](double t) { return std::sin(3 * t); },
       [](double t) { return 3 * std::cos(3 * t); }},
      {"exp", [](double t) { return std::exp(-t * t); },
       [](double t) { return -2 * t * std::exp(-t * t); }},
  };
  for (const Fn& fn : fns) {
    double err[2][2];  // [value, slope][h, h / 8]
    for (int k = 0; k < 2; ++k) {
      const double h = k == 0 ? 0.1 : 0.1 / 8;
      err[0][k] = err[1][k] = 0;
      for (double t0 = 0.0; t0 < 1.0; t0 += h) {
        Vec y0{{fn.y(t0)}}, f0{{fn.dy(t0)}}, y1{{fn.y(t0 + h)}}, f1{{fn.dy(t0 + h)}}, v(1), d(1);
        for (double s : {0.2, 0.5, 0.7}) {
          hermite(s, h, y0, f0, y1, f1, v);
          hermite_slope(s, h, y0, f0, y1, f1, d);
          err[0][k] = std::max(err[0][k], std::fabs(v[0] - fn.y(t0 + s * h)));
          err[1][k] = std::max(err[1][k], std::fabs(d[0] - fn.dy(t0 + s * h)));
        }
      }
    }
    EXPECT_GT(std::log(err[0][0] / err[0][1]) / std::log(8.0), 3.7) << fn.name;
    EXPECT_GT(std::log(err[1][0] / err[1][1]) / std::log(8.0), 2.7) << fn.name;
  }
}

// Forward differences of g(v) = (v0^2 v1, sin v1): within sqrt(eps) of the exact Jacobian,
// at components of either sign, at zero, and far above and below the floor; v is restored.
TEST(DifferenceJacobian, AccurateAtEverySizeAndSign) {
  auto g = [](const Vec& v, Vec& out) { out << v[0] * v[0] * v[1], std::sin(v[1]); };
  for (const Vec& at : {Vec{{1.5, -0.7}}, Vec{{-2e3, 3e-9}}, Vec{{0.0, 0.0}}, Vec{{1e-12, 40.0}}}) {
    Vec v = at, base(2), out(2);
    g(v, base);
    Mat J(2, 2);
    difference_jacobian(v, base, 1e-3, out, J, g);
    EXPECT_EQ(v, at);
    Mat exact(2, 2);
    exact << 2 * at[0] * at[1], at[0] * at[0], 0, std::cos(at[1]);
    const double scale = 1 + exact.cwiseAbs().maxCoeff();
    EXPECT_LT((J - exact).cwiseAbs().maxCoeff(), 1e-6 * scale) << at.transpose();
  }
  EXPECT_GT(difference_increment(2.0, 1e-3), 0.0);
  EXPECT_LT(difference_increment(-2.0, 1e-3), 0.0);
  EXPECT_EQ(difference_increment(0.0, 1e-3), difference_increment(1e-9, 1e-3));
}

TEST(ErrorNorm, ANumberThatIsNotANumberFailsTheTest) {
  const Vec y{{1.0, 1.0}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(error_norm(Vec{{1e-3, -4e-3}}, y, y, 1e-3, 1e-6), 4.0);
  EXPECT_EQ(error_norm(Vec{{nan, 0.0}}, y, y, 1e-3, 1e-6), std::numeric_limits<double>::infinity());
  EXPECT_EQ(error_norm(Vec{{0.0, nan}}, y, y, 1e-3, 1e-6), std::numeric_limits<double>::infinity());
}

// The norm of every length (a model's states, an augmented vector, a remainder after the
// lanes) against its definition, one component at a time, to the bit: NaNs and infinities in
// any of the three vectors at any place, zeros and signed zeros.
TEST(ErrorNorm, EqualsTheComponentwiseDefinitionToTheBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto definition = [inf](const Vec& e, const Vec& y, const Vec& ynew, double rtol,
                                double atol) {
    double worst = 0.0;
    for (Eigen::Index i = 0; i < e.size(); ++i) {
      const double scale = std::max(rtol * std::max(std::fabs(y[i]), std::fabs(ynew[i])), atol);
      const double r = std::fabs(e[i]) / scale;
      if (!(r <= worst)) worst = std::isnan(r) ? inf : r;
    }
    return worst;
  };
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  const double specials[] = {nan, inf, -inf, 0.0, -0.0, 1e300};
  for (int n = 0; n <= 41; ++n)
    for (int trial = 0; trial < 40; ++trial) {
      Vec e(n), y(n), ynew(n);
      for (int i = 0; i < n; ++i) {
        e[i] = u(gen) * std::pow(10.0, -6 * std::fabs(u(gen)));
        y[i] = u(gen);
        ynew[i] = y[i] + 1e-3 * u(gen);
      }
      if (n > 0 && trial % 2 == 1) {  // one special value in one of the vectors
        Vec* const which[] = {&e, &y, &ynew};
        (*which[trial / 2 % 3])[static_cast<Eigen::Index>(gen() % unsigned(n))] =
            specials[trial / 6 % 6];
      }
      const double want = definition(e, y, ynew, 1e-6, 1e-8);
      const double got = error_norm(e, y, ynew, 1e-6, 1e-8);
      EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
          << n << " " << trial << ": " << want << " " << got;
    }
}

// In blocks: each later component against the larger of its own size and its state's, the
// first block as the plain norm; one block is the plain norm to the bit; a NaN anywhere fails.
TEST(ErrorNorm, InBlocksWeighsLaterBlocksAgainstTheirStates) {
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (Eigen::Index block : {1, 2, 5, 13})
    for (Eigen::Index blocks : {1, 2, 4}) {
      const Eigen::Index n = block * blocks;
      Vec e(n), y(n), ynew(n);
      for (Eigen::Index i = 0; i < n; ++i) {
        e[i] = 1e-7 * u(gen);
        y[i] = u(gen) * std::pow(10.0, -4 * std::fabs(u(gen)));
        ynew[i] = y[i] * (1 + 1e-3 * u(gen));
      }
      double want = 0.0;
      for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::Index s = i % block;
        double size = std::max(std::fabs(y[i]), std::fabs(ynew[i]));
        if (i >= block) size = std::max({size, std::fabs(y[s]), std::fabs(ynew[s])});
        want = std::max(want, std::fabs(e[i]) / std::max(1e-6 * size, 1e-8));
      }
      EXPECT_EQ(error_norm(e, y, ynew, 1e-6, 1e-8, block), want) << block << " " << blocks;
      if (blocks == 1) {
        EXPECT_EQ(error_norm(e, y, ynew, 1e-6, 1e-8, block), error_norm(e, y, ynew, 1e-6, 1e-8));
      }
      e[n - 1] = std::numeric_limits<double>::quiet_NaN();
      EXPECT_EQ(error_norm(e, y, ynew, 1e-6, 1e-8, block), inf);
    }
  // A sensitivity through zero beside a state of size 1: held to rtol, not to atol.
  const Vec y{{1.0, 0.0}}, e{{0.0, 5e-7}};
  EXPECT_DOUBLE_EQ(error_norm(e, y, y, 1e-6, 1e-8, 1), 0.5);
  EXPECT_DOUBLE_EQ(error_norm(e, y, y, 1e-6, 1e-8), 50.0);
}

}  // namespace
}  // namespace pexa::numerics
