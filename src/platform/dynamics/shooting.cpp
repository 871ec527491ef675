#include "platform/dynamics/shooting.hpp"

#include <cmath>
#include <exception>
#include <string>

#include "pexa/error.hpp"
#include "platform/numerics/error_norm.hpp"

namespace pexa::dynamics {
namespace {

constexpr int kMaxIterations = 8;
// Newton converges quadratically here: after a correction of relative size c the iterate is
// off by about c^2, so a correction below 1e-6 leaves the orbit as accurate as the
// integration (1e-10) that measured it.
constexpr double kConverged = 1e-6;
// Far from the orbit the integration need not be tight: iterations run at this tolerance until
// a correction falls below kNear, after which one tight iteration leaves an error of about
// max(kNear^2, kLooseRtol) in its correction, below kConverged.
constexpr double kLooseRtol = 1e-7;
constexpr double kNear = 1e-3;
// Chord iterations (with Broyden's updates) converge superlinearly: a correction below this,
// and below a tenth of the one before, leaves the orbit within a tenth of it.
constexpr double kChordConverged = 1e-8;

}  // namespace

Shot shoot(System& system, const Vec& start, double t0, double period, const ShootingOptions& opt) {
  Family* family = opt.plane ? opt.family : nullptr;
  const bool forced = family && family->forcing_period() > 0;
  if (forced && opt.anchor) throw Error("a forced orbit has a fixed period and no anchor");
  const Eigen::Index n = start.size(), m = opt.anchor ? *opt.anchor : 0;
  const Eigen::Index q = n + (opt.anchor ? 1 : 0) + (family ? 1 : 0), ip = q - 1;
  if (opt.chord && (opt.chord->rows() != q || opt.chord->cols() != q))
    throw Error("the chord Jacobian of a shooting has the wrong size");
  Vec y0 = start, f_end(n), f0(n), fp(n), delta(q), rhs(q), u(q);
  Mat J0(n, n), G = Mat::Zero(q, q);
  double T = forced ? family->forcing_period() : period;
  Shot out;
  Accuracy loose = opt.accuracy;
  loose.rtol = std::fmax(opt.accuracy.rtol, kLooseRtol);
  loose.atol = std::fmax(opt.accuracy.atol, kLooseRtol * 1e-2);
  bool tight = opt.chord != nullptr;
  // The flow over the period at another value of the parameter (and, forced, its period).
  auto flow_at = [&](double p) {
    const double keep = family->parameter();
    family->set_parameter(p);
    const Vec y = flow(system, y0, t0, forced ? family->forcing_period() : T, opt.accuracy);
    family->set_parameter(keep);
    return y;
  };
  // Chord iterations improve their Jacobian by Broyden's rank-one updates from the residuals'
  // changes, which makes them converge superlinearly.
  if (opt.chord) G = *opt.chord;
  Vec rhs_before(q), step_before(q);
  double last_step = INFINITY;
  for (int it = 1; it <= kMaxIterations; ++it) {
    Vec y_end;
    try {
      if (opt.chord) {
        if (opt.trajectory) {
          *opt.trajectory = integrate(system, y0, t0, T, opt.accuracy);
          y_end = opt.trajectory->y.col(opt.trajectory->y.cols() - 1);
        } else {
          y_end = flow(system, y0, t0, T, opt.accuracy);
        }
      } else {
        FlowWithSensitivity fl =
            flow_with_sensitivity(system, y0, t0, T, tight ? opt.accuracy : loose);
        G.topLeftCorner(n, n) = fl.Phi - Mat::Identity(n, n);
        y_end = std::move(fl.y);
        out.monodromy = std::move(fl.Phi);
      }
    } catch (const Interrupted&) {
      throw;
    } catch (const std::exception& e) {
      if (it == 1) throw;
      // A Newton step took the iterate where the system cannot be integrated.
      throw Error(
          "Newton's method on the flow over one period does not converge: an iterate "
          "left the states the system can be integrated from (" +
          std::string(e.what()) + ")");
    }
    // Rows: flow_T(y0) - y0 = 0 (n), f_m(y0) = 0, the hyperplane; columns: y0, T, parameter.
    rhs.head(n) = y_end - y0;
    if (opt.anchor) {
      system.f(t0, y0, f0);
      rhs(n) = f0(m);
      if (!opt.chord) {
        system.f(t0 + T, y_end, f_end);
        system.jacobian(t0, y0, J0);
        G.block(0, n, n, 1) = f_end;
        G.block(n, 0, 1, n) = J0.row(m);
      }
    }
    if (family) {
      const double p = family->parameter();
      u.head(n) = y0;
      if (opt.anchor) u(n) = T;
      u(ip) = p;
      rhs(ip) = opt.plane->normal.dot(u - opt.plane->base);
      if (!opt.chord) {
        // d flow / d parameter by central differences of tight flows: a Jacobian entry, so
        // its error slows the iteration a little but leaves the orbit found as it is.
        const double h = 1e-5 * std::fmax(std::fabs(p), 1e-3);
        G.block(0, ip, n, 1) = (flow_at(p + h) - flow_at(p - h)) / (2 * h);
        if (opt.anchor) {
          family->dfdparameter(t0, y0, fp);
          G(n, ip) = fp(m);
        }
        G.row(ip) = opt.plane->normal.transpose();
      }
    }
    // The defect and the steps relative to the states, absolute below 1.
    out.defect = numerics::error_norm(rhs.head(n), y0, y0, 1.0, 1.0);
    if (opt.chord && it > 1) {
      // The step just made was -step_before; the residual changed by rhs - rhs_before.
      const double norm2 = step_before.squaredNorm();
      if (norm2 > 0) G -= ((rhs - rhs_before) + G * step_before) * step_before.transpose() / norm2;
    }
    delta = G.fullPivLu().solve(rhs);
    if (!delta.allFinite()) break;
    y0 -= delta.head(n);
    double step = numerics::error_norm(delta.head(n), y0, y0, 1.0, 1.0);
    if (opt.anchor) {
      T -= delta(n);
      step = std::fmax(step, std::fabs(delta(n)) / T);
    }
    if (family) {
      const double p = family->parameter() - delta(ip);
      step = std::fmax(step, std::fabs(delta(ip)) / std::fmax(std::fabs(p), 1.0));
      family->set_parameter(p);
      if (forced) T = family->forcing_period();
    }
    out.iterations = it;
    rhs_before = rhs;
    step_before = delta;
    const bool converged =
        opt.chord ? step < kChordConverged && step < 0.1 * last_step : step < kConverged;
    last_step = step;
    if (tight && converged) {
      out.period = T;
      out.start = y0;
      out.parameter = family ? family->parameter() : 0.0;
      return out;
    }
    tight = tight || step < kNear;
  }
  throw Error("Newton's method on the flow over one period does not converge (last defect " +
              std::to_string(out.defect) + ")");
}

}  // namespace pexa::dynamics
