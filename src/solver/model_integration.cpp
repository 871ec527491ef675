#include "solver/model_integration.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "model/equations.hpp"
#include "model/model_size.hpp"
#include "model/output_operations.hpp"
#include "model/sensitivity_equations.hpp"
#include "pexa/error.hpp"
#include "solver/input_breakpoints.hpp"
#include "solver/model_jacobian.hpp"
#include "solver/write_data.hpp"

namespace pexa {
namespace {

// The output function's flag for an event of the integration.
std::string_view output_flag(ode::OutputEvent event) {
  switch (event) {
    case ode::OutputEvent::init:
      return "init";
    case ode::OutputEvent::point:
      return "";
    case ode::OutputEvent::done:
      return "done";
  }
  return "";
}

// The settings' refine as the integrator's count of output points per step.
int refine_count(ode::Method method, double refine) {
  if (!(refine >= 1.0) || refine != std::floor(refine) || refine > 1e6) {
    std::ostringstream s;
    s.precision(17);
    s << ode::method_name(method) << ": Refine must be a positive whole number, not " << refine;
    throw Error(s.str());
  }
  return static_cast<int>(refine);
}

// The integrator's options of a segment: tolerances, step, refine and the input switches.
ode::Options segment_options(RunState& rs, ode::Method method, const OdeOptionSet& set) {
  ode::Options opt;
  opt.RelTol = set.RelTol;
  opt.AbsTol = set.AbsTol;
  opt.MaxStep = set.MaxStep;
  opt.Refine = refine_count(method, set.Refine);
  opt.Breakpoints = input_breakpoints(rs);
  opt.Cancel = rs.cancel;
  // The points are recorded by the output function; the integrator keeps only the last.
  opt.KeepPoints = !set.OutputFcn;
  return opt;
}

// ode::solve for a segment from t0 whose rows from `first_row` on go into the tables. A run
// of an explicit method that outgrows its tables at steps far below maxStep has met a
// problem turned stiff, where the method's steps are held to its stability, not to its
// accuracy: there the message advises a stiff method instead of a longer maxStep.
ode::Solution solve_segment(const RunState& rs, ode::Method method, const ode::Problem& problem,
                            double t0, double t1, const ode::Vec& y0, const ode::Options& opt,
                            std::int64_t first_row) {
  try {
    return ode::solve(method, problem, t0, t1, y0, opt);
  } catch (const TableLimitReached& e) {
    const double rows = static_cast<double>(rs.NextRow - first_row);
    if (ode::method_info(method).stiff || !(rows > 0)) throw;
    const double mean_step = std::fabs(e.t() - t0) * opt.Refine / rows;
    if (!(mean_step < 1e-3 * opt.MaxStep)) throw;
    std::string stiff;
    for (const ode::MethodInfo& info : ode::kMethods)
      if (info.stiff) stiff += (stiff.empty() ? "" : ", ") + std::string(info.name);
    std::ostringstream advice;
    advice.precision(3);
    advice << "its steps averaged " << mean_step << " h, far below maxStep = " << opt.MaxStep
           << " h: the problem has turned stiff for " << ode::method_name(method)
           << ", and a method for stiff problems (" << stiff << ") takes long steps there";
    throw TableLimitReached(table_limit_text(rs, e.t(), advice.str()), e.t());
  }
}

void check_state(ode::Method method, const std::vector<double>& state) {
  if (state.size() != kNumStates)
    throw Error(std::string(ode::method_name(method)) + ": the model has 13 states but the state " +
                "vector holds " + std::to_string(state.size()) +
                " values (States.txt, or a state perturbation beyond state 13)");
}

// The segment with sensitivities: the augmented state of the states and then the scaled
// sensitivities of each quantity, in blocks of 13 that share the states' Jacobian.
SegmentRun integrate_with_sensitivities(RunState& rs, ode::Method method, const OdeOptionSet& set,
                                        double t0, double t1, std::vector<double>& state,
                                        std::vector<double>& sens, ProgressLine* progress) {
  SensitivityEquations eq(rs.sensitivity_quantities);
  if (sens.size() != kNumStates * eq.quantities())
    throw Error("the sensitivities hold " + std::to_string(sens.size()) + " values for " +
                std::to_string(eq.quantities()) + " quantities of 13 states");
  SegmentRun run;
  ode::Problem problem;
  problem.f = [&rs, &eq](double t, const ode::Vec& Y, ode::Vec& dY) {
    eq.rhs(rs, t, Y.data(), dY.data());
  };
  problem.jac = [&rs](double t, const ode::Vec& Y, ode::Mat& J) {
    model_jacobian(rs, t, Y.data(), static_cast<std::size_t>(Y.size()), J.data());
  };
  // The sensitivities are linear in themselves: the implicit methods solve for the states
  // first and for the sensitivities at their solution.
  problem.linear.first = [&rs, &eq](double t, const double* y, double* dydt) {
    eq.states(rs, t, y, dydt);
  };
  problem.linear.linearise = [&rs, &eq](double t, const double* y, ode::Mat& J, double* b) {
    eq.linearise(rs, t, y, J.data(), b);
  };
  ode::Options opt = segment_options(rs, method, set);
  opt.Blocks = static_cast<int>(1 + eq.quantities());
  opt.ErrorTestAllBlocks = rs.sensitivity_error_control;
  if (set.OutputFcn)
    opt.OutputFcn = [&rs, &eq, &run, progress](double t, const ode::Vec& Y,
                                               ode::OutputEvent event) {
      const std::string_view flag = output_flag(event);
      if (flag.empty() || flag == "init") {
        ++run.row_evaluations;
        WriteDataSensitivities(rs, eq, t, Y.data(), flag);
      }
      if (progress) progress->update(t);
    };
  ode::Vec Y0(Eigen::Index(eq.size()));
  std::copy(state.begin(), state.end(), Y0.data());
  std::copy(sens.begin(), sens.end(), Y0.data() + kNumStates);
  const ode::Solution sol = solve_segment(rs, method, problem, t0, t1, Y0, opt, rs.NextRow);
  const auto end = sol.row(sol.rows() - 1);
  state.assign(end.data(), end.data() + kNumStates);
  sens.assign(end.data() + kNumStates, end.data() + end.size());
  run.rows = sol.points;
  run.stats = sol.stats;
  return run;
}

}  // namespace

SegmentRun integrate_model(RunState& rs, ode::Method method, const OdeOptionSet& set, double t0,
                           double t1, std::vector<double>& state, ProgressLine* progress,
                           std::vector<double>* sensitivities) {
  check_state(method, state);
  if (sensitivities)
    return integrate_with_sensitivities(rs, method, set, t0, t1, state, *sensitivities, progress);
  SegmentRun run;
  // Where the model was evaluated last, while the run state still holds what that evaluation
  // left. An output point there (a step's end, where the methods that reuse their last stage
  // have just evaluated) is recorded without a second evaluation. A step that ends on a
  // switch evaluated just before it, so the point at the switch is evaluated afresh.
  struct {
    bool valid = false;
    double t = 0.0;
    std::array<double, kNumStates> y{};
  } last;
  // Where every output is a state, an evaluation leaves the outputs alone and a row recorded
  // at it forms them from the states; where the rows keep no temperature, an evaluation does
  // not look it up.
  plan_state_outputs(rs);
  const bool state_outputs = rs.outputs_are_states;
  const bool temperature = !rs.row_sink || rs.row_sink->records_inputs();
  ode::Problem problem;
  problem.f = [&rs, &last, state_outputs, temperature](double t, const ode::Vec& y,
                                                       ode::Vec& dydt) {
    last.valid = false;
    const auto ny = static_cast<std::size_t>(y.size());
    if (state_outputs)
      derivatives_at(rs, t, y.data(), ny, dydt.data(), temperature);
    else
      equations(rs, t, y.data(), ny, dydt.data());
    last.valid = true;
    last.t = t;
    std::memcpy(last.y.data(), y.data(), sizeof last.y);
  };
  problem.jac = [&rs, &last](double t, const ode::Vec& y, ode::Mat& J) {
    last.valid = false;  // the Jacobian refreshes the inputs at its own time
    model_jacobian(rs, t, y.data(), static_cast<std::size_t>(y.size()), J.data());
  };
  ode::Options opt = segment_options(rs, method, set);
  if (set.OutputFcn)
    opt.OutputFcn = [&rs, &run, &last, progress, state_outputs](double t, const ode::Vec& y,
                                                                ode::OutputEvent event) {
      const std::string_view flag = output_flag(event);
      if (last.valid && last.t == t && std::memcmp(last.y.data(), y.data(), sizeof last.y) == 0) {
        if (state_outputs) outputs_from_states(rs, last.y.data());
        WriteDataEvaluated(rs, t, flag);
      } else if (flag.empty() || flag == "init") {
        ++run.row_evaluations;
        last.valid = false;
        WriteData(rs, t, y.data(), static_cast<std::size_t>(y.size()), flag);
      }
      if (progress) progress->update(t);
    };
  const ode::Vec y0 = Eigen::Map<const ode::Vec>(state.data(), Eigen::Index(state.size()));
  const ode::Solution sol = solve_segment(rs, method, problem, t0, t1, y0, opt, rs.NextRow);
  const auto end = sol.row(sol.rows() - 1);
  state.assign(end.data(), end.data() + end.size());
  run.rows = sol.points;
  run.stats = sol.stats;
  return run;
}

}  // namespace pexa
