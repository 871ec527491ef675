#pragma once
// Pseudo-arclength continuation (Keller 1977) of a branch of solutions G(u, parameter) = 0:
// from a point, a predictor along the secant of the last two points (along a given direction
// at the start), corrected on the hyperplane through the predicted point normal to that
// direction, so that the branch is followed through folds where the parameter turns back.
// The step grows after easy corrections and shrinks after failures and sharp turns.
//
// What a kind of branch is (equilibria, free-running cycles, forced cycles, curves of
// bifurcation points) is a Path: its corrector, its precise solve between two points, its
// stability counts and test functions, and how it may end. The driver (`follow`) does the
// stepping, stops at the bounds of the parameter, notices special points between consecutive
// points and locates them:
// - a fold, where the parameter turns back: the extremum of the parameter along the branch;
// - a crossing, where the count of unstable eigenvalues (or multipliers) of one type changes:
//   a zero of that type's test function.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/numerics/types.hpp"

namespace pexa::continuation {

using namespace numerics::types;

// The types of eigenvalues (of an equilibrium) or multipliers (of a cycle) that cross the
// boundary of stability: a real one through 0 (+1), a real one through -1 (a cycle's only),
// and a complex pair.
enum class Crossing { real, flip, complex };
inline constexpr std::size_t kCrossings = 3;

struct Point {
  std::size_t id = 0;  // the path's record of its solution
  double parameter = 0;
  double second = 0;  // a curve's second parameter
  Vec u;              // the arclength coordinates: scaled, the parameter among them
  // How many eigenvalues or multipliers of each crossing type lie on the unstable side.
  std::array<int, kCrossings> unstable{};
  // Each crossing type's test function: the signed distance from the boundary of stability of
  // the eigenvalue (multiplier) of that type nearest it, 0 at a crossing.
  std::array<double, kCrossings> tests{};
  int iterations = 0;  // the corrector's: easy steps grow
};

enum class SpecialKind { fold, branch_point, hopf, period_doubling, torus };

struct Special {
  SpecialKind kind = SpecialKind::fold;
  Point point;            // located
  std::size_t after = 0;  // the index (in the trace) of the branch point before it
  bool located = true;    // false: the search did not converge; `point` is its best estimate
};

enum class EndKind {
  bound,            // the parameter reached a bound
  max_points,       // the branch holds as many points as allowed
  hopf,             // a cycle's amplitude went to zero at a finite period
  infinite_period,  // a cycle's period grew without bound
  loss,             // the solution lost its stability (a forced cycle: entrainment lost)
  failure,          // the corrector failed even with the smallest step
};

struct End {
  EndKind kind = EndKind::bound;
  std::string message;   // what happened, for every kind
  double parameter = 0;  // where: the bound, the extrapolated Hopf point, the last point
};

// A coordinate held at a value (a bound): the parameter (0) or a curve's second one (1).
struct Fix {
  int which = 0;
  double value = 0;
};

class Path {
 public:
  virtual ~Path() = default;
  // A corrected point from point `from` (`prev`: the one before it on this side, if any) at
  // arclength h along the unit direction d; with `fix`, at that coordinate's value instead of
  // on the arclength hyperplane. The path holds the result's solution as pending until the
  // next call. nullopt when the corrector fails.
  virtual std::optional<Point> trial(const Point& from, const Point* prev, const Vec& d, double h,
                                     std::optional<Fix> fix) = 0;
  // The point on the branch between a and b at `fraction` of the chord from a to b, solved as
  // accurately as special points are located (its solution pending).
  virtual std::optional<Point> between(const Point& a, const Point& b, double fraction) = 0;
  // The pending solution kept; the point gets its id.
  virtual void keep(Point& p) = 0;
  // What a crossing of that type is on this kind of branch.
  virtual SpecialKind crossing_kind(Crossing c) const = 0;
  // Where the branch ends at a kept point, if it does (beyond the bounds and the count).
  virtual std::optional<End> end_at(const Point& p, const Point* prev) = 0;
};

struct Control {
  double lo = 0, hi = 1;        // the parameter's bounds
  bool two_parameters = false;  // a curve: its second parameter is bounded too
  double lo2 = 0, hi2 = 1;
  double initial_step = 0.02;  // in the arclength coordinates
  double min_step = 1e-7;
  double max_step = 0.2;
  std::size_t max_points = 500;  // on each side of the start
  // The precision of located points in the parameter, relative to max(|parameter|, hi - lo).
  double location_tolerance = 1e-9;
  // Whether the crossings are located (else noticed between two points only), and whether
  // the parameter turning back is a fold (not on a curve of special points, which may turn).
  bool locate = true;
  bool folds = true;
  // Asked between steps; true stops the branch with pexa::Interrupted.
  std::function<bool()> cancelled;
};

struct Trace {
  std::vector<Point> points;  // the start first
  std::vector<Special> specials;
  End end;
};

// Follows the branch from `start` (kept) along `direction` (unit, in the arclength
// coordinates).
Trace follow(Path& path, const Point& start, const Vec& direction, const Control& control);

// Both sides of a branch in one order: from the end reached against `direction` through the
// start to the end reached along it.
struct Followed {
  std::vector<Point> points;
  std::vector<Special> specials;  // in the points' order; `after` indexes `points`
  std::size_t start = 0;          // the index of the start
  End first_end, last_end;        // at points.front() and points.back()
};

Followed follow_both(Path& path, const Point& start, const Vec& direction, const Control& control);

// A number in a message about a branch, to ten digits.
std::string figure(double v);

}  // namespace pexa::continuation
