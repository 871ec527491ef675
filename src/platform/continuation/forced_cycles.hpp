#pragma once
// Branches of the cycles a periodic forcing entrains, in the forcing's parameter (its period,
// its strength, the length of one of its pieces). The cycle is the periodic boundary-value
// problem over one period in piecewise scaled time (scaled_pieces.hpp), so the forcing's
// switches stay breakpoints of the mesh wherever the parameter moves them; the parameter is
// the collocation's one unknown constant and the pseudo-arclength condition over (y(0),
// parameter) one more boundary condition. As for free-running cycles (cycles.hpp), a step is
// made by Broyden-updated chord iterations of the shooting Newton whose Jacobian is the
// collocation's linearised flow along the last cycle, the collocation solving it where they do
// not converge; the multipliers are the linearised flow's; special points are solved by
// shooting with the parameter free, their multipliers from the tight monodromy.
//
// Entrainment is lost where the cycle loses its stability: at a fold (the entrained cycle
// meets an unstable one and both vanish: the phase starts to slip) or at a torus bifurcation
// (a complex pair of multipliers leaves the unit circle: the rhythm starts to wobble against
// the forcing). The branch stops there, two points past it.

#include <optional>
#include <vector>

#include "platform/bvp/unknown_parameters.hpp"
#include "platform/continuation/cycles.hpp"
#include "platform/continuation/scaled_pieces.hpp"

namespace pexa::continuation {

class ForcedCyclePath : public Path {
 public:
  // `stop_at_loss`: end the branch once two points in a row are unstable.
  ForcedCyclePath(dynamics::ForcedFamily& family, const CycleSettings& settings, double state_scale,
                  double parameter_scale, bool stop_at_loss = true);

  // The cycle near `orbit` (a trajectory over one period, t from 0 to the forcing period) at
  // the family's current parameter, kept. pexa::Error when the collocation does not converge.
  Point start(const std::vector<double>& t, const Mat& y);

  // x: scaled time in [0, K] (K pieces); `period` is the forcing period.
  const CycleState& state(std::size_t id) const { return states_[id]; }
  const ScaledPieces& pieces_at(std::size_t id) const { return pieces_[id]; }

  std::optional<Point> trial(const Point& from, const Point* prev, const Vec& d, double h,
                             std::optional<Fix> fix) override;
  std::optional<Point> between(const Point& a, const Point& b, double fraction) override;
  void keep(Point& p) override;
  SpecialKind crossing_kind(Crossing c) const override;
  std::optional<End> end_at(const Point& p, const Point* prev) override;

 private:
  dynamics::ForcedFamily& fam_;
  CycleSettings set_;
  bool stop_at_loss_;
  Eigen::Index n_;
  double sy_, sp_;
  Vec units_;  // of the arclength coordinates: sy_ for each state, sp_
  std::vector<CycleState> states_;
  std::vector<ScaledPieces> pieces_;
  std::vector<std::optional<std::size_t>> before_;  // the point before each on its side
  std::optional<std::size_t> pending_before_;
  CycleState pending_;
  ScaledPieces pending_pieces_, work_;
  Vec f_, fp_, ft_;
  Mat J_;

  // The cycle's boundary-value problem with the parameter unknown and the arclength condition
  // normal . (u - base) = 0, or the parameter at `fixed`; its pieces follow the parameter.
  bvp::ParamProblem problem(const Vec* normal, const Vec* base, std::optional<double> fixed);
  // A step's collocation options (step_options) with the pieces' ends as breakpoints.
  bvp::Options options(std::size_t guess_points = 0) const;
  void at(double p);
  std::optional<Point> collocate(const bvp::Solution& guess, double p0, const Vec* normal,
                                 const Vec* base, std::optional<double> fixed);
  std::optional<Point> shoot_from(const CycleState& from, const Vec& y0, double p,
                                  const Vec* normal, const Vec* base, std::optional<double> fixed);
  // The multipliers and linearised flow of the pending state from its orbit.
  void linearise(CycleState& s);
  // At most `points` of a trajectory over one period as a cycle in the pieces' scaled time.
  bvp::Solution scaled_orbit(const ScaledPieces& pieces, const dynamics::Trajectory& tr,
                             Eigen::Index points);
  Point point_of(const CycleState& s, int iterations) const;
  Vec coordinates(const Vec& y0, double p) const;
};

}  // namespace pexa::continuation
