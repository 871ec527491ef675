#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "cycle/cycle_collocation.hpp"
#include "cycle/cycle_derivatives.hpp"
#include "cycle/cycle_seed.hpp"
#include "cycle/floquet.hpp"
#include "cycle/inputs_model.hpp"
#include "cycle/orbit_polish.hpp"
#include "cycle/period_sensitivity.hpp"
#include "cycle/phase_response.hpp"
#include "model/model_size.hpp"
#include "pexa/cycle.hpp"
#include "pexa/error.hpp"
#include "platform/host/memory.hpp"

namespace pexa {

using cycle::InputsModel;
using cycle::Mat;
using cycle::Vec;

struct FreeRunningCycle::Impl {
  Impl(InputsModel m, cycle::DenseTrack y) : model(std::move(m)), state(std::move(y)) {}
  InputsModel model;  // copied by every analysis, so that const calls share nothing
  double period = 0, collocation_period = 0;
  std::vector<double> start;
  Eigen::Index marker = 0;  // the state (0-based) at whose maximum the cycle starts
  RunResults cycle;
  std::size_t mesh_points = 0;
  double residual = 0;
  FloquetSummary floquet;
  Mat monodromy;
  // The state and adjoint along the cycle, made on first use by the phase response or the
  // sensitivities (once, whichever thread asks first).
  cycle::DenseTrack state;  // y(t) over one period
  mutable std::once_flag adjoint_made;
  mutable std::optional<cycle::AdjointTrack> adjoint_track;

  const cycle::AdjointTrack& adjoint() const {
    std::call_once(adjoint_made, [this] {
      InputsModel m = model;
      const Vec y0 = Eigen::Map<const Vec>(start.data(), Eigen::Index(start.size()));
      adjoint_track.emplace(cycle::adjoint_track(m, state, y0, period, monodromy, {1e-9, 1e-11}));
    });
    return *adjoint_track;
  }
};

namespace {

// The farthest from 1 that the multiplier along a cycle may lie.
constexpr double kTrivialTolerance = 1e-4;

void check_options(const CycleOptions& o) {
  if (!(o.days > 0) || !std::isfinite(o.days))
    throw Error("the seed run of the free-running cycle needs a positive number of days, not " +
                std::to_string(o.days));
  if (o.marker < 1 || o.marker > int(kNumStates))
    throw Error("the marker of the free-running cycle is a state number from 1 to 13, not " +
                std::to_string(o.marker));
  if (!(o.tolerance > 0) || !std::isfinite(o.tolerance))
    throw Error("the collocation tolerance of the free-running cycle must be a positive number");
}

// The most points the seed run may keep: its trajectory may take a quarter of the machine's
// memory, as a run's tables may (0: no limit).
std::size_t seed_point_limit() {
  return static_cast<std::size_t>(host::physical_memory_bytes() / 4 / cycle::kBytesPerPointOf13);
}

[[noreturn]] void seed_too_long(double days, std::size_t limit, const char* how) {
  char text[400];
  std::snprintf(text, sizeof text,
                "the seed run of the free-running cycle, %g days, %s more than the %zu points "
                "(%zu MB, a quarter of this machine's memory) that its trajectory may keep; "
                "lower days",
                days, how, limit, limit * cycle::kBytesPerPointOf13 / 1000000);
  throw Error(text);
}

}  // namespace

FreeRunningCycle free_running_cycle(const RunInputs& inputs, const CycleOptions& options) {
  check_options(options);
  const double hours = 24.0 * options.days;
  std::vector<double> light = cycle::constant_light(inputs, 0.0, hours);
  if (inputs.states.size() != kNumStates)
    throw Error("the model has 13 states but the state vector holds " +
                std::to_string(inputs.states.size()) + " values (States.txt)");
  InputsModel model = InputsModel::constant(inputs.params, light, inputs.operations);
  model.set_cancel(options.cancel);
  const Vec initial = Eigen::Map<const Vec>(inputs.states.data(), Eigen::Index(kNumStates));
  const auto marker = std::size_t(options.marker);

  // At least a point an hour: a run longer than the limit in hours cannot fit.
  const std::size_t limit = seed_point_limit();
  if (limit > 0 && hours > static_cast<double>(limit))
    seed_too_long(options.days, limit, "would keep at least a point an hour:");
  cycle::CycleSeed seed;
  try {
    seed = cycle::seed_cycle(model, initial, hours, marker, {1e-6, 1e-8}, limit);
  } catch (const cycle::TrajectoryTooLong&) {
    seed_too_long(options.days, limit, "kept");
  }
  const cycle::CollocatedCycle col =
      cycle::collocate_cycle(model, seed, marker, options.tolerance, options.max_points);
  const cycle::OrbitAccuracy tight;
  cycle::PolishedOrbit orbit;
  try {
    orbit = cycle::polish_orbit(model, col.start, 0.0, col.period, marker, tight);
  } catch (const Interrupted&) {
    throw;
  } catch (const Error& e) {
    throw Error(std::string("the free-running cycle was not found: ") + e.what());
  }
  // A periodic orbit has a multiplier 1 along itself (within about 1e-8 at the shooting's
  // tolerance); an equilibrium, which also meets the shooting's conditions with any period,
  // has none.
  const FloquetSummary floquet = cycle::floquet_multipliers(orbit.monodromy, orbit.period);
  if (!(floquet.trivial_distance <= kTrivialTolerance)) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "the free-running cycle was not found: the shooting ended on an equilibrium, "
                  "not a cycle (no Floquet multiplier at 1: the nearest lies %.3g from it); "
                  "the rhythm damps out under these inputs",
                  floquet.trivial_distance);
    throw Error(text);
  }

  auto impl = std::make_shared<FreeRunningCycle::Impl>(
      model, cycle::state_track(model, orbit.start, orbit.period, tight));
  impl->model.set_cancel(nullptr);  // the caller's flag lives for this call only
  impl->period = orbit.period;
  impl->collocation_period = col.period;
  impl->start.assign(orbit.start.data(), orbit.start.data() + orbit.start.size());
  impl->mesh_points = col.times.size();
  impl->residual = col.residual;
  impl->floquet = floquet;
  impl->monodromy = orbit.monodromy;
  impl->marker = Eigen::Index(marker - 1);

  // The refined cycle on the collocation mesh as a run's rows, in hours.
  RunResults& r = impl->cycle;
  const double stretch = orbit.period / col.period;
  r.operations = inputs.operations;
  r.time.reserve(col.times.size());
  r.data = Table(col.times.size(), inputs.operations.size());
  Vec y = Vec::Zero(Eigen::Index(kNumStates));
  for (std::size_t k = 0; k < col.times.size(); ++k) {
    const double t = k + 1 == col.times.size() ? orbit.period : col.times[k] * stretch;
    r.time.push_back(t);
    impl->state.at(t, y);
    const std::vector<double> out = model.outputs(t, y);
    std::copy(out.begin(), out.end(), r.data.row(k).begin());
  }
  r.light = Table(col.times.size(), light.size());
  for (std::size_t k = 0; k < col.times.size(); ++k)
    std::copy(light.begin(), light.end(), r.light->row(k).begin());
  return FreeRunningCycle(std::move(impl));
}

