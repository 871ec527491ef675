#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/cycle_derivatives.hpp"
#include "cycle/cycle_maximum.hpp"
#include "cycle/floquet.hpp"
#include "cycle/inputs_model.hpp"
#include "cycle/orbit_polish.hpp"
#include "cycle/parameter_flow.hpp"
#include "model/model_size.hpp"
#include "model/output_operations.hpp"
#include "pexa/cycle.hpp"
#include "pexa/error.hpp"
#include "platform/numerics/error_norm.hpp"

namespace pexa {

using cycle::InputsModel;
using cycle::Mat;
using cycle::Vec;

struct EntrainedCycle::Impl {
  InputsModel model;  // copied by every analysis, so that const calls share nothing
  std::vector<int> operations;
  double t0 = 0, period = 0;
  std::vector<double> start;
  FloquetSummary floquet;
};

namespace {

const cycle::OrbitAccuracy kTight{};
// A settling run stops once a period returns within this (relative to each state, or to 1):
// close enough for Newton's method on the flow to converge in a few steps.
constexpr double kSettled = 1e-3;

cycle::CycleOrbit orbit_of(const EntrainedCycle::Impl& c) {
  return {c.t0, c.period, Eigen::Map<const Vec>(c.start.data(), Eigen::Index(c.start.size())), -1};
}

cycle::CycleMaximum maximum_on(InputsModel& model, const EntrainedCycle::Impl& c, Eigen::Index j) {
  const Vec y0 = Eigen::Map<const Vec>(c.start.data(), Eigen::Index(c.start.size()));
  const cycle::Trajectory tr = cycle::integrate_orbit(model, y0, c.t0, c.period, kTight);
  cycle::CycleMaximum m = cycle::maximum_of(model, tr, j, kTight);
  m.t = c.t0 + std::fmod(std::fmod(m.t - c.t0, c.period) + c.period, c.period);
  return m;
}

// The cycle through y0 at t0 refined over `period`, as the analyses keep it.
// `hint` ends the message of a refinement that fails.
EntrainedCycle refined(InputsModel model, std::vector<int> operations, Vec y0, double t0,
                       double period, const char* hint) {
  cycle::PolishedOrbit orbit;
  try {
    orbit = cycle::polish_orbit(model, y0, t0, period, std::nullopt, kTight);
  } catch (const Error& e) {
    throw Error(std::string("the entrained cycle could not be refined: ") + e.what() + hint);
  }
  y0 = orbit.start;
  auto impl = std::make_shared<EntrainedCycle::Impl>(
      EntrainedCycle::Impl{std::move(model),
                           std::move(operations),
                           t0,
                           period,
                           {y0.data(), y0.data() + y0.size()},
                           cycle::floquet_multipliers(orbit.monodromy, period, false)});
  return EntrainedCycle(std::move(impl));
}

// The rows of `light` that make its first period [0, period), repeated `count` times: the row
// in force at 0 (the first row when all start later), then those within the period.
Table periodic_light(const Table& light, double period, std::size_t count) {
  std::size_t first = 0;
  for (std::size_t r = 0; r < light.rows(); ++r)
    if (light.at(r, 0) <= 0) first = r;
  std::vector<std::size_t> rows{first};
  for (std::size_t r = 0; r < light.rows(); ++r)
    if (light.at(r, 0) > 0 && light.at(r, 0) < period) rows.push_back(r);
  Table out(rows.size() * count, light.cols());
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t o = k * rows.size() + i;
      std::copy(light.row(rows[i]).begin(), light.row(rows[i]).end(), out.row(o).begin());
      out.at(o, 0) = (i == 0 ? 0.0 : light.at(rows[i], 0)) + double(k) * period;
    }
  return out;
}

}  // namespace

