// The driver shared by every method: checks, segments between breakpoints, output.

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "pexa/error.hpp"
#include "platform/ode/context.hpp"
#include "platform/ode/options_check.hpp"
#include "platform/ode/stepper.hpp"
#include "platform/ode/test_hooks.hpp"

namespace pexa::ode {
namespace {

// The stops of the integration: the breakpoints strictly inside the span, in the direction
// of integration, each once, then the end of the span.
std::vector<double> stops_of(double t0, double tf, const std::vector<double>& breakpoints) {
  const double dir = tf >= t0 ? 1.0 : -1.0;
  std::vector<double> stops;
  for (double b : breakpoints)
    if (dir * (b - t0) > 0.0 && dir * (tf - b) > 0.0) stops.push_back(b);
  std::sort(stops.begin(), stops.end(), [dir](double a, double b) { return dir * a < dir * b; });
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  stops.push_back(tf);
  return stops;
}

// Watches for an integration that crawls into a singularity: a solution that runs into a
// pole of the right-hand side (a saturable term whose denominator reaches 0) or out of its
// domain has every step accepted and none making progress, and the integration would not
// end in any useful time.
//
// Progress of t is judged over blocks of kBlock steps. A block is slow when at its rate the
// end would take more than kSlowSteps steps (unless MaxStep held the steps back), or when it
// covered less than the block before and, should the steps keep shrinking at that rate, the
// time still reachable (a geometric series) falls short of the end. The integration stops
// after kSteps steps in slow blocks in a row over which no component of the solution has
// moved by more than kStill of the solution's largest component: progress in neither t nor
// the solution.
//
// A hard but finite stretch passes because its small steps carry a solution that moves.
// Van der Pol's problem with eps = 1e-6 approaches its sharp turn near t = 0.807 with
// steps shrinking by about a tenth every 100 steps, as if into a pole (for 1.8e5 steps with
// ode23s at RelTol 1e-10), and then takes 2.5e4 to 1.7e5 steps near 1e-10 through it, y2
// going from -1 to -1e3 and back; the rule before (steps below a millionth of the largest
// for 1e4 steps) stopped ode23t and ode23tb there. The demo model run backwards stalls at
// t = -0.9177 (y5 = -0.549): t moves by 4e-7 every 500 steps, and the solution by 1e-4 of
// itself in 1e5 steps.
class CrawlWatch {
 public:
  static constexpr long kBlock = 100;
  static constexpr double kSlowSteps = 1e9;
  static constexpr long kSteps = 100000;
  static constexpr double kStill = 0.01;

  CrawlWatch(const Options& o, double t0, double end, const Vec& y0)
      : max_step_(o.MaxStep), end_(end), block_t_(t0), crawl_t_(t0), crawl_y_(y0) {}

  // After an accepted step that ends at (t, y); true when the integration is crawling.
  bool crawling(double t, const Vec& y) {
    if (++in_block_ < kBlock) return false;
    in_block_ = 0;
    const double covered = std::fabs(t - block_t_);
    const double remaining = std::fabs(end_ - t);
    block_t_ = t;
    const double steps = double(kBlock);
    const bool slow = covered * kSlowSteps < remaining * steps && covered < 0.5 * steps * max_step_;
    // covered * q / (1 - q) < remaining, with q = covered / last_ < 1.
    const bool shrinking = covered < last_ && covered * covered < remaining * (last_ - covered);
    last_ = covered;
    const double size = std::max(crawl_y_.lpNorm<Eigen::Infinity>(), y.lpNorm<Eigen::Infinity>());
    const bool still = (y - crawl_y_).lpNorm<Eigen::Infinity>() <= kStill * size;
    if ((slow || shrinking) && still) {
      crawl_ += kBlock;
      return crawl_ >= kSteps;
    }
    crawl_ = 0;
    crawl_t_ = t;
    crawl_y_ = y;
    return false;
  }

  // What the crawl looked like, for the message of the failure.
  std::string describe(double t) const {
    std::ostringstream s;
    s.precision(3);
    s << "the integration is crawling: the last " << crawl_ << " steps covered "
      << std::fabs(t - crawl_t_) << " of the " << std::fabs(end_ - crawl_t_) << " to t = " << end_
      << ", and the solution moved by less than " << 100.0 * kStill
      << "% of its size meanwhile; it may be running into a singularity of the right-hand "
         "side or out of its domain";
    return s.str();
  }

 private:
  double max_step_;
  double end_;
  double block_t_;     // the start of the current block
  double last_ = 0.0;  // the time covered by the last block
  long in_block_ = 0;
  long crawl_ = 0;  // steps in slow blocks in a row, the solution still
  double crawl_t_;  // where they began
  Vec crawl_y_;     // and the solution there
};

[[noreturn]] void interrupted(double t) {
  std::ostringstream s;
  s.precision(10);
  s << "the run was interrupted at t = " << t;
  throw Interrupted(s.str());
}

class Recorder {
 public:
  Recorder(Solution& sol, const OutputFn& out, bool keep) : sol_(sol), out_(out), keep_(keep) {}
  void point(double t, const Vec& y, OutputEvent event) {
    ++sol_.points;
    if (keep_) {
      sol_.t.push_back(t);
      sol_.y.insert(sol_.y.end(), y.data(), y.data() + y.size());
    } else {  // the last point only, in place
      const auto n = static_cast<std::size_t>(y.size());
      if (sol_.t.size() != 1 || sol_.y.size() != n) {
        sol_.t.resize(1);
        sol_.y.resize(n);
      }
      sol_.t[0] = t;
      std::copy(y.data(), y.data() + n, sol_.y.data());
    }
    if (out_) out_(t, y, event);
  }

