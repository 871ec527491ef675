#include "platform/continuation/equilibria.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

#include "pexa/error.hpp"
#include "platform/numerics/error_norm.hpp"

namespace pexa::continuation {
namespace {

constexpr int kMaxIterations = 12;
constexpr double kConverged = 1e-11;
// A pair counts as complex when its imaginary part exceeds this relative to its modulus.
constexpr double kComplex = 1e-8;

bool complex_value(std::complex<double> z) {
  return std::fabs(z.imag()) > kComplex * std::max(std::abs(z), 1e-300);
}

}  // namespace

EquilibriumPath::EquilibriumPath(dynamics::Family& family, double state_scale,
                                 double parameter_scale)
    : fam_(family),
      n_(family.dimension()),
      sx_(state_scale),
      sp_(parameter_scale),
      f_(n_),
      fp_(n_),
      J_(n_, n_),
      G_(n_ + 1, n_ + 1) {}

Point EquilibriumPath::point_of(const Vec& x, double p, int iterations) {
  Point pt;
  pt.parameter = p;
  pt.u.resize(n_ + 1);
  pt.u.head(n_) = x / sx_;
  pt.u(n_) = p / sp_;
  pt.iterations = iterations;
  fam_.jacobian(0.0, x, J_);
  Eigen::EigenSolver<Mat> es(J_, false);
  pending_.x = x;
  pending_.eigenvalues.assign(es.eigenvalues().data(), es.eigenvalues().data() + n_);
  std::sort(pending_.eigenvalues.begin(), pending_.eigenvalues.end(),
            [](auto a, auto b) { return a.real() > b.real(); });
  // The test functions: the real part of the eigenvalue of each type nearest the axis.
  std::array<double, kCrossings> nearest;
  nearest.fill(INFINITY);
  for (const auto& z : pending_.eigenvalues) {
    const auto c = std::size_t(complex_value(z) ? Crossing::complex : Crossing::real);
    if (z.real() > 0) ++pt.unstable[c];
    if (std::fabs(z.real()) < nearest[c]) nearest[c] = std::fabs(z.real()), pt.tests[c] = z.real();
  }
  return pt;
}

namespace {

// The Newton homotopy from x0: f(x) - (1 - s) f(x0) = 0 holds at x0 for s = 0 and is the
// equilibrium's equation at s = 1. Following its solutions in s finds an equilibrium where
// Newton's method from x0 overshoots (an unstable equilibrium inside a cycle, say).
class Homotopy : public dynamics::Family {
 public:
  Homotopy(dynamics::Family& f, const Vec& x0) : f_(f), r0_(x0.size()) { f_.f(0.0, x0, r0_); }
  Eigen::Index dimension() const override { return f_.dimension(); }
  const std::vector<double>& switches() const override { return f_.switches(); }
  void f(double t, const Vec& y, Vec& d) override {
    f_.f(t, y, d);
    d -= (1 - s_) * r0_;
  }
  void jacobian(double t, const Vec& y, Mat& J) override { f_.jacobian(t, y, J); }
  double parameter() const override { return s_; }
  void set_parameter(double s) override { s_ = s; }
  void dfdparameter(double, const Vec&, Vec& out) override { out = r0_; }

