#pragma once
// The simplified Newton iteration of the implicit methods. Every implicit stage here has the
// form y = a + hc f(t, y); the iteration solves it with a factored I - hc J that may be
// older than the current point (the Jacobian and the factors are reused across steps).
//
// Corrections are measured against the error test's scale, so 1 means "as large as the
// allowed local error". The iteration stops after at most four corrections: converged when
// the predicted remaining change is below the tolerance max(10 eps / RelTol, min(0.03,
// sqrt(RelTol))), failed when the corrections stop shrinking or cannot reach the tolerance
// in the iterations left.
//
// A state in blocks whose later blocks are linear (Context::staggered()) is solved staggered:
// the first block alone by the iteration above, then the later blocks, linear in themselves,
// at its solution: (I - hc J) s = a + hc b with J and b there, factored and solved at once,
// exact for the discrete equations (no iteration, so no tolerance of their own).

#include "platform/ode/context.hpp"
#include "platform/ode/iteration_matrix.hpp"

namespace pexa::ode {

class Newton {
 public:
  Newton(Context& ctx, Eigen::Index n);

  // Forget the convergence rates carried from earlier solves (at a fresh start).
  void reset() { rate_ = -1.0; }

  // The convergence tolerance on the predicted remaining change, in units of the allowed
  // local error, in place of the default above. Never below the rounding level 10 eps /
  // RelTol.
  void set_tolerance(double tol);

  // Solves y = a + hc f(t, y) for y, starting from the guess in `y`, with `M` factored for
  // hc. `yref` is the state at the start of the step (for the scale of the corrections).
  // On success `y` holds the solution and `fy` = (y - a) / hc, the derivative the discrete
  // equation implies. Returns false when the iteration fails (y is then meaningless).
  bool solve(double t, const Vec& a, double hc, const IterationMatrix& M, const Vec& yref, Vec& y,
             Vec& fy);

  // Staggered (Context::staggered()), solve() in its two halves, for a method that tests the
  // first block's error before it solves the later blocks: the first block of y and fy, then
  // the later blocks at the first block's solution in y.
  bool solve_first(double t, const Vec& a, double hc, const IterationMatrix& M, const Vec& yref,
                   Vec& y, Vec& fy);
  bool solve_later(double t, const Vec& a, double hc, Vec& y, Vec& fy);

 private:
  enum class Verdict { more, done, failed };
  // After correction `it` (0-based) of norm `nrm`, `last` the norm of the one before: done,
  // failed or one more. `rate` is the rate carried from earlier solves, updated here.
  Verdict judge(int it, double nrm, double last, double& rate) const;
  bool solve_staggered(double t, const Vec& a, double hc, const IterationMatrix& M, const Vec& yref,
                       Vec& y, Vec& fy);

  Context& ctx_;
  Vec resid_;
  Vec del_;
  double tol_;
  double rate_ = -1.0;  // the last observed contraction rate; negative when unknown
  // Staggered: the first block's and the later blocks' work vectors, the Jacobian at the first
  // block's solution and the factors of I - hc J with it.
  Vec resid_first_, del_first_, rhs_later_, s_later_;
  Mat J_;
  IterationMatrix exact_;
};

}  // namespace pexa::ode