double FreeRunningCycle::period() const {
  return impl_->period;
}
double FreeRunningCycle::collocation_period() const {
  return impl_->collocation_period;
}
const RunResults& FreeRunningCycle::cycle() const {
  return impl_->cycle;
}
std::size_t FreeRunningCycle::mesh_points() const {
  return impl_->mesh_points;
}
double FreeRunningCycle::residual() const {
  return impl_->residual;
}
const std::vector<double>& FreeRunningCycle::start() const {
  return impl_->start;
}
const FloquetSummary& FreeRunningCycle::floquet() const {
  return impl_->floquet;
}

std::vector<PeriodSensitivity> FreeRunningCycle::period_sensitivities() const {
  InputsModel model = impl_->model;
  std::vector<PeriodSensitivity> out =
      cycle::period_sensitivities(model, impl_->state, impl_->adjoint().Z, impl_->period);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::fabs(a.normalised) > std::fabs(b.normalised);
  });
  return out;
}

CycleDerivatives FreeRunningCycle::derivatives(const std::vector<int>& params,
                                               const std::vector<int>& maxima,
                                               const std::vector<int>& minima) const {
  const cycle::CycleOrbit orbit{
      0.0, impl_->period,
      Eigen::Map<const Vec>(impl_->start.data(), Eigen::Index(impl_->start.size())), impl_->marker};
  return cycle::cycle_derivatives(impl_->model, orbit, impl_->cycle.operations, params, maxima,
                                  minima, {});
}

PhaseResponse FreeRunningCycle::phase_response(std::size_t points) const {
  if (points < 2) throw Error("the phase response needs at least 2 points over the cycle");
  InputsModel model = impl_->model;
  const Eigen::Index n = Eigen::Index(kNumStates);
  PhaseResponse pr;
  pr.period = impl_->period;
  pr.normalisation_error = impl_->adjoint().normalisation_spread;
  pr.Z = Table(points, kNumStates);
  Vec y(n), z(n), g(n);
  for (std::size_t j = 0; j < points; ++j) {
    const double t = pr.period * double(j) / double(points);
    impl_->state.at(t, y);
    impl_->adjoint().Z.at(t, z);
    model.dfdlight(t, y, g);
    pr.time.push_back(t);
    for (Eigen::Index i = 0; i < n; ++i) pr.Z.at(j, std::size_t(i)) = z(i);
    pr.light_response.push_back(z.dot(g));
  }
  return pr;
}

}  // namespace pexa