 private:
  Solution& sol_;
  const OutputFn& out_;
  bool keep_;
};

}  // namespace

void Context::fail(double t, const std::string& what) const {
  std::ostringstream s;
  s.precision(10);
  s << name() << " at t = " << t << ": " << what;
  throw IntegrationError(s.str());
}

namespace {

// The integration itself, its output points into `sol`.
void integrate(Method method, Context& ctx, double t0, double tf, const Vec& y0, Solution& sol) {
  const Options& opt = ctx.options();
  Recorder rec(sol, opt.OutputFcn, opt.KeepPoints);

  ctx.set_segment(t0, tf);
  Vec f(y0.size());
  ctx.f_at(t0, y0, f);
  if (f.size() != y0.size()) {
    std::ostringstream s;
    s << method_name(method) << ": the right-hand side returns " << f.size()
      << " values for a state of " << y0.size();
    throw IntegrationError(s.str());
  }
  rec.point(t0, y0, OutputEvent::init);

  if (t0 != tf) {
    const std::unique_ptr<Stepper> stepper = make_stepper(method, ctx);
    const long refine = opt.Refine;
    Vec y = y0;
    Vec inner(y0.size());
    double t = t0;
    CrawlWatch watch(opt, t0, tf, y0);
    for (double stop : stops_of(t0, tf, opt.Breakpoints)) {
      ctx.set_segment(t, stop);
      if (t != t0) ctx.f_at(t, y, f);  // a fresh start with the values in force from here on
      stepper->start(t, y, f);
      while (stepper->t() != stop) {
        stepper->step();
        ++ctx.stats().steps;
        const double a = stepper->t_old();
        const double b = stepper->t();
        if (watch.crawling(b, stepper->y())) ctx.fail(b, watch.describe(b));
        if (opt.Cancel && opt.Cancel->load(std::memory_order_relaxed)) interrupted(b);
        for (long k = 1; k < refine; ++k) {
          const double tk = a + (static_cast<double>(k) / static_cast<double>(refine)) * (b - a);
          stepper->dense(tk, inner);
          rec.point(tk, inner, OutputEvent::point);
        }
        rec.point(b, stepper->y(), OutputEvent::point);
      }
      y = stepper->y();
      t = stop;
    }
  }
}

// solve() with the test hooks' settings (both 0 outside tests).
Solution solve_hooked(Method method, const Problem& problem, double t0, double tf, const Vec& y0,
                      const Options& options, int held_order, double fixed_step) {
  const Options opt = checked_options(method, options, t0, tf, y0);
  if (opt.Blocks > 1 && method_info(method).stiff && !problem.jac)
    throw IntegrationError(std::string(method_name(method)) +
                           ": a state in blocks needs the problem's Jacobian of its first block");
  const std::size_t n = static_cast<std::size_t>(y0.size());
  Context ctx(method, problem, opt, n);
  ctx.hold_order(held_order);
  ctx.fix_step(fixed_step);
  Solution sol;
  sol.n = n;
  try {
    integrate(method, ctx, t0, tf, y0, sol);
  } catch (const IntegrationError& e) {
    sol.stats = ctx.stats();
    throw IntegrationError(e.what(), std::move(sol));
  }
  sol.stats = ctx.stats();
  if (opt.OutputFcn) opt.OutputFcn(sol.t.back(), sol.row(sol.rows() - 1), OutputEvent::done);
  return sol;
}

}  // namespace

Solution solve(Method method, const Problem& problem, double t0, double tf, const Vec& y0,
               const Options& options) {
  return solve_hooked(method, problem, t0, tf, y0, options, 0, 0.0);
}

namespace test_hooks {

Solution solve_at_order(Method method, const Problem& problem, double t0, double tf, const Vec& y0,
                        const Options& options, int order) {
  if (order < 1) throw IntegrationError("solve_at_order: the order must be at least 1");
  return solve_hooked(method, problem, t0, tf, y0, options, order, 0.0);
}

Solution solve_fixed_step(Method method, const Problem& problem, double t0, double tf,
                          const Vec& y0, const Options& options, double h) {
  if (method_info(method).order == 0)
    throw IntegrationError("solve_fixed_step: only for methods of one order");
  if (!(h > 0.0)) throw IntegrationError("solve_fixed_step: the step must be positive");
  return solve_hooked(method, problem, t0, tf, y0, options, 0, h);
}

}  // namespace test_hooks

}  // namespace pexa::ode
