#include "platform/ode/step_control.hpp"

#include <algorithm>

#include "platform/ode/failure_text.hpp"

namespace pexa::ode {

double initial_step(const Context& ctx, double t, const Vec& y, const Vec& f, double p) {
  const Options& o = ctx.options();
  double h = std::min(o.MaxStep, std::fabs(ctx.bound() - t));
  const double threshold = o.AbsTol / o.RelTol;
  double rh = 0.0;
  const Eigen::Index block = Eigen::Index(ctx.block_n());
  for (Eigen::Index i = 0; i < ctx.tested(); ++i) {
    double size = std::fabs(y[i]);
    if (i >= block) size = std::max(size, std::fabs(y[i % block]));
    rh = std::max(rh, std::fabs(f[i]) / std::max(size, threshold));
  }
  rh /= kFirstStepSafety * std::pow(o.RelTol, p);
  if (h * rh > 1.0) h = 1.0 / rh;
  return std::max(h, min_step(t));
}

StepEnd step_end(const Context& ctx, double t, double h_abs) {
  const double dist = std::fabs(ctx.bound() - t);
  h_abs = ctx.fixed_step() > 0.0 ? ctx.fixed_step() : std::min(h_abs, ctx.options().MaxStep);
  if (kStretch * h_abs >= dist) return {dist, ctx.bound(), true};
  const double t_new = t + ctx.dir() * h_abs;
  return {std::fabs(t_new - t), t_new, false};
}

void failed_attempt(Context& ctx, double t, double h_abs, double hmin,
                    std::string (*cause)(double, double)) {
  ++ctx.stats().failed;
  if (h_abs <= hmin || ctx.fixed_step() > 0.0) ctx.fail(t, cause(h_abs, hmin));
}

bool StepController::passes(Context& ctx, double t, double hmin, double err, double& h_abs) {
  if (err <= 1.0 || ctx.fixed_step() > 0.0) return true;
  failed_attempt(ctx, t, h_abs, hmin, step_below_minimum);
  h_abs = std::max(hmin, rejected(h_abs, err));
  return false;
}

}  // namespace pexa::ode
