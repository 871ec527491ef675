#pragma once
// What every method needs from the call it serves: the options, the counters, the
// right-hand side and Jacobian with their bookkeeping, and the current segment.

#include <cmath>
#include <string>

#include "platform/ode/ode.hpp"

namespace pexa::ode {

class Context {
 public:
  Context(Method method, const Problem& problem, const Options& options, std::size_t n)
      : method_(method),
        problem_(problem),
        options_(options),
        n_(n),
        block_n_(n / static_cast<std::size_t>(options.Blocks)),
        tested_(static_cast<Eigen::Index>(options.ErrorTestAllBlocks ? n : block_n_)) {}

  std::string_view name() const { return method_name(method_); }
  const Options& options() const { return options_; }
  // The length of the state, and of one of its blocks (the size of the Jacobian).
  std::size_t n() const { return n_; }
  std::size_t block_n() const { return block_n_; }
  // The leading components of the state that the error test weighs.
  Eigen::Index tested() const { return tested_; }
  Stats& stats() { return stats_; }
  const Stats& stats() const { return stats_; }

  // The segment being integrated: from `start` towards `bound`, dir = +1 or -1.
  void set_segment(double start, double bound) {
    start_ = start;
    bound_ = bound;
    dir_ = bound >= start ? 1.0 : -1.0;
  }
  double bound() const { return bound_; }

  // Test hooks (see test_hooks.hpp); both 0, their defaults, everywhere outside tests.
  // The order a variable-order method is held at once its start has reached it; 0: the
  // method chooses.
  void hold_order(int order) { held_order_ = order; }
  int held_order() const { return held_order_; }
  // The size of every step, the error test skipped; 0: the controller chooses.
  void fix_step(double h) { fixed_step_ = h; }
  double fixed_step() const { return fixed_step_; }
  double dir() const { return dir_; }

  // f(t, y). At the segment's end the evaluation is taken at the nearest double before it,
  // in the direction of integration, so a step sees only its own interval's right-hand side.
  void f(double t, const Vec& y, Vec& dydt) {
    ++stats_.nfev;
    problem_.f(inside(t), y, dydt);
  }
  // f(t, y) exactly at t: for the start of the run and of a segment.
  void f_at(double t, const Vec& y, Vec& dydt) {
    ++stats_.nfev;
    problem_.f(t, y, dydt);
  }
  bool has_jacobian() const { return static_cast<bool>(problem_.jac); }
  // A state in blocks whose later blocks are linear in themselves (Problem::linear): the
  // first block's f, and the later blocks' equations at a point of the first (LinearBlocks).
  // Same end-of-segment rule as f; both count as evaluations of f.
  bool staggered() const { return options_.Blocks > 1 && static_cast<bool>(problem_.linear); }
  void f_first(double t, const double* y, double* dydt) {
    ++stats_.nfev;
    problem_.linear.first(inside(t), y, dydt);
  }
  void linearise(double t, const double* y, Mat& J, double* b) {
    ++stats_.nfev;
    problem_.linear.linearise(inside(t), y, J, b);
  }
  // The exact Jacobian; only when has_jacobian(). Same end-of-segment rule as f.
  void jac(double t, const Vec& y, Mat& J) {
    ++stats_.njev;
    problem_.jac(inside(t), y, J);
  }

  // Throws IntegrationError: "<method> at t = <t>: <what>".
  [[noreturn]] void fail(double t, const std::string& what) const;

 private:
  // The end-of-segment rule: t, or at the segment's end the nearest double before it.
  double inside(double t) const { return t == bound_ ? std::nextafter(bound_, start_) : t; }

  Method method_;
  const Problem& problem_;
  const Options& options_;
  std::size_t n_;
  std::size_t block_n_;
  Eigen::Index tested_;
  Stats stats_;
  double start_ = 0.0;
  double bound_ = 0.0;
  double dir_ = 1.0;
  int held_order_ = 0;
  double fixed_step_ = 0.0;
};

}  // namespace pexa::ode