EntrainedCycle entrained_cycle(const RunInputs& inputs, const RunResults& lc) {
  if (lc.time.size() < 2 || lc.data.rows() != lc.time.size())
    throw Error(
        "the entrained cycle needs the results of a limit-cycle search: at least two "
        "rows of times and states");
  const double t0 = lc.time.front(), period = lc.time.back() - t0;
  if (!(period > 0)) throw Error("the limit cycle's times must increase");
  cycle::check_no_perturbation(inputs, t0, t0 + period, "the entrained cycle");
  if (!inputs.light) throw Error("the model needs a light schedule: LD.txt is missing");
  Vec y0 = Vec::Zero(Eigen::Index(kNumStates));
  std::vector<bool> seen(kNumStates, false);
  for (std::size_t c = 0; c < lc.operations.size(); ++c) {
    const int s = state_of_operation(lc.operations[c]);
    if (s >= 0) {
      y0(s) = lc.data.at(0, c);
      seen[std::size_t(s)] = true;
    }
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end())
    throw Error(
        "the limit cycle's results must hold the 13 states (operations 1 to 10, 31, 35, "
        "39)");
  InputsModel model(inputs.params, *inputs.light, lc.operations);
  return refined(std::move(model), lc.operations, y0, t0, period,
                 " (is the limit cycle a cycle of these inputs?)");
}

EntrainedCycle entrained_cycle(const RunInputs& inputs, double period,
                               const EntrainmentOptions& options) {
  if (!(period > 0) || !std::isfinite(period))
    throw Error("the period of the entraining schedule must be a positive number of hours, not " +
                std::to_string(period));
  if (!(options.periods >= 1) || !std::isfinite(options.periods))
    throw Error("the run that settles onto the entrained cycle needs at least one period");
  if (!inputs.light || inputs.light->rows() == 0 || inputs.light->cols() < 2)
    throw Error("the model needs a light schedule: LD.txt is missing or holds no numbers");
  if (inputs.states.size() != kNumStates)
    throw Error("the model has 13 states but the state vector holds " +
                std::to_string(inputs.states.size()) + " values (States.txt)");
  cycle::check_no_perturbation(inputs, 0.0, period, "the entrained cycle");
  // The schedule repeats: each period of the settling run is the flow over [0, period).
  InputsModel model(inputs.params, periodic_light(*inputs.light, period, 2), inputs.operations);
  Vec y = Eigen::Map<const Vec>(inputs.states.data(), Eigen::Index(kNumStates));
  const auto most = std::size_t(std::ceil(options.periods));
  for (std::size_t k = 0; k < most; ++k) {
    const Vec next = cycle::flow(model, y, 0.0, period, {1e-8, 1e-10});
    // The error norm with both tolerances 1: each state's change over its size, or over 1.
    const double defect = numerics::error_norm(next - y, next, next, 1.0, 1.0);
    y = next;
    if (defect < kSettled) break;
  }
  return refined(std::move(model), inputs.operations, y, 0.0, period,
                 " (no cycle of that period near where the settling run ended: no entrainment?)");
}

double EntrainedCycle::period() const {
  return impl_->period;
}
double EntrainedCycle::start_time() const {
  return impl_->t0;
}
const std::vector<double>& EntrainedCycle::start() const {
  return impl_->start;
}
const FloquetSummary& EntrainedCycle::floquet() const {
  return impl_->floquet;
}

double EntrainedCycle::time_of_maximum(int column) const {
  InputsModel model = impl_->model;
  return maximum_on(model, *impl_, cycle::state_of_column(impl_->operations, column)).t - impl_->t0;
}

std::vector<PhaseSensitivity> EntrainedCycle::phase_sensitivities(int column) const {
  InputsModel model = impl_->model;
  const Eigen::Index j = cycle::state_of_column(impl_->operations, column);
  const std::vector<Eigen::Index> all = cycle::all_parameters(model);
  const cycle::CycleMotion motion =
      cycle::cycle_motion(model, orbit_of(*impl_), all, {{j, cycle::Extremum::maximum}}, kTight);
  std::vector<PhaseSensitivity> out;
  const std::vector<double>& params = model.params();
  for (std::size_t k = 0; k < params.size(); ++k) {
    PhaseSensitivity s;
    s.param = int(k + 1);
    s.value = params[k];
    s.dt_dp = motion.extrema[0].dtime_dp[k];
    s.per_relative_change = s.value * s.dt_dp;
    out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::fabs(a.per_relative_change) > std::fabs(b.per_relative_change);
  });
  return out;
}

CycleDerivatives EntrainedCycle::derivatives(const std::vector<int>& params,
                                             const std::vector<int>& maxima,
                                             const std::vector<int>& minima) const {
  return cycle::cycle_derivatives(impl_->model, orbit_of(*impl_), impl_->operations, params, maxima,
                                  minima, kTight);
}

}  // namespace pexa
