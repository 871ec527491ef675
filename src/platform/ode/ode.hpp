#pragma once
// The integrator layer: seven methods behind one call.
//
//   Solution s = ode::solve(Method::ode45, problem, t0, tf, y0, options);
//
// The span may run forwards or backwards. Breakpoints inside the span are times where the
// right-hand side may jump: no step crosses one, every step that reaches one ends exactly on
// it, evaluations at a step's end time are taken from the step's own side, and the method
// starts afresh from there. Output: the start point, then per accepted step `Refine` points
// (the inner ones from the method's own interpolant, the last the step's end).

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/numerics/types.hpp"
#include "platform/ode/method_table.hpp"

namespace pexa::ode {

// Vec, Mat, RhsFn (dydt = f(t, y)) and JacFn (J = df/dy at (t, y)).
using namespace numerics::types;

// The methods, in the order of the method table.
enum class Method {
#define PEXA_ODE_ENUM(name, ...) name,
  PEXA_ODE_METHOD_TABLE(PEXA_ODE_ENUM)
#undef PEXA_ODE_ENUM
};

struct MethodInfo {
  Method method;
  std::string_view name;
  bool stiff;  // meant for stiff problems
  int order;   // of the solution it advances with; 0 where it varies
  int dense;   // of its interpolant inside a step; 0 where it varies
};

// Every method, in the order of the enum.
inline constexpr std::array kMethods = {
#define PEXA_ODE_INFO(name, stiff, order, dense) \
  MethodInfo{Method::name, #name, stiff, order, dense},
    PEXA_ODE_METHOD_TABLE(PEXA_ODE_INFO)
#undef PEXA_ODE_INFO
};

namespace detail {
constexpr bool table_in_enum_order() {
  for (std::size_t i = 0; i < kMethods.size(); ++i)
    if (static_cast<std::size_t>(kMethods[i].method) != i) return false;
  return true;
}
}  // namespace detail
static_assert(detail::table_in_enum_order(), "kMethods must list the methods in enum order");

const MethodInfo& method_info(Method m);
std::string_view method_name(Method m);
std::optional<Method> method_from_name(std::string_view name);
// "ode45, ode23, ..., ode15s": every name, in table order.
std::string method_list();

// What an output function is called for.
enum class OutputEvent {
  init,   // once, at the start point (after the first evaluation of f)
  point,  // every output point after the first
  done,   // once, at the end, with the last point
};
using OutputFn = std::function<void(double t, const Vec& y, OutputEvent event)>;

// The later blocks of a state in blocks (Options::Blocks) when they are linear in themselves,
// s' = J(t, y) s + b(t, y) with J the first block's Jacobian: the forward sensitivities. Given,
// the implicit methods that iterate (ode15s, ode23t, ode23tb) solve each implicit stage for the
// first block alone and then for the later blocks at its solution (the staggered corrector):
// the iterations evaluate the first block's right-hand side alone, and the later blocks, linear,
// are solved at once with I - hc J factored for the Jacobian at that solution. Problem::f is
// still the whole right-hand side (for the other methods), and must agree with these.
struct LinearBlocks {
  // dydt = f(t, y) over the first block's values alone.
  std::function<void(double t, const double* y, double* dydt)> first;
  // The later blocks' equations at the point (t, y) of the first block: J there into `J` (the
  // first block's size square), and b there into `b` (the later blocks' length).
  std::function<void(double t, const double* y, Mat& J, double* b)> linearise;

  explicit operator bool() const { return first && linearise; }
};

struct Problem {
  RhsFn f;
  JacFn jac;                 // optional; finite differences when empty
  LinearBlocks linear = {};  // optional; see LinearBlocks
};

struct Options {
  double RelTol = 1e-3;
  double AbsTol = 1e-6;
  double MaxStep = std::numeric_limits<double>::infinity();
  int Refine = 1;                   // output points per step, at least 1
  OutputFn OutputFcn;               // optional
  std::vector<double> Breakpoints;  // any order; those outside the open span are ignored
  // false: the solution keeps only the last output point (an OutputFcn still sees them all),
  // for callers that record the points themselves.
  bool KeepPoints = true;
  // The state as Blocks blocks of equal size: the first the problem's own states, the others
  // quantities that move with them (sensitivities, each obeying s' = J s + b(t, y)). The
  // Jacobian (Problem::jac, required for the implicit methods) is the first block's, of size
  // n / Blocks, and stands for every block: the iteration matrix of the implicit methods is
  // block diagonal with it, one factorization for all blocks.
  int Blocks = 1;
  // false: the error test weighs the first block alone; the others are carried along (they
  // still converge with the states in the Newton iterations).
  bool ErrorTestAllBlocks = true;
  // Read once per step: when it holds true, the integration stops with pexa::Interrupted.
  const std::atomic<bool>* Cancel = nullptr;
};

struct Stats {
  long steps = 0;   // accepted steps
  long failed = 0;  // rejected step attempts (error test or Newton failure)
  long nfev = 0;    // evaluations of f
  long njev = 0;    // Jacobians formed (exact or by differences)
  long nlu = 0;     // LU factorizations
  long nsolve = 0;  // linear solves with a factorization
};

// The output points, one row per point: t[k] and y(k, :).
struct Solution {
  std::size_t n = 0;
  std::vector<double> t;
  std::vector<double> y;   // row-major, t.size() rows of n values
  std::size_t points = 0;  // output points made, the first one included (all kept or not)
  Stats stats;

  std::size_t rows() const { return t.size(); }
  Eigen::Map<const Vec> row(std::size_t k) const { return {y.data() + k * n, Eigen::Index(n)}; }
};

// A failure that stops an integration; the text names the method, the time and the cause.
// It carries what was done up to the failure: the output points (as Options::KeepPoints
// keeps them) and the counters.
class IntegrationError : public std::runtime_error {
 public:
  explicit IntegrationError(const std::string& what, Solution partial = {})
      : std::runtime_error(what), partial_(std::move(partial)) {}
  const Solution& solution() const { return partial_; }
  const Stats& stats() const { return partial_.stats; }

 private:
  Solution partial_;
};

Solution solve(Method method, const Problem& problem, double t0, double tf, const Vec& y0,
               const Options& options);

}  // namespace pexa::ode
