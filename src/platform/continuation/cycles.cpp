#include "platform/continuation/cycles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pexa/error.hpp"
#include "platform/bvp/linearisation.hpp"
#include "platform/continuation/cycle_common.hpp"
#include "platform/continuation/equilibria.hpp"
#include "platform/dynamics/shooting.hpp"

namespace pexa::continuation {
namespace {

// Whether a cycle on a mesh starts in the lower half of its anchor's range: solved from a
// minimum of the anchor (where f_m vanishes too), it is the same cycle seen from the other
// side of a Hopf point, which the branch went through.
bool starts_low(const Mat& y, Eigen::Index anchor) {
  const auto a = y.row(anchor);
  return a(0) < 0.5 * (a.maxCoeff() + a.minCoeff());
}

}  // namespace

CyclePath::CyclePath(dynamics::Family& family, const CycleSettings& settings, double state_scale,
                     double period_scale, double parameter_scale)
    : fam_(family),
      set_(settings),
      n_(family.dimension()),
      sy_(state_scale),
      sT_(period_scale),
      sp_(parameter_scale),
      units_(n_ + 2),
      f_(n_),
      fp_(n_),
      J_(n_, n_) {
  units_ << Vec::Constant(n_, sy_), sT_, sp_;
  if (set_.anchor < 0 || set_.anchor >= n_) throw Error("the anchor of a cycle is not a component");
}

Vec CyclePath::coordinates(const Vec& y0, double T, double p) const {
  Vec u(n_ + 2);
  u.head(n_) = y0 / sy_;
  u(n_) = T / sT_;
  u(n_ + 1) = p / sp_;
  return u;
}

Point CyclePath::point_of(const CycleState& s, int iterations) const {
  Point p;
  p.parameter = s.parameter;
  // Branch points step in the collocation's coordinates, special points sit in the refined
  // ones: the two differ by the collocation's error, far below any step.
  p.u = s.precise ? coordinates(s.start, s.period, s.parameter)
                  : coordinates(s.orbit.y.col(0), s.collocation_period, s.parameter);
  p.iterations = iterations;
  classify_multipliers(s.multipliers, p);
  return p;
}

bvp::ParamProblem CyclePath::problem(const Vec* normal, const Vec* base,
                                     std::optional<double> fixed) {
  const Eigen::Index n = n_, m = set_.anchor;
  bvp::ParamProblem q;
  q.n = n;
  q.np = 2;
  // p = (T, parameter).
  q.f = [this](double, const Vec& y, const Vec& p, Vec& dydx) {
    fam_.set_parameter(p(1));
    fam_.f(0.0, y, f_);
    dydx = p(0) * f_;
  };
  q.jac = [this](double, const Vec& y, const Vec& p, Mat& dfdy, Mat& dfdp) {
    fam_.set_parameter(p(1));
    fam_.f_and_dfdparameter(0.0, y, f_, fp_);
    fam_.jacobian(0.0, y, J_);
    dfdy = p(0) * J_;
    dfdp.col(0) = f_;
    dfdp.col(1) = p(0) * fp_;
  };
  q.bc = [this, n, m, normal, base, fixed](const Vec& ya, const Vec& yb, const Vec& p, Vec& res) {
    fam_.set_parameter(p(1));
    fam_.f(0.0, ya, f_);
    res.head(n) = ya - yb;
    res(n) = f_(m);
    res(n + 1) = normal ? normal->dot(coordinates(ya, p(0), p(1)) - *base) : p(1) - *fixed;
  };
  q.bcjac = [this, n, m, normal](const Vec& ya, const Vec&, const Vec& p, Mat& dya, Mat& dyb,
                                 Mat& dp) {
    fam_.set_parameter(p(1));
    fam_.jacobian(0.0, ya, J_);
    fam_.dfdparameter(0.0, ya, fp_);
    dya.setZero();
    dya.topRows(n).setIdentity();
    dya.row(n) = J_.row(m);
    dyb.setZero();
    dyb.topRows(n) = -Mat::Identity(n, n);
    dp.setZero();
    dp(n, 1) = fp_(m);
    if (normal) {
      dya.row(n + 1) = normal->head(n).transpose() / sy_;
      dp(n + 1, 0) = (*normal)(n) / sT_;
      dp(n + 1, 1) = (*normal)(n + 1) / sp_;
    } else {
      dp(n + 1, 1) = 1;
    }
  };
  return q;
}

bvp::Options CyclePath::options(std::size_t guess_points) const {
  return step_options(set_, fam_, guess_points);
}

void CyclePath::linearise(CycleState& s) {
  bvp::ParamSolution at;
  at.solution = s.orbit;
  at.p.resize(2);
  at.p << s.collocation_period, s.parameter;
  s.transfer = bvp::transfer(problem(nullptr, nullptr, s.parameter), at, options());
  s.multipliers = dynamics::multipliers(s.transfer.topLeftCorner(n_, n_), true);
}

std::optional<Point> CyclePath::collocate(const bvp::Solution& guess, const Vec& p0,
                                          const Vec* normal, const Vec* base,
                                          std::optional<double> fixed) {
  const Eigen::Index n = n_, m = set_.anchor;
  const bvp::ParamProblem q = problem(normal, base, fixed);
  bvp::ParamSolution sol;
  try {
    sol = bvp::solve(q, guess, p0, options(guess.x.size()));
    if (sol.solution.status != bvp::Status::converged || !(sol.p(0) > 0)) return std::nullopt;
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  }
  if (starts_low(sol.solution.y, m)) return std::nullopt;
  CycleState& s = pending_;
  s.parameter = sol.p(1);
  s.collocation_period = sol.p(0);
  s.orbit = std::move(sol.solution);
  s.precise = false;
  s.amplitude = amplitude_of(s.orbit.y);
  fam_.set_parameter(s.parameter);
  try {
    linearise(s);
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  }
  // The refinement: chord iterations with the collocation's Jacobian of the shooting residual.
  const Vec y0 = s.orbit.y.col(0);
  fam_.jacobian(0.0, y0, J_);
  Mat C = Mat::Zero(n + 1, n + 1);
  C.topLeftCorner(n, n) = s.transfer.topLeftCorner(n, n) - Mat::Identity(n, n);
  C.topRightCorner(n, 1) = s.transfer.block(0, n, n, 1);
  C.bottomLeftCorner(1, n) = J_.row(m);
  dynamics::ShootingOptions so;
  so.anchor = m;
  so.accuracy = set_.accuracy;
  const std::optional<dynamics::Shot> shot = refine(fam_, y0, s.collocation_period, so, C);
  s.refined = shot.has_value();
  s.start = shot ? shot->start : y0;
  s.period = shot ? shot->period : s.collocation_period;
  return point_of(s, int(s.orbit.stats.newton_iterations));
}

std::optional<Point> CyclePath::shoot_from(const CycleState& from, const Vec& y0, double T,
                                           double p, const Vec* normal, const Vec* base,
                                           std::optional<double> fixed) {
  const Eigen::Index n = n_, m = set_.anchor;
  const bool free = !fixed;
  // The chord Jacobian: the last cycle's linearised flow, the anchor's and the hyperplane's
  // rows at the predictor.
  fam_.set_parameter(free ? p : *fixed);
  fam_.jacobian(0.0, y0, J_);
  const Eigen::Index q = free ? n + 2 : n + 1;
  Mat C = Mat::Zero(q, q);
  C.topLeftCorner(n, n + 1) = from.transfer.topLeftCorner(n, n + 1);
  C.topLeftCorner(n, n) -= Mat::Identity(n, n);
  C.block(n, 0, 1, n) = J_.row(m);
  dynamics::Hyperplane plane;
  if (free) {
    fam_.dfdparameter(0.0, y0, fp_);
    C.block(0, n + 1, n, 1) = from.transfer.block(0, n + 1, n, 1);
    C(n, n + 1) = fp_(m);
    C.block(n + 1, 0, 1, n) = normal->head(n).transpose() / sy_;
    C(n + 1, n) = (*normal)(n) / sT_;
    C(n + 1, n + 1) = (*normal)(n + 1) / sp_;
    plane = plane_in_units(*normal, *base, units_);
  }
  dynamics::ShootingOptions so;
  so.anchor = m;
  so.accuracy = set_.accuracy;
  so.chord = &C;
  if (free) {
    so.family = &fam_;
    so.plane = &plane;
  }
  dynamics::Trajectory tr;
  so.trajectory = &tr;
  const std::optional<dynamics::Shot> found = try_shoot(fam_, y0, T, so);
  if (!found) return std::nullopt;
  const dynamics::Shot& shot = *found;
  CycleState& s = pending_;
  s.parameter = free ? shot.parameter : *fixed;
  fam_.set_parameter(s.parameter);
  s.period = s.collocation_period = shot.period;
  s.start = shot.start;
  s.refined = true;
  s.precise = false;
  // The cycle on the integrator's points, at most kMeshPoints of them, for its linearisation.
  constexpr Eigen::Index kMeshPoints = 128;
  s.orbit = scaled_orbit(tr, shot.period, strided(tr.y.cols(), kMeshPoints));
  s.amplitude = amplitude_of(s.orbit.y);
  if (starts_low(s.orbit.y, m)) return std::nullopt;
  try {
    linearise(s);
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  }
  // Chord iterations take two more than Newton's method: a first correction, then steps
  // below the tolerance.
  return point_of(s, shot.iterations - 2);
}

Point CyclePath::start(const bvp::Solution& guess, double period) {
  Vec p0(2);
  p0 << period, fam_.parameter();
  std::optional<Point> p = collocate(guess, p0, nullptr, nullptr, fam_.parameter());
  if (!p) throw Error("the cycle to start the branch from was not found by collocation");
  keep(*p);
  start_period_ = states_[p->id].period;
  largest_amplitude_ = states_[p->id].amplitude;
  return *p;
}

Point CyclePath::start_at_hopf(const Vec& x, double parameter, const HopfData& hopf,
                               double amplitude, Vec& direction) {
  const Eigen::Index m = set_.anchor;
  CVec q = hopf.q;
  if (!(std::abs(q(m)) > 1e-6 * q.cwiseAbs().maxCoeff()))
    throw Error("the anchor component does not oscillate at the Hopf point: choose another one");
  q *= std::conj(q(m)) / std::abs(q(m));  // the anchor at its maximum at s = 0
  const double eps = amplitude / q.cwiseAbs().maxCoeff();
  const double T = 2 * std::numbers::pi / hopf.omega;
  // The branch starts from the equilibrium as a cycle of zero amplitude...
  constexpr int kPoints = 41;
  CycleState h;
  h.parameter = parameter;
  h.period = h.collocation_period = T;
  h.start = x;
  h.refined = true;
  h.orbit.x.resize(kPoints);
  h.orbit.y.resize(n_, kPoints);
  h.orbit.yp = Mat::Zero(n_, kPoints);
  bvp::Solution guess = h.orbit;
  guess.yp.resize(n_, kPoints);
  for (int k = 0; k < kPoints; ++k) {
    const double s = double(k) / (kPoints - 1);
    const std::complex<double> e = std::polar(1.0, 2 * std::numbers::pi * s);
    h.orbit.x[std::size_t(k)] = guess.x[std::size_t(k)] = s;
    h.orbit.y.col(k) = x;
    guess.y.col(k) = x + eps * (q * e).real();
    guess.yp.col(k) = eps * 2 * std::numbers::pi * (q * e * std::complex<double>(0, 1)).real();
  }
  pending_ = h;
  Point hp = point_of(h, 0);
  keep(hp);
  // ... to the first one along the eigenvector's plane, at the distance of its amplitude.
  Vec du = Vec::Zero(n_ + 2);
  du.head(n_) = eps * q.real() / sy_;
  const Vec d = du.normalized(), base = hp.u + du;
  Vec p0(2);
  p0 << T, parameter;
  fam_.set_parameter(parameter);
  std::optional<Point> p = collocate(guess, p0, &d, &base, std::nullopt);
  if (!p) throw Error("the first cycle of the branch from the Hopf point was not found");
  keep(*p);
  before_[p->id] = hp.id;
  direction = (p->u - hp.u).normalized();
  start_period_ = T;
  largest_amplitude_ = states_[p->id].amplitude;
  return *p;
}

std::optional<Point> CyclePath::trial(const Point& from, const Point* prev, const Vec& d, double h,
                                      std::optional<Fix> fix) {
  const CycleState& A = states_[from.id];
  const Vec base = from.u + h * d;
  const std::optional<double> fixed = fix ? std::optional(fix->value) : std::nullopt;
  const std::optional<std::size_t> z = prev ? std::optional(prev->id) : before_[from.id];
  pending_before_ = z;
  // By shooting from the predictor, the last cycle's linearised flow its Jacobian...
  if (A.transfer.size()) {
    Vec start = base;
    if (prev && before_[prev->id]) {
      auto u = [&](const CycleState& c) { return coordinates(c.start, c.period, c.parameter); };
      start =
          parabola_predictor(u(A), u(states_[prev->id]), u(states_[*before_[prev->id]]), h, base);
    }
    const double p = fixed ? *fixed : start(n_ + 1) * sp_;
    if (std::optional<Point> pt = shoot_from(A, start.head(n_) * sy_, start(n_) * sT_, p,
                                             fixed ? nullptr : &d, &base, fixed))
      return pt;
  }
  // ... else by collocation from the secant through the two last cycles, whole.
  bvp::Solution guess = A.orbit;
  Vec p0(2);
  p0 << A.collocation_period, A.parameter;
  if (z) {
    const CycleState& Z = states_[*z];
    const Vec uz = coordinates(Z.orbit.y.col(0), Z.collocation_period, Z.parameter);
    const double alpha = h / (from.u - uz).norm();
    guess.y = A.orbit.y + alpha * (A.orbit.y - bvp::evaluate(Z.orbit, A.orbit.x));
    p0(0) += alpha * (A.collocation_period - Z.collocation_period);
    p0(1) += alpha * (A.parameter - Z.parameter);
  } else {
    guess.y.colwise() += h * sy_ * d.head(n_);
    p0(0) += h * sT_ * d(n_);
    p0(1) += h * sp_ * d(n_ + 1);
  }
  if (fixed) {
    p0(1) = *fixed;
    return collocate(guess, p0, nullptr, nullptr, fixed);
  }
  return collocate(guess, p0, &d, &base, std::nullopt);
}

std::optional<Point> CyclePath::between(const Point& a, const Point& b, double fraction) {
  const CycleState& A = states_[a.id];
  const CycleState& B = states_[b.id];
  const Vec chord = b.u - a.u;
  const Vec normal = chord.normalized(), base = a.u + fraction * chord;
  const dynamics::Hyperplane plane = plane_in_units(normal, base, units_);
  const Vec y0 = (1 - fraction) * A.start + fraction * B.start;
  const double T = (1 - fraction) * A.period + fraction * B.period;
  fam_.set_parameter((1 - fraction) * A.parameter + fraction * B.parameter);
  dynamics::ShootingOptions so;
  so.anchor = set_.anchor;
  so.accuracy = set_.accuracy;
  so.family = &fam_;
  so.plane = &plane;
  CycleState& s = pending_;
  const std::optional<dynamics::Shot> shot = try_shoot(fam_, y0, T, so);
  if (!shot) return std::nullopt;
  fam_.set_parameter(shot->parameter);
  // The monodromy at the orbit found (the shooting's is at its last iterate but one).
  std::optional<PreciseOrbit> precise =
      precise_orbit(fam_, shot->start, shot->period, true, set_.accuracy);
  if (!precise) return std::nullopt;
  s.parameter = shot->parameter;
  s.period = s.collocation_period = shot->period;
  s.start = shot->start;
  s.multipliers = std::move(precise->multipliers);
  s.orbit = scaled_orbit(precise->trajectory, s.period,
                         strided(precise->trajectory.y.cols(), precise->trajectory.y.cols()));
  s.refined = s.precise = true;
  s.amplitude = amplitude_of(s.orbit.y);
  return point_of(s, 0);
}

void CyclePath::keep(Point& p) {
  p.id = states_.size();
  states_.push_back(pending_);
  before_.push_back(pending_before_);
  pending_before_.reset();
}

SpecialKind CyclePath::crossing_kind(Crossing c) const {
  return cycle_crossing_kind(c);
}

bvp::Solution CyclePath::scaled_orbit(const dynamics::Trajectory& tr, double period,
                                      const std::vector<Eigen::Index>& keep) {
  std::vector<double> x;
  for (double t : tr.t) x.push_back(t / period);
  x.back() = 1.0;
  return orbit_on(x, tr.y, keep, [&](double, const Vec& y, Vec& d) {
    fam_.f(0.0, y, d);
    d *= period;
  });
}

std::optional<std::pair<double, double>> CyclePath::hopf_near(const CycleState& s, double at) {
  const double keep = fam_.parameter();
  std::optional<std::pair<double, double>> out;
  try {
    fam_.set_parameter(at);
    const Vec mean = s.orbit.y.rowwise().mean();
    EquilibriumPath eq(fam_, std::max(mean.lpNorm<Eigen::Infinity>(), 1e-9), sp_);
    const Point start = eq.start(mean);
    Control c;
    const double reach = std::max(4 * std::fabs(s.parameter - at), 1e-6 * sp_);
    c.lo = at - reach;
    c.hi = at + reach;
    c.initial_step = 0.25 * reach / sp_;
    c.max_step = c.initial_step;
    c.max_points = 20;
    Vec d = Vec::Zero(n_ + 1);
    d(n_) = 1;
    const Followed b = follow_both(eq, start, d, c);
    double best = INFINITY;
    for (const Special& h : b.specials) {
      if (h.kind != SpecialKind::hopf || !h.located) continue;
      if (std::fabs(h.point.parameter - at) < best) {
        best = std::fabs(h.point.parameter - at);
        out = {h.point.parameter, 2 * std::numbers::pi / eq.hopf(h.point).omega};
      }
    }
  } catch (const Interrupted&) {
    throw;
  } catch (const Error&) {
  }
  fam_.set_parameter(keep);
  return out;
}

std::optional<End> CyclePath::end_at(const Point& p, const Point* prev) {
  const CycleState& s = states_[p.id];
  largest_amplitude_ = std::max(largest_amplitude_, s.amplitude);
  if (s.amplitude < set_.hopf_amplitude * largest_amplitude_) {
    // The amplitude grows as the square root of the distance from the Hopf point: its square
    // is linear in the parameter.
    double at = s.parameter;
    if (prev) {
      const CycleState& r = states_[prev->id];
      const double a2 = s.amplitude * s.amplitude, r2 = r.amplitude * r.amplitude;
      if (r2 > a2) at = s.parameter - a2 * (s.parameter - r.parameter) / (a2 - r2);
    }
    // The Hopf point itself, on the equilibria near the cycle's mean state there.
    double period = s.period;
    if (const std::optional<std::pair<double, double>> hopf = hopf_near(s, at)) {
      at = hopf->first;
      period = hopf->second;
    }
    return End{EndKind::hopf,
               "the cycle's amplitude goes to zero at a finite period: a Hopf point at parameter " +
                   figure(at) + ", period " + figure(period),
               at};
  }
  if (s.period > set_.period_limit * start_period_)
    return End{EndKind::infinite_period,
               "the period grows without bound (" + figure(s.period) + " at parameter " +
                   figure(s.parameter) + ", " + figure(s.period / start_period_) +
                   " times the start's)",
               s.parameter};
  return std::nullopt;
}

}  // namespace pexa::continuation
