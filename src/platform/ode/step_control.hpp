#pragma once
// Step-size pieces shared by the methods: the error norm, the smallest step, the first
// step, the stretch of the last step onto the bound, and the controller of the one-step pairs.

#include <cmath>
#include <limits>
#include <string>

#include "platform/numerics/error_norm.hpp"
#include "platform/ode/context.hpp"

namespace pexa::ode {

// The core's error norm: a step passes when error_norm(err, y, ynew, RelTol, AbsTol) <= 1.
using numerics::error_norm;

// The norm of a whole state, in blocks or not: the core's error norm with the call's
// tolerances, a state in blocks weighed block by block against its first (its later blocks
// held to the accuracy of the states they belong to where they are smaller than those).
template <class E, class Y, class N>
inline double state_norm(const Context& ctx, const E& err, const Y& y, const N& ynew) {
  const Options& o = ctx.options();
  if (o.Blocks == 1) return error_norm(err, y, ynew, o.RelTol, o.AbsTol);
  return error_norm(err, y, ynew, o.RelTol, o.AbsTol, Eigen::Index(ctx.block_n()));
}

// The core's error norm with the call's tolerances over the first block alone (of a state
// in blocks, the problem's own states).
template <class E, class Y, class N>
inline double first_block_norm(const Context& ctx, const E& err, const Y& y, const N& ynew) {
  const Options& o = ctx.options();
  const Eigen::Index m = Eigen::Index(ctx.block_n());
  return error_norm(err.head(m), y.head(m), ynew.head(m), o.RelTol, o.AbsTol);
}

// The norm of the error tests: state_norm over the components that the error test weighs
// (Context::tested()): all of them, or the first block alone.
template <class E, class Y, class N>
inline double test_norm(const Context& ctx, const E& err, const Y& y, const N& ynew) {
  if (ctx.tested() == err.size()) return state_norm(ctx, err, y, ynew);
  return first_block_norm(ctx, err, y, ynew);
}

// The smallest step at t: 16 times the spacing of doubles there.
inline double min_step(double t) {
  const double a = std::fabs(t);
  return 16.0 * (std::nextafter(a, std::numeric_limits<double>::infinity()) - a);
}

// The first step of a method whose local error behaves like h^(1/p) (p = 1/(order+1)):
// min(MaxStep, |bound - t|), cut so that h * max_i(|f_i| / max(|y_i|, AbsTol/RelTol)) /
// (kFirstStepSafety RelTol^p) <= 1 over the components the error test weighs (|y_i| of a
// later block's component the larger of its own and its state's, as the error test weighs
// them), and no smaller than min_step(t). Returns |h|.
inline constexpr double kFirstStepSafety = 0.8;
double initial_step(const Context& ctx, double t, const Vec& y, const Vec& f, double p);

// The one failure path of every method: a failed attempt of size h_abs at t is counted, and
// when h_abs is already the smallest step hmin the run ends there with cause(h_abs, hmin).
void failed_attempt(Context& ctx, double t, double h_abs, double hmin,
                    std::string (*cause)(double h_abs, double hmin));

// Where a step of size h_abs from t towards the bound ends. A step within 10% of the bound
// (kStretch h_abs reaches it) is stretched onto it; a step is never longer than MaxStep or
// the distance to the bound.
inline constexpr double kStretch = 1.1;
struct StepEnd {
  double h_abs;  // the step actually taken
  double t_new;  // t + dir * h_abs, or the bound exactly
  bool last;     // the step ends on the bound
};
StepEnd step_end(const Context& ctx, double t, double h_abs);

// The step controller of the one-step methods (ode45, ode23, ode23s, ode23t, ode23tb), the
// elementary controller h_new = h (safety / err)^p with p = 1 / (order of the error estimate
// + 1), on errors normalised by error_norm (pass <= 1); a second failure in the same step
// halves h, and there is no growth right after a failure.
//
// Holding: a method that refactors its iteration matrix whenever h changes (ode23tb) keeps
// h as it is when the controller would change it only a little, inside [kHoldBelow,
// kHoldAbove] times h: a change that small buys less than the factorization it costs.
class StepController {
 public:
  static constexpr double kHoldBelow = 0.9;
  static constexpr double kHoldAbove = 1.2;
  // After a first failure: h (kSafety / err)^p, cut to no less than kSmallestCut h.
  static constexpr double kSafety = 0.8;
  static constexpr double kSmallestCut = 0.1;
  static constexpr double kRepeatCut = 0.5;  // every further failure in the same step
  // After a pass: h / (kPassSafety err^p) (kPassSafety = 1 / kSafety), at most kMaxGrowth h.
  static constexpr double kPassSafety = 1.25;
  static constexpr double kMaxGrowth = 5.0;

  explicit StepController(double p, bool hold = false) : p_(p), hold_(hold) {}
  // Call at the start of every step.
  void new_step() { rejected_ = false; }
  // The step failed with error `err` (> 1): the next attempt's |h|.
  double rejected(double h_abs, double err) {
    double h = rejected_ ? kRepeatCut * h_abs
                         : h_abs * std::fmax(kSmallestCut, kSafety * std::pow(err, -p_));
    rejected_ = true;
    return h;
  }
  // The error test of an attempt of size h_abs from t with error `err`: true when it
  // passes. A failure is counted, ends the run when h_abs is already hmin, and sets h_abs
  // to the size of the next attempt (no smaller than hmin).
  bool passes(Context& ctx, double t, double hmin, double err, double& h_abs);
  // The step passed with error `err`: |h| for the next step (no growth right after a failure).
  double accepted(double h_abs, double err) const {
    if (rejected_) return h_abs;
    const double temp = kPassSafety * std::pow(err, p_);
    const double h = temp > 1.0 / kMaxGrowth ? h_abs / temp : kMaxGrowth * h_abs;
    if (hold_ && h >= kHoldBelow * h_abs && h <= kHoldAbove * h_abs) return h_abs;
    return h;
  }

 private:
  double p_;
  bool hold_;
  bool rejected_ = false;
};

}  // namespace pexa::ode
