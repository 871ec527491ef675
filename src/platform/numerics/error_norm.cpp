#include "platform/numerics/error_norm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pexa::numerics {
namespace {

using Lanes = Eigen::Array4d;
constexpr Eigen::Index kLanes = Lanes::SizeAtCompileTime;

// The ratios |err_i| / scale_i of n components into `worst` (their maximum) and `nan` (their
// sum times zero: a NaN when any ratio is one or infinite). The size that a component's
// relative scale goes by is max(|y_i|, |ynew_i|), and with `first` also max(|first_i|,
// |first_new_i|).
//
// Four components at a time in vector registers, with no branch: the maximum is exact in any
// order (every ratio is +0 or more), and a NaN, which a maximum would drop, turns the sum of
// the ratios times zero into a NaN (as an infinite ratio does too, whose norm is infinite
// anyway). Eigen's coefficient-wise max is std::max, argument order included: a NaN in y makes
// the scale NaN, one in ynew alone leaves it to |y|. The remainder goes the same way, one
// component at a time.
template <bool kFirst>
void ratios(const double* err, const double* y, const double* ynew, const double* first,
            const double* first_new, Eigen::Index n, double rtol, double atol, double& worst,
            double& nan) {
  const Eigen::Index whole = n - n % kLanes;
  Lanes most = Lanes::Zero(), poison = Lanes::Zero();
  for (Eigen::Index i = 0; i < whole; i += kLanes) {
    const Lanes a = Eigen::Map<const Lanes>(y + i).abs();
    const Lanes b = Eigen::Map<const Lanes>(ynew + i).abs();
    Lanes size = a.max(b);
    if constexpr (kFirst) {
      const Lanes c = Eigen::Map<const Lanes>(first + i).abs();
      const Lanes d = Eigen::Map<const Lanes>(first_new + i).abs();
      size = size.max(c.max(d));
    }
    const Lanes scale = (rtol * size).max(atol);
    const Lanes r = Eigen::Map<const Lanes>(err + i).abs() / scale;
    most = most.max(r);
    poison += r * 0.0;
  }
  worst = std::max(worst, most.maxCoeff());
  nan += poison.sum();
  for (Eigen::Index i = whole; i < n; ++i) {
    double size = std::max(std::fabs(y[i]), std::fabs(ynew[i]));
    if constexpr (kFirst)
      size = std::max(size, std::max(std::fabs(first[i]), std::fabs(first_new[i])));
    const double scale = std::max(rtol * size, atol);
    const double r = std::fabs(err[i]) / scale;
    worst = std::max(worst, r);
    nan += r * 0.0;
  }
}

double norm_of(double worst, double nan) {
  return std::isnan(nan) ? std::numeric_limits<double>::infinity() : worst;
}

// The later blocks, each against the first block's y_first and ynew_first.
void later_ratios(const double* err, const double* y, const double* ynew, const double* y_first,
                  const double* ynew_first, Eigen::Index n, Eigen::Index block, double rtol,
                  double atol, double& worst, double& nan) {
  for (Eigen::Index at = 0; at < n; at += block)
    ratios<true>(err + at, y + at, ynew + at, y_first, ynew_first, block, rtol, atol, worst, nan);
}

}  // namespace

double error_norm(const Eigen::Ref<const Eigen::VectorXd>& err,
                  const Eigen::Ref<const Eigen::VectorXd>& y,
                  const Eigen::Ref<const Eigen::VectorXd>& ynew, double rtol, double atol) {
  double worst = 0.0, nan = 0.0;
  ratios<false>(err.data(), y.data(), ynew.data(), nullptr, nullptr, err.size(), rtol, atol, worst,
                nan);
  return norm_of(worst, nan);
}

double error_norm(const Eigen::Ref<const Eigen::VectorXd>& err,
                  const Eigen::Ref<const Eigen::VectorXd>& y,
                  const Eigen::Ref<const Eigen::VectorXd>& ynew, double rtol, double atol,
                  Eigen::Index block) {
  double worst = 0.0, nan = 0.0;
  ratios<false>(err.data(), y.data(), ynew.data(), nullptr, nullptr, block, rtol, atol, worst, nan);
  later_ratios(err.data() + block, y.data() + block, ynew.data() + block, y.data(), ynew.data(),
               err.size() - block, block, rtol, atol, worst, nan);
  return norm_of(worst, nan);
}

}  // namespace pexa::numerics
