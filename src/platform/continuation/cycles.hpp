#pragma once
// Branches of the free-running cycles of an autonomous family. A cycle is the periodic
// boundary-value problem in scaled time s = t / T on [0, 1], y' = T f(y, parameter), with
// y(0) = y(1) and the phase condition of the free-running cycle: the start at a maximum of one
// component (f_m(y(0)) = 0). The period and the parameter are unknowns of the collocation
// solver, and the pseudo-arclength condition over (y(0), T, parameter) is one more boundary
// condition, so that the solver's own mesh selection adapts the mesh from point to point.
//
// The corrector is the shooting Newton on the same unknowns and conditions (the flow over T
// back to y(0), the anchor, the arclength hyperplane), iterated as chord iterations whose
// Jacobian is the collocation's linearised flow along the last cycle: only the flow is
// integrated, at the tight tolerance, so the period and start are as accurate as that
// integration. Where the shooting does not converge (a strongly unstable cycle, a long period),
// the collocation solves the step instead, its mesh adapted from the last cycle's. The
// multipliers of a branch point are those of the collocation's linearised flow along it
// (fourth order in the mesh). Special points are solved by full Newton shooting with the
// parameter free, their multipliers from the monodromy matrix at the tight tolerance.
//
// The branch ends at a Hopf point, where the amplitude goes to zero at a finite period, or
// where the period grows without bound (a homoclinic orbit or a cycle born on an invariant
// circle), besides the bounds of the parameter.

#include <complex>
#include <optional>
#include <vector>

#include "platform/bvp/unknown_parameters.hpp"
#include "platform/continuation/lyapunov.hpp"
#include "platform/continuation/path.hpp"
#include "platform/dynamics/flow.hpp"
#include "platform/dynamics/multipliers.hpp"

namespace pexa::continuation {

struct CycleSettings {
  Eigen::Index anchor = 0;       // the component whose maximum is the start (0-based)
  double tolerance = 1e-3;       // the collocation's residual tolerance
  Eigen::Index max_mesh = 5000;  // the collocation's largest mesh
  dynamics::Accuracy accuracy;   // of the refinement and the special points
  // The branch ends at a Hopf point once the amplitude falls below this fraction of the
  // largest amplitude seen on it.
  double hopf_amplitude = 0.02;
  // ... and where the period exceeds this many times the start's.
  double period_limit = 20;
};

struct CycleState {
  double parameter = 0;
  double period = 0;              // by shooting (else the collocation's)
  Vec start;                      // y(0)
  bool refined = false;           // whether the shooting converged
  bvp::Solution orbit;            // the cycle on a mesh: x in [0, 1], y and y' there
  double collocation_period = 0;  // the period that `orbit` is scaled by
  // The collocation's linearised flow over the cycle, (y, T, parameter) square.
  Mat transfer;
  dynamics::Multipliers multipliers;
  bool precise = false;  // multipliers from the tight monodromy (special points)
  double amplitude = 0;  // the largest range of a component over the cycle
};

class CyclePath : public Path {
 public:
  // `scales`: of the states, the period and the parameter in the arclength coordinates.
  CyclePath(dynamics::Family& family, const CycleSettings& settings, double state_scale,
            double period_scale, double parameter_scale);

  // The cycle near `guess` (x in [0, 1], the states) with period `period` at the family's
  // current parameter, kept. pexa::Error when the collocation does not converge.
  Point start(const bvp::Solution& guess, double period);
  // The first cycle of the branch born at a Hopf point (x, parameter) with its data, of
  // amplitude about `amplitude` (in the states' units), kept; `direction` is then the branch's
  // direction away from the Hopf point. pexa::Error when it cannot be solved.
  Point start_at_hopf(const Vec& x, double parameter, const HopfData& hopf, double amplitude,
                      Vec& direction);

  const CycleState& state(std::size_t id) const { return states_[id]; }

  std::optional<Point> trial(const Point& from, const Point* prev, const Vec& d, double h,
                             std::optional<Fix> fix) override;
  std::optional<Point> between(const Point& a, const Point& b, double fraction) override;
  void keep(Point& p) override;
  SpecialKind crossing_kind(Crossing c) const override;
  std::optional<End> end_at(const Point& p, const Point* prev) override;

 private:
  dynamics::Family& fam_;
  CycleSettings set_;
  Eigen::Index n_;
  double sy_, sT_, sp_;
  Vec units_;  // of the arclength coordinates: sy_ for each state, sT_, sp_
  std::vector<CycleState> states_;
  CycleState pending_;
  // The point before each on its side of the branch (the trial's `prev`, or the Hopf point's
  // zero-amplitude cycle before the first point from it).
  std::vector<std::optional<std::size_t>> before_;
  std::optional<std::size_t> pending_before_;
  double start_period_ = 0, largest_amplitude_ = 0;
  Vec f_, fp_;
  Mat J_;

  // The cycle's boundary-value problem with (T, parameter) unknown and the arclength
  // condition normal . (u - base) = 0, or the parameter at `fixed`.
  bvp::ParamProblem problem(const Vec* normal, const Vec* base, std::optional<double> fixed);
  bvp::Options options(std::size_t guess_points = 0) const;  // step_options
  // The collocation from `guess` with (T, parameter) = p0, then refined. nullopt when the
  // collocation fails.
  std::optional<Point> collocate(const bvp::Solution& guess, const Vec& p0, const Vec* normal,
                                 const Vec* base, std::optional<double> fixed);
  // The shooting from (y0, T, parameter) = the raw predictor with the chord Jacobian of point
  // `from`; nullopt when it does not converge.
  std::optional<Point> shoot_from(const CycleState& from, const Vec& y0, double T, double p,
                                  const Vec* normal, const Vec* base, std::optional<double> fixed);
  // The multipliers and linearised flow of `s` from its orbit.
  void linearise(CycleState& s);
  // The points `keep` of a trajectory over one period as a cycle in scaled time.
  bvp::Solution scaled_orbit(const dynamics::Trajectory& tr, double period,
                             const std::vector<Eigen::Index>& keep);
  // The Hopf point of the equilibria near `at`, where the branch ends at `s`: its parameter
  // and the period 2 pi / omega there.
  std::optional<std::pair<double, double>> hopf_near(const CycleState& s, double at);
  Point point_of(const CycleState& s, int iterations) const;
  Vec coordinates(const Vec& y0, double T, double p) const;
};

}  // namespace pexa::continuation
