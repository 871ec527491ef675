#include <algorithm>
#include <cmath>
#include <sstream>

#include "pexa/error.hpp"
#include "platform/continuation/path.hpp"
#include "platform/continuation/search.hpp"

namespace pexa::continuation {
namespace {

// Steps that turn by more than this (the cosine of the angle between successive secants) are
// retried shorter: the predictor has jumped, or is about to jump, to another branch.
constexpr double kMinCosine = 0.9;

class Follower {
 public:
  Follower(Path& path, const Control& c) : path_(path), c_(c) {}

  Trace run(const Point& start, const Vec& direction) {
    Trace t;
    t.points.push_back(start);
    Vec d = direction.normalized();
    double h = std::clamp(c_.initial_step, c_.min_step, c_.max_step);
    for (;;) {
      if (c_.cancelled && c_.cancelled()) throw Interrupted("interrupted");
      if (t.points.size() > c_.max_points) {
        flush(t);
        t.end = {EndKind::max_points,
                 "the branch holds " + std::to_string(c_.max_points) + " points on this side",
                 t.points.back().parameter};
        return t;
      }
      const Point& from = t.points.back();
      const Point* prev = t.points.size() > 1 ? &t.points[t.points.size() - 2] : nullptr;
      std::optional<Point> next = path_.trial(from, prev, d, h, std::nullopt);
      bool last = false;
      if (next) {
        if (const std::optional<Fix> bound = crossed(*next)) {
          // Onto the bound that the step crosses, exactly; from a point on it, nowhere.
          next = path_.trial(from, prev, d, h, bound);
          last = next.has_value() && !crossed(*next);
          if (next && !last) next.reset();
          if (last && (next->u - from.u).norm() <= 1e-12 * from.u.norm()) {
            flush(t);
            t.end = {EndKind::bound, "the branch starts on its bound " + figure(from.parameter),
                     from.parameter};
            return t;
          }
        }
      }
      Vec step;
      if (next) step = next->u - from.u;
      // The corrector moved far from the predictor, or the branch turned sharply: another
      // branch may have been reached, or be near.
      // (The first step's direction is given, not a secant: its corrector may move far.)
      const bool jumped = next && prev && !last && (next->u - from.u - h * d).norm() > h;
      const bool turned = next && prev && step.norm() > 0 && step.normalized().dot(d) < kMinCosine;
      // Never back along the branch: at the smallest steps that is the corrector's noise.
      const bool back = next && prev && step.dot(d) <= 0;
      if (!next || ((jumped || turned) && h > c_.min_step) || back || step.norm() == 0) {
        if (h <= c_.min_step) {
          flush(t);
          t.end = {EndKind::failure,
                   "the corrector does not converge beyond parameter " + figure(from.parameter) +
                       " even with the smallest step",
                   from.parameter};
          return t;
        }
        h = std::max(0.5 * h, c_.min_step);
        continue;
      }
      path_.keep(*next);
      t.points.push_back(*next);
      const std::size_t k = t.points.size() - 1;
      d = step.normalized();
      notice(t, k);
      if (last) {
        flush(t);
        const bool second = c_.two_parameters && (next->second <= c_.lo2 || next->second >= c_.hi2);
        t.end = {EndKind::bound,
                 second ? "the second parameter reached its bound " + figure(next->second)
                        : "the parameter reached its bound " + figure(next->parameter),
                 second ? next->second : next->parameter};
        return t;
      }
      if (std::optional<End> e = path_.end_at(t.points[k], &t.points[k - 1])) {
        flush(t);
        t.end = *e;
        return t;
      }
      const int it = t.points[k].iterations;
      h = std::min(h * (it <= 3 ? 1.5 : it <= 5 ? 1.0 : 0.7), c_.max_step);
    }
  }

 private:
  Path& path_;
  const Control& c_;

  // The bound a point lies beyond, if any.
  std::optional<Fix> crossed(const Point& p) const {
    constexpr double kSlack = 1e-12;
    const double r = kSlack * (c_.hi - c_.lo);
    if (p.parameter > c_.hi + r) return Fix{0, c_.hi};
    if (p.parameter < c_.lo - r) return Fix{0, c_.lo};
    if (!c_.two_parameters) return std::nullopt;
    const double r2 = kSlack * (c_.hi2 - c_.lo2);
    if (p.second > c_.hi2 + r2) return Fix{1, c_.hi2};
    if (p.second < c_.lo2 - r2) return Fix{1, c_.lo2};
    return std::nullopt;
  }

  double tolerance(double parameter) const {
    return c_.location_tolerance * std::max(std::fabs(parameter), c_.hi - c_.lo);
  }

  // A real crossing waits one step: at a fold the real eigenvalue (multiplier) crosses with
  // it, and the fold shows only once the parameter has turned.
  std::optional<std::size_t> pending_real_;

  // The special points between point k - 1 and point k (a fold between k - 2 and k).
  void notice(Trace& t, std::size_t k) {
    const Point& a = t.points[k - 1];
    const Point& b = t.points[k];
    if (k >= 2 && c_.folds) {
      const Point& z = t.points[k - 2];
      if ((b.parameter - a.parameter) * (a.parameter - z.parameter) < 0)
        t.specials.push_back(locate_fold(z, a, b, k - 2));
    }
    if (pending_real_ && *pending_real_ + 2 == k) flush(t);
    for (std::size_t c = 0; c < kCrossings; ++c) {
      if (a.unstable[c] == b.unstable[c]) continue;
      if (Crossing(c) == Crossing::real)
        pending_real_ = k - 1;
      else if (std::optional<Special> s = locate_crossing(a, b, k - 1, Crossing(c)))
        t.specials.push_back(*s);
    }
  }

