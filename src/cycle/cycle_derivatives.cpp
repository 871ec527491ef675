#include "cycle/cycle_derivatives.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "cycle/parameter_flow.hpp"
#include "model/output_operations.hpp"
#include "pexa/error.hpp"

namespace pexa::cycle {
namespace {

// t within [t0, t0 + period); a time within rounding of the period's end is its start.
double on_cycle(double t, double t0, double period) {
  double s = std::fmod(t - t0, period);
  if (s < 0) s += period;
  if (period - s <= 1e-9 * period) s = 0;
  return t0 + s;
}

// Parameter numbers (1-based) as indices of the model's parameters; pexa::Error naming one
// outside 1 ... count.
std::vector<Eigen::Index> parameter_indices(const std::vector<int>& params, std::size_t count) {
  std::vector<Eigen::Index> out;
  for (int p : params) {
    if (p < 1 || std::size_t(p) > count)
      throw Error("parameter number " + std::to_string(p) + " is outside 1 ... " +
                  std::to_string(count));
    out.push_back(Eigen::Index(p - 1));
  }
  return out;
}

// The requests for the maxima of the states of result columns `maxima` and the minima of
// those of `minima`, in that order.
std::vector<ExtremumRequest> extremum_requests(const std::vector<int>& operations,
                                               const std::vector<int>& maxima,
                                               const std::vector<int>& minima) {
  std::vector<ExtremumRequest> out;
  for (int c : maxima) out.push_back({state_of_column(operations, c), Extremum::maximum});
  for (int c : minima) out.push_back({state_of_column(operations, c), Extremum::minimum});
  return out;
}

// The public form of a motion whose extrema were asked for as the maxima of `maxima` columns
// first, then the minima.
CycleDerivatives derivatives_of(const CycleMotion& motion, const std::vector<int>& params,
                                std::size_t maxima) {
  CycleDerivatives out;
  out.params = params;
  out.start = Table(std::size_t(motion.start.rows()), params.size());
  for (std::size_t i = 0; i < out.start.rows(); ++i)
    for (std::size_t c = 0; c < params.size(); ++c)
      out.start.at(i, c) = motion.start(Eigen::Index(i), Eigen::Index(c));
  out.period.assign(motion.period.data(), motion.period.data() + motion.period.size());
  out.maxima.assign(motion.extrema.begin(), motion.extrema.begin() + std::ptrdiff_t(maxima));
  out.minima.assign(motion.extrema.begin() + std::ptrdiff_t(maxima), motion.extrema.end());
  return out;
}

}  // namespace

Eigen::Index state_of_column(const std::vector<int>& operations, int column) {
  if (column < 1 || std::size_t(column) > operations.size())
    throw Error("column " + std::to_string(column) + " is not a column of the cycle's results (" +
                std::to_string(operations.size()) + " columns)");
  const int state = state_of_operation(operations[std::size_t(column - 1)]);
  if (state < 0)
    throw Error("column " + std::to_string(column) + " reports operation " +
                std::to_string(operations[std::size_t(column - 1)]) +
                ", not a state: the time of a maximum is measured on a state");
  return state;
}

CycleMotion cycle_motion(InputsModel& model, const CycleOrbit& orbit,
                         const std::vector<Eigen::Index>& params,
                         const std::vector<ExtremumRequest>& extrema, const OrbitAccuracy& acc) {
  const Eigen::Index n = orbit.start.size(), np = Eigen::Index(params.size());
  const double t0 = orbit.t0, T = orbit.period;

  // Where the extrema lie, then the flow with its sensitivities through them in time order.
  std::vector<double> times;
  std::vector<bool> at_switch;
  CycleMotion out;
  if (!extrema.empty()) {
    const Trajectory tr = integrate_orbit(model, orbit.start, t0, T, acc);
    for (const ExtremumRequest& r : extrema) {
      const CycleMaximum m = maximum_of(model, tr, r.state, acc, r.kind);
      times.push_back(on_cycle(m.t, t0, T));
      at_switch.push_back(m.at_switch);
      out.extrema.push_back({times.back() - t0, m.y(r.state), {}, {}});
    }
  }
  if (np == 0) {  // where the extrema lie, and no derivative
    out.start = Mat(n, 0);
    out.period = Vec(0);
    return out;
  }
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  ParameterFlow flow = parameter_flow_start(t0, orbit.start, params);
  std::vector<ParameterFlow> at(times.size());
  for (std::size_t k : order) {
    advance(model, flow, times[k], acc);
    at[k] = flow;
  }
  advance(model, flow, t0 + T, acc);

  Mat J(n, n), Fp;
  Vec f(n);
  if (orbit.marker < 0) {
    out.start = (Mat::Identity(n, n) - flow.Phi).fullPivLu().solve(flow.S);
    out.period = Vec::Zero(np);
  } else {
    const Eigen::Index m = orbit.marker;
    Mat G = Mat::Zero(n + 1, n + 1), rhs(n + 1, np);
    model.f(t0 + T, flow.y, f);
    G.topLeftCorner(n, n) = flow.Phi - Mat::Identity(n, n);
    G.topRightCorner(n, 1) = f;
    model.jacobian(t0, orbit.start, J);
    model.dfdparams(t0, orbit.start, Fp);
    G.bottomLeftCorner(1, n) = J.row(m);
    rhs.topRows(n) = -flow.S;
    for (Eigen::Index c = 0; c < np; ++c) rhs(n, c) = -Fp(m, params[std::size_t(c)]);
    const Mat sol = G.fullPivLu().solve(rhs);
    out.start = sol.topRows(n);
    out.period = sol.row(n).transpose();
  }

  for (std::size_t k = 0; k < extrema.size(); ++k) {
    const ParameterFlow& p = at[k];
    const Eigen::Index j = extrema[k].state;
    const Mat d = p.Phi * out.start + p.S;
    model.f(p.t, p.y, f);
    model.jacobian(p.t, p.y, J);
    model.dfdparams(p.t, p.y, Fp);
    const double curvature = J.row(j).dot(f);
    CycleExtremum& e = out.extrema[k];
    for (Eigen::Index c = 0; c < np; ++c) {
      // At a switch the extremum stays with the switch, whose time does not move.
      const double moved = J.row(j).dot(d.col(c)) + Fp(j, params[std::size_t(c)]);
      e.dtime_dp.push_back(at_switch[k] ? 0.0 : -moved / curvature);
      e.dvalue_dp.push_back(d(j, c));
    }
  }
  return out;
}

CycleDerivatives cycle_derivatives(InputsModel model, const CycleOrbit& orbit,
                                   const std::vector<int>& operations,
                                   const std::vector<int>& params, const std::vector<int>& maxima,
                                   const std::vector<int>& minima, const OrbitAccuracy& acc) {
  const std::vector<Eigen::Index> which = parameter_indices(params, model.params().size());
  const std::vector<ExtremumRequest> extrema = extremum_requests(operations, maxima, minima);
  return derivatives_of(cycle_motion(model, orbit, which, extrema, acc), params, maxima.size());
}

}  // namespace pexa::cycle
