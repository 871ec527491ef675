#include "platform/ode/newton.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ode/step_control.hpp"

namespace pexa::ode {
namespace {

constexpr int kMaxIterations = 4;
// A rate carried from earlier solves settles a first correction only with this margin on the
// tolerance, and is trusted less (raised to kTrustDecay) each time it does.
constexpr double kCarriedMargin = 0.1;
constexpr double kTrustDecay = 0.8;

}  // namespace

Newton::Newton(Context& ctx, Eigen::Index n)
    : ctx_(ctx),
      resid_(n),
      del_(n),
      exact_(ctx.stats(), ctx.staggered() ? Eigen::Index(ctx.block_n()) : 0) {
  const double eps = std::numeric_limits<double>::epsilon();
  const double rtol = ctx.options().RelTol;
  tol_ = std::max(10.0 * eps / rtol, std::min(0.03, std::sqrt(rtol)));
  if (ctx.staggered()) {
    const Eigen::Index first = Eigen::Index(ctx.block_n());
    resid_first_.resize(first);
    del_first_.resize(first);
    rhs_later_.resize(n - first);
    s_later_.resize(n - first);
    J_.resize(first, first);
  }
}

void Newton::set_tolerance(double tol) {
  const double eps = std::numeric_limits<double>::epsilon();
  tol_ = std::max(10.0 * eps / ctx_.options().RelTol, tol);
}

Newton::Verdict Newton::judge(int it, double nrm, double last, double& rate) const {
  const double eps = std::numeric_limits<double>::epsilon();
  // A correction that is not a number counts as infinite, so the iteration fails.
  if (!std::isfinite(nrm)) return Verdict::failed;
  if (nrm <= 10.0 * eps / ctx_.options().RelTol) return Verdict::done;  // at rounding level
  if (it == 0) {
    // Only the rate of earlier solves is known here, measured with another step size or
    // an older Jacobian: it settles a solve on its own only with a tenfold margin, and is
    // trusted less each time it does, so an iteration that has slowed down is noticed.
    if (rate >= 0.0 && rate < 1.0 && rate / (1.0 - rate) * nrm <= kCarriedMargin * tol_) {
      rate = std::pow(std::max(rate, eps), kTrustDecay);
      return Verdict::done;
    }
    return Verdict::more;
  }
  const double r = nrm / last;
  if (r >= 1.0) return Verdict::failed;
  rate = r;
  const double remaining = r / (1.0 - r) * nrm;
  if (remaining <= tol_) return Verdict::done;
  // Cannot reach the tolerance in the iterations left.
  if (std::pow(r, kMaxIterations - 1 - it) * remaining > tol_) return Verdict::failed;
  return Verdict::more;
}

bool Newton::solve(double t, const Vec& a, double hc, const IterationMatrix& M, const Vec& yref,
                   Vec& y, Vec& fy) {
  if (ctx_.staggered()) return solve_staggered(t, a, hc, M, yref, y, fy);
  double last = 0.0;
  for (int it = 0; it < kMaxIterations; ++it) {
    ctx_.f(t, y, fy);
    resid_ = a + hc * fy - y;
    M.solve(resid_, del_);
    y += del_;
    const double nrm = state_norm(ctx_, del_, yref, y);
    switch (judge(it, nrm, last, rate_)) {
      case Verdict::failed:
        return false;
      case Verdict::done:
        fy = (y - a) / hc;
        return true;
      case Verdict::more:
        break;
    }
    last = nrm;
  }
  return false;
}

bool Newton::solve_staggered(double t, const Vec& a, double hc, const IterationMatrix& M,
                             const Vec& yref, Vec& y, Vec& fy) {
  return solve_first(t, a, hc, M, yref, y, fy) && solve_later(t, a, hc, y, fy);
}

bool Newton::solve_first(double t, const Vec& a, double hc, const IterationMatrix& M,
                         const Vec& yref, Vec& y, Vec& fy) {
  const Eigen::Index first = Eigen::Index(ctx_.block_n());
  bool converged = false;
  double last = 0.0;
  for (int it = 0; it < kMaxIterations && !converged; ++it) {
    ctx_.f_first(t, y.data(), fy.data());
    resid_first_ = a.head(first) + hc * fy.head(first) - y.head(first);
    M.solve(resid_first_, del_first_);
    y.head(first) += del_first_;
    const double nrm = first_block_norm(ctx_, del_first_, yref, y);
    const Verdict v = judge(it, nrm, last, rate_);
    if (v == Verdict::failed) return false;
    converged = v == Verdict::done;
    last = nrm;
  }
  if (converged) fy.head(first) = (y.head(first) - a.head(first)) / hc;
  return converged;
}

bool Newton::solve_later(double t, const Vec& a, double hc, Vec& y, Vec& fy) {
  const Eigen::Index n = y.size(), first = Eigen::Index(ctx_.block_n()), later = n - first;
  // Linear: (I - hc J) s = a + hc b at the first block's solution, solved at once.
  ctx_.linearise(t, y.data(), J_, rhs_later_.data());
  if (!exact_.factor(hc, J_)) return false;
  rhs_later_ = a.tail(later) + hc * rhs_later_;
  exact_.solve(rhs_later_, s_later_);
  // The solution and its derivative in one pass, the derivative by a product with 1 / hc (a
  // division per value would cost more than the solve's last pass).
  const double inverse = 1.0 / hc;
  double* __restrict s = y.data() + first;
  double* __restrict ds = fy.data() + first;
  const double* __restrict solved = s_later_.data();
  const double* __restrict base = a.data() + first;
  for (Eigen::Index i = 0; i < later; ++i) {
    s[i] = solved[i];
    ds[i] = (solved[i] - base[i]) * inverse;
  }
  return true;
}

}  // namespace pexa::ode
