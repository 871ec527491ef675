// The cycles a light/dark schedule entrains, followed in its period, intensity or photoperiod,
// and the edges of entrainment followed in two of them.

#include <cmath>
#include <memory>
#include <string>

#include "continuation/branch_rows.hpp"
#include "continuation/model_families.hpp"
#include "model/model_size.hpp"
#include "pexa/error.hpp"
#include "platform/continuation/bifurcation_curves.hpp"
#include "platform/continuation/forced_cycles.hpp"
#include "platform/numerics/error_norm.hpp"

namespace pexa {

using continuation::LightCycleFamily;
using cycle::Mat;
using cycle::Vec;

namespace {

// Seed runs of entrainment settle slowly near the edges: at least this many days.
constexpr double kSeedDays = 30;

void check_cycle(const LightCycle& c) {
  if (!(c.period > 0) || !std::isfinite(c.period))
    throw Error("the light cycle's period must be a positive number of hours, not " +
                std::to_string(c.period));
  if (!std::isfinite(c.intensity) || !std::isfinite(c.dark))
    throw Error("the light cycle's intensity and dark level must be finite");
  if (c.photoperiod && !(*c.photoperiod > 0 && *c.photoperiod < c.period))
    throw Error("photoperiod: " + std::to_string(*c.photoperiod) +
                " h must lie strictly between 0 and the period " + std::to_string(c.period) + " h");
  if (!c.photoperiod && !(c.photoperiod_fraction > 0 && c.photoperiod_fraction < 1))
    throw Error("photoperiod_fraction: " + std::to_string(c.photoperiod_fraction) +
                " must lie strictly between 0 and 1");
}

// The state at lights-on after `days` days of the cycle from the run's states, and the
// trajectory over the next period from there: the entrained cycle to start from.
dynamics::Trajectory entrained_seed(LightCycleFamily& f, const RunInputs& inputs, double days) {
  const dynamics::Accuracy acc{1e-8, 1e-10};
  const double P = f.forcing_period();
  Vec y = Eigen::Map<const Vec>(inputs.states.data(), Eigen::Index(kNumStates));
  const long cycles = std::max(2L, long(std::ceil(24.0 * days / P)));
  for (long k = 0; k < cycles; ++k) y = dynamics::flow(f, y, 0.0, P, acc);
  dynamics::Trajectory tr = dynamics::integrate(f, y, 0.0, P, acc);
  const Vec end = tr.y.col(tr.y.cols() - 1);
  const double moved = numerics::error_norm(end - y, y, y, 1.0, 1.0);
  if (!(moved < 1e-2))
    throw Error("the rhythm is not entrained by the light cycle of period " + std::to_string(P) +
                " h: after " + std::to_string(cycles) +
                " cycles its state at lights-on still "
                "moves by " +
                std::to_string(moved) + " (relative) from one cycle to the next");
  return tr;
}

LightCycleFamily with_cancel(LightCycleFamily f, const std::atomic<bool>* cancel) {
  f.model().set_cancel(cancel);
  return f;
}

// The engine's objects of an entrained branch, kept for the curves that start from its losses.
struct EntrainedBranch {
  EntrainedBranch(const RunInputs& inputs, const LightCycle& cycle, LightParameter parameter,
                  const ContinuationOptions& o, double days)
      : family(with_cancel(LightCycleFamily(inputs.params, inputs.operations, cycle, parameter),
                           o.cancel)),
        seed(entrained_seed(family, inputs, days)),
        path(family, settings(o), continuation::state_scale(seed.y), o.hi - o.lo) {
    const continuation::Point start = path.start(seed.t, seed.y);
    const Eigen::Index n = family.dimension();
    Vec d = Vec::Zero(n + 1);
    d(n) = 1;
    followed = continuation::follow_both(path, start, d, continuation::control_of(o));
  }

  static continuation::CycleSettings settings(const ContinuationOptions& o) {
    continuation::CycleSettings s;
    s.tolerance = o.tolerance;
    s.max_mesh = Eigen::Index(o.max_mesh);
    return s;
  }

