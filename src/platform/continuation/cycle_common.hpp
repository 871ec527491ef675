#pragma once
// What the paths of free-running and of forced cycles share: the stability counts and test
// functions from the Floquet multipliers (a real multiplier through +1, a real one through
// -1, a complex pair through the unit circle; the trivial multiplier of an autonomous cycle
// does not count), the refinement of a collocated cycle by shooting, and small measures.

#include <optional>
#include <vector>

#include "platform/bvp/bvp.hpp"
#include "platform/continuation/cycles.hpp"
#include "platform/continuation/path.hpp"
#include "platform/dynamics/multipliers.hpp"
#include "platform/dynamics/shooting.hpp"

namespace pexa::continuation {

// A multiplier counts as complex when its imaginary part exceeds this relative to its modulus.
inline constexpr double kComplexMultiplier = 1e-7;

// Fills p.unstable and p.tests.
void classify_multipliers(const dynamics::Multipliers& mu, Point& p);

// The shooting from (y0, period) with `options`; nullopt when it does not converge (an
// interrupt goes on).
std::optional<dynamics::Shot> try_shoot(dynamics::System& system, const Vec& y0, double period,
                                        const dynamics::ShootingOptions& options);

// The cycle from (y0, period) by chord iterations with `chord`, else by Newton's method;
// nullopt when neither converges.
std::optional<dynamics::Shot> refine(dynamics::System& system, const Vec& y0, double period,
                                     dynamics::ShootingOptions options, const Mat& chord);

// The precise state of a special point from its shot: the multipliers of the monodromy matrix
// at the orbit found (tight), and the orbit's points from an integration over the period.
// nullopt when an integration fails.
struct PreciseOrbit {
  dynamics::Multipliers multipliers;
  dynamics::Trajectory trajectory;
};
std::optional<PreciseOrbit> precise_orbit(dynamics::System& system, const Vec& start, double period,
                                          bool autonomous, const dynamics::Accuracy& accuracy);

// A cycle on a mesh from points of a trajectory: x[keep[k]] and y.col(keep[k]), its slopes
// from `slope(x, y, out)` (the right-hand side in the mesh's scaled time).
template <class Slope>
bvp::Solution orbit_on(const std::vector<double>& x, const Mat& y,
                       const std::vector<Eigen::Index>& keep, Slope&& slope) {
  bvp::Solution s;
  s.y.resize(y.rows(), Eigen::Index(keep.size()));
  s.yp.resize(y.rows(), Eigen::Index(keep.size()));
  Vec d(y.rows());
  for (std::size_t k = 0; k < keep.size(); ++k) {
    const auto i = Eigen::Index(k);
    s.x.push_back(x[std::size_t(keep[k])]);
    s.y.col(i) = y.col(keep[k]);
    slope(s.x.back(), Vec(s.y.col(i)), d);
    s.yp.col(i) = d;
  }
  return s;
}

// The hyperplane normal . (u - base) = 0 of the arclength coordinates u = x / units
// (coefficientwise), as one over x.
dynamics::Hyperplane plane_in_units(const Vec& normal, const Vec& base, const Vec& units);

// What a crossing of each type is on a branch of cycles.
SpecialKind cycle_crossing_kind(Crossing c);

// The collocation's options of a continuation step: its tolerance, its largest mesh (grown by
// half at most from a guess of `guess_points`, when given), the system's cancel flag, merging
// once at most.
bvp::Options step_options(const CycleSettings& settings, const dynamics::System& system,
                          std::size_t guess_points = 0);

// The predictor from the parabola through the last three points ua, uz, uy (the latest
// first) at the chord length h beyond ua, the lengths measured along their chords; `linear`
// when the three do not make one.
Vec parabola_predictor(const Vec& ua, const Vec& uz, const Vec& uy, double h, const Vec& linear);

// The indices of at most `points` of `count` points, evenly strided, the last included.
std::vector<Eigen::Index> strided(Eigen::Index count, Eigen::Index points);

// The largest range of a component over the columns of y.
double amplitude_of(const Mat& y);

}  // namespace pexa::continuation