 private:
  dynamics::Family& f_;
  Vec r0_;
  double s_ = 0;
};

}  // namespace

Point EquilibriumPath::start(const Vec& x0) {
  if (std::optional<Point> p = newton_from(x0)) return *p;
  Homotopy h(fam_, x0);
  EquilibriumPath path(h, sx_, 1.0);
  Control c;
  c.lo = -1;
  c.hi = 1;
  c.locate = false;
  c.max_points = 200;
  Vec d = Vec::Zero(n_ + 1);
  d(n_) = 1;
  const Trace t = follow(path, path.newton_from(x0).value(), d, c);
  if (t.end.kind == EndKind::bound && t.points.back().parameter == 1.0)
    if (std::optional<Point> p = newton_from(path.state(t.points.back().id).x)) return *p;
  throw Error(
      "no equilibrium is found near the start (Newton's method does not converge, nor "
      "the homotopy from it)");
}

std::optional<Point> EquilibriumPath::newton_from(const Vec& x0) {
  Vec x = x0;
  const double p = fam_.parameter();
  for (int it = 0; it < 60; ++it) {
    fam_.f(0.0, x, f_);
    fam_.jacobian(0.0, x, J_);
    const Vec dx = J_.fullPivLu().solve(f_);
    if (!dx.allFinite()) break;
    // Damped: halve the step until the residual falls.
    const double r0 = f_.norm();
    double step = 1;
    Vec trial = x - dx;
    for (int k = 0; k < 20; ++k) {
      fam_.f(0.0, trial, f_);
      if (f_.allFinite() && f_.norm() <= r0) break;
      step *= 0.5;
      trial = x - step * dx;
    }
    x = trial;
    if (step == 1 && numerics::error_norm(dx, x, x, 1.0, sx_) < kConverged) {
      Point pt = point_of(x, p, it + 1);
      keep(pt);
      return pt;
    }
  }
  return std::nullopt;
}

std::optional<Point> EquilibriumPath::correct(Vec x, double p, const Vec* normal, const Vec* base) {
  Vec rhs(n_ + 1), u(n_ + 1), delta(n_ + 1);
  for (int it = 1; it <= kMaxIterations; ++it) {
    fam_.set_parameter(p);
    fam_.f(0.0, x, f_);
    fam_.jacobian(0.0, x, J_);
    fam_.dfdparameter(0.0, x, fp_);
    G_.topLeftCorner(n_, n_) = J_;
    G_.topRightCorner(n_, 1) = fp_;
    rhs.head(n_) = f_;
    if (normal) {
      u.head(n_) = x / sx_;
      u(n_) = p / sp_;
      G_.bottomLeftCorner(1, n_) = normal->head(n_).transpose() / sx_;
      G_(n_, n_) = (*normal)(n_) / sp_;
      rhs(n_) = normal->dot(u - *base);
    } else {
      G_.bottomRows(1).setZero();
      G_(n_, n_) = 1;
      rhs(n_) = 0;
    }
    delta = G_.partialPivLu().solve(rhs);
    if (!delta.allFinite()) return std::nullopt;
    x -= delta.head(n_);
    p -= delta(n_);
    const double step =
        std::max((delta.head(n_) / sx_).lpNorm<Eigen::Infinity>(), std::fabs(delta(n_)) / sp_);
    if (step < kConverged) {
      fam_.set_parameter(p);
      fam_.f(0.0, x, f_);
      if (!f_.allFinite()) return std::nullopt;
      return point_of(x, p, it);
    }
  }
  return std::nullopt;
}

std::optional<Point> EquilibriumPath::trial(const Point& from, const Point*, const Vec& d, double h,
                                            std::optional<Fix> fix) {
  const Vec base = from.u + h * d;
  const Vec x = base.head(n_) * sx_;
  if (fix) return correct(x, fix->value, nullptr, nullptr);
  return correct(x, base(n_) * sp_, &d, &base);
}

std::optional<Point> EquilibriumPath::between(const Point& a, const Point& b, double fraction) {
  const Vec chord = b.u - a.u;
  const Vec normal = chord.normalized();
  const Vec base = a.u + fraction * chord;
  return correct(base.head(n_) * sx_, base(n_) * sp_, &normal, &base);
}

void EquilibriumPath::keep(Point& p) {
  p.id = states_.size();
  states_.push_back(pending_);
}

SpecialKind EquilibriumPath::crossing_kind(Crossing c) const {
  return c == Crossing::complex ? SpecialKind::hopf : SpecialKind::branch_point;
}

HopfData EquilibriumPath::hopf(const Point& p) {
  const EquilibriumState& s = states_.at(p.id);
  std::complex<double> best(0, 0);
  for (const auto& z : s.eigenvalues)
    if (complex_value(z) && z.imag() > 0 &&
        (best == 0.0 || std::fabs(z.real()) < std::fabs(best.real())))
      best = z;
  const double keep = fam_.parameter();
  fam_.set_parameter(p.parameter);
  HopfData h = hopf_data(fam_, s.x, best);
  fam_.set_parameter(keep);
  return h;
}

}  // namespace pexa::continuation