  LightCycleFamily family;
  dynamics::Trajectory seed;
  continuation::ForcedCyclePath path;
  continuation::Followed followed;
};

BranchPoint entrained_row(EntrainedBranch& e, const continuation::Point& p) {
  const continuation::CycleState& s = e.path.state(p.id);
  const continuation::ScaledPieces& pieces = e.path.pieces_at(p.id);
  std::vector<double> t;
  t.reserve(s.orbit.x.size());
  for (double x : s.orbit.x) t.push_back(pieces.time(x));
  e.family.set_parameter(s.parameter);
  return continuation::cycle_row(e.family.model(), s, p, t, false);
}

std::unique_ptr<EntrainedBranch> follow_entrained(const RunInputs& inputs, const LightCycle& cycle,
                                                  LightParameter parameter,
                                                  const ContinuationOptions& o) {
  continuation::check_options(o, false);
  check_cycle(cycle);
  if (inputs.states.size() != kNumStates)
    throw Error("the model has 13 states but the state vector holds " +
                std::to_string(inputs.states.size()) + " values (States.txt)");
  const double days = std::max(o.days, kSeedDays);
  cycle::check_no_perturbation(inputs, 0.0, 24.0 * days, "the entrained cycle");
  continuation::check_memory(o, 2);
  LightCycleFamily probe(inputs.params, inputs.operations, cycle, parameter);
  continuation::check_start(light_parameter_name(parameter), probe.parameter(), o.lo, o.hi);
  if (parameter == LightParameter::period && cycle.photoperiod && !(*cycle.photoperiod < o.lo))
    throw Error("bounds: the periods must all be longer than the photoperiod of " +
                std::to_string(*cycle.photoperiod) + " h");
  if (parameter == LightParameter::photoperiod && !(o.lo > 0 && o.hi < cycle.period))
    throw Error("bounds: the photoperiods must lie strictly between 0 and the period " +
                std::to_string(cycle.period) + " h");
  return std::make_unique<EntrainedBranch>(inputs, cycle, parameter, o, days);
}

Branch public_branch(EntrainedBranch& e, LightParameter parameter, const RunInputs& inputs) {
  Branch out;
  out.kind = "entrained";
  out.parameter_name = light_parameter_name(parameter);
  out.operations = inputs.operations;
  continuation::fill_branch(e.followed, out,
                            [&](const continuation::Point& p) { return entrained_row(e, p); });
  return out;
}

}  // namespace

Branch entrainment_branch(const RunInputs& inputs, const LightCycle& cycle,
                          LightParameter parameter, const ContinuationOptions& o) {
  std::unique_ptr<EntrainedBranch> e = follow_entrained(inputs, cycle, parameter, o);
  return public_branch(*e, parameter, inputs);
}

EntrainmentRegion entrainment_region(const RunInputs& inputs, const LightCycle& cycle,
                                     LightParameter second, std::pair<double, double> periods,
                                     std::pair<double, double> seconds,
                                     const ContinuationOptions& options) {
  if (second == LightParameter::period)
    throw Error(
        "the second parameter of an entrainment region is the intensity or the "
        "photoperiod, not the period");
  if (!std::isfinite(seconds.first) || !std::isfinite(seconds.second) ||
      !(seconds.first < seconds.second))
    throw Error(std::string(light_parameter_name(second)) +
                "s: need two finite numbers, the smaller first");
  if (second == LightParameter::photoperiod &&
      !(seconds.first > 0 && seconds.second < periods.first))
    throw Error("photoperiods: must lie strictly between 0 and the shortest period");
  ContinuationOptions o = options;
  o.lo = periods.first;
  o.hi = periods.second;
  LightCycle base = cycle;
  if (second == LightParameter::photoperiod && !base.photoperiod)
    base.photoperiod = base.photoperiod_fraction * base.period;
  {
    LightCycleFamily probe(inputs.params, inputs.operations, base, LightParameter::period, second);
    continuation::check_start(light_parameter_name(second), probe.second(), seconds.first,
                              seconds.second);
  }
  std::unique_ptr<EntrainedBranch> e = follow_entrained(inputs, base, LightParameter::period, o);
  EntrainmentRegion region;
  region.second = second;
  region.start_branch = public_branch(*e, LightParameter::period, inputs);
  for (const continuation::Special& s : e->followed.specials) {
    if (!s.located) continue;
    if (s.kind != continuation::SpecialKind::fold && s.kind != continuation::SpecialKind::torus)
      continue;
    const bool fold = s.kind == continuation::SpecialKind::fold;
    LightCycle at = base;
    at.period = s.point.parameter;
    LightCycleFamily f = with_cancel(
        LightCycleFamily(inputs.params, inputs.operations, at, LightParameter::period, second),
        o.cancel);
    continuation::CurvePath curve(
        f, fold ? continuation::CurveType::fold : continuation::CurveType::torus,
        EntrainedBranch::settings(o), continuation::state_scale(e->seed.y), o.hi - o.lo,
        seconds.second - seconds.first);
    EntrainmentEdge edge;
    edge.kind = fold ? SpecialPointKind::fold : SpecialPointKind::torus;
    try {
      const continuation::Point first = curve.start(e->path.state(s.point.id).orbit);
      continuation::Control c = continuation::control_of(o);
      c.two_parameters = true;
      c.lo2 = seconds.first;
      c.hi2 = seconds.second;
      c.folds = false;
      c.locate = false;
      const Eigen::Index n = f.dimension();
      Vec d = Vec::Zero(n + 2);
      d(n + 1) = 1;
      const continuation::Followed b = continuation::follow_both(curve, first, d, c);
      for (const continuation::Point& p : b.points) {
        const continuation::CurveState& cs = curve.state(p.id);
        edge.points.push_back({p.parameter, p.second, cs.theta, cs.others_stable});
      }
      edge.first_end = continuation::end_of(b.first_end);
      edge.last_end = continuation::end_of(b.last_end);
    } catch (const Interrupted&) {
      throw;
    } catch (const Error& err) {
      edge.first_end = edge.last_end = {BranchEndKind::failure, err.what(), s.point.parameter};
    }
    region.edges.push_back(std::move(edge));
  }
  return region;
}

}  // namespace pexa