  // The pending real crossing, unless a fold straddles it.
  void flush(Trace& t) {
    if (!pending_real_) return;
    const std::size_t j = *pending_real_;
    pending_real_.reset();
    for (const Special& s : t.specials)
      if (s.kind == SpecialKind::fold && s.after + 1 >= j && s.after <= j) return;
    if (std::optional<Special> s = locate_crossing(t.points[j], t.points[j + 1], j, Crossing::real))
      t.specials.push_back(*s);
  }

  // The extremum of the parameter along the chord from z through a to b.
  Special locate_fold(const Point& z, const Point& a, const Point& b, std::size_t after) {
    const double sign = a.parameter > z.parameter ? 1.0 : -1.0;  // a maximum, or a minimum
    const double x0 = (a.u - z.u).norm() / ((a.u - z.u).norm() + (b.u - a.u).norm());
    Special s{SpecialKind::fold, a, after, false};
    std::optional<Point> best;
    double best_value = -INFINITY;
    auto g = [&](double x) -> std::optional<double> {
      std::optional<Point> p = path_.between(z, b, x);
      if (!p) return std::nullopt;
      const double v = sign * p->parameter;
      if (v > best_value) {
        best_value = v;
        best = p;
        path_.keep(*best);
      }
      return v;
    };
    // Near the extremum the parameter is quadratic in the chord's fraction: it moves by about
    // `span` over half the chord, so a fraction within sqrt(tol / 4 span) of the extremum
    // leaves the parameter within tol of it.
    const double span =
        std::max(std::fabs(a.parameter - z.parameter), std::fabs(b.parameter - a.parameter));
    const double tol = std::sqrt(tolerance(a.parameter) / std::max(4 * span, 1e-300));
    const std::optional<double> ga = g(x0);
    if (!ga) return s;
    const SearchResult r = find_maximum(g, x0, *ga, sign * z.parameter, sign * b.parameter,
                                        std::clamp(tol, 1e-12, 0.05));
    s.located = r.converged && best.has_value();
    if (best) s.point = *best;
    return s;
  }

  // nullopt when the precise solves at both ends find no crossing: the branch points' own
  // (approximate) stability counts disagreed with them about one of the ends.
  std::optional<Special> locate_crossing(const Point& a, const Point& b, std::size_t after,
                                         Crossing c) {
    Special s{path_.crossing_kind(c), a, after, false};
    if (!c_.locate) return s;
    std::optional<Point> pa = path_.between(a, b, 0), pb = path_.between(a, b, 1);
    if (!pa || !pb) return s;
    const double ga = pa->tests[std::size_t(c)], gb = pb->tests[std::size_t(c)];
    if ((ga > 0) == (gb > 0)) return std::nullopt;
    std::optional<Point> last;
    double last_x = -1;
    auto g = [&](double x) -> std::optional<double> {
      last = path_.between(a, b, x);
      last_x = x;
      if (!last) return std::nullopt;
      return last->tests[std::size_t(c)];
    };
    const double dp = std::fabs(b.parameter - a.parameter);
    const double tol = tolerance(a.parameter) / std::max(dp, 1e-300);
    const SearchResult r = find_zero(g, ga, gb, std::clamp(tol, 1e-14, 0.05));
    if (last_x != r.x) last = path_.between(a, b, r.x);
    if (!last) return s;
    path_.keep(*last);
    s.point = *last;
    s.located = r.converged;
    return s;
  }
};

}  // namespace

std::string figure(double v) {
  std::ostringstream o;
  o.precision(10);
  o << v;
  return o.str();
}

Trace follow(Path& path, const Point& start, const Vec& direction, const Control& control) {
  if (!(control.hi > control.lo)) throw Error("the bounds of the parameter must increase");
  return Follower(path, control).run(start, direction);
}

Followed follow_both(Path& path, const Point& start, const Vec& direction, const Control& control) {
  const Trace back = follow(path, start, -direction, control);
  const Trace ahead = follow(path, start, direction, control);
  Followed b;
  const std::size_t B = back.points.size() - 1;
  b.points.assign(back.points.rbegin(), back.points.rend());
  b.points.insert(b.points.end(), ahead.points.begin() + 1, ahead.points.end());
  b.start = B;
  for (auto it = back.specials.rbegin(); it != back.specials.rend(); ++it) {
    Special s = *it;
    // A fold spans three points, a crossing two: their first point, counted from the front.
    s.after = B - s.after - (s.kind == SpecialKind::fold ? 2 : 1);
    b.specials.push_back(s);
  }
  for (Special s : ahead.specials) {
    s.after += B;
    b.specials.push_back(s);
  }
  std::stable_sort(b.specials.begin(), b.specials.end(),
                   [](const Special& x, const Special& y) { return x.after < y.after; });
  b.first_end = back.end;
  b.last_end = ahead.end;
  return b;
}

}  // namespace pexa::continuation
