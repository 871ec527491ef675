#include "platform/continuation/forced_cycles.hpp"

#include <cmath>

#include "pexa/error.hpp"
#include "platform/bvp/linearisation.hpp"
#include "platform/continuation/cycle_common.hpp"

namespace pexa::continuation {

ForcedCyclePath::ForcedCyclePath(dynamics::ForcedFamily& family, const CycleSettings& settings,
                                 double state_scale, double parameter_scale, bool stop_at_loss)
    : fam_(family),
      set_(settings),
      stop_at_loss_(stop_at_loss),
      n_(family.dimension()),
      sy_(state_scale),
      sp_(parameter_scale),
      units_(n_ + 1),
      f_(n_),
      fp_(n_),
      ft_(n_),
      J_(n_, n_) {
  units_ << Vec::Constant(n_, sy_), sp_;
}

Vec ForcedCyclePath::coordinates(const Vec& y0, double p) const {
  Vec u(n_ + 1);
  u.head(n_) = y0 / sy_;
  u(n_) = p / sp_;
  return u;
}

Point ForcedCyclePath::point_of(const CycleState& s, int iterations) const {
  Point p;
  p.parameter = s.parameter;
  p.u = coordinates(s.precise ? s.start : Vec(s.orbit.y.col(0)), s.parameter);
  p.iterations = iterations;
  classify_multipliers(s.multipliers, p);
  return p;
}

void ForcedCyclePath::at(double p) {
  if (p != fam_.parameter()) fam_.set_parameter(p);
  work_.follow(fam_);
}

bvp::ParamProblem ForcedCyclePath::problem(const Vec* normal, const Vec* base,
                                           std::optional<double> fixed) {
  const Eigen::Index n = n_;
  bvp::ParamProblem q;
  q.n = n;
  q.np = 1;
  q.f = [this](double s, const Vec& y, const Vec& p, Vec& dydx) {
    at(p(0));
    fam_.f(work_.time(s), y, f_);
    dydx = work_.duration(work_.piece(s)) * f_;
  };
  q.jac = [this](double s, const Vec& y, const Vec& p, Mat& dfdy, Mat& dfdp) {
    at(p(0));
    const std::size_t k = work_.piece(s);
    const double t = work_.time(s), d = work_.duration(k);
    fam_.f_and_dfdparameter(t, y, f_, fp_);
    fam_.jacobian(t, y, J_);
    fam_.dfdt(t, y, ft_);
    dfdy = d * J_;
    dfdp.col(0) = work_.ddur(k, 0) * f_ + d * (ft_ * work_.dtime(s, 0) + fp_);
  };
  q.bc = [this, n, normal, base, fixed](const Vec& ya, const Vec& yb, const Vec& p, Vec& res) {
    res.head(n) = ya - yb;
    res(n) = normal ? normal->dot(coordinates(ya, p(0)) - *base) : p(0) - *fixed;
  };
  q.bcjac = [this, n, normal](const Vec&, const Vec&, const Vec&, Mat& dya, Mat& dyb, Mat& dp) {
    dya.setZero();
    dya.topRows(n).setIdentity();
    dyb.setZero();
    dyb.topRows(n) = -Mat::Identity(n, n);
    dp.setZero();
    if (normal) {
      dya.row(n) = normal->head(n).transpose() / sy_;
      dp(n, 0) = (*normal)(n) / sp_;
    } else {
      dp(n, 0) = 1;
    }
  };
  return q;
}

bvp::Options ForcedCyclePath::options(std::size_t guess_points) const {
  bvp::Options o = step_options(set_, fam_, guess_points);
  o.Breakpoints = work_.breakpoints();
  return o;
}

void ForcedCyclePath::linearise(CycleState& s) {
  at(s.parameter);
  bvp::ParamSolution here;
  here.solution = s.orbit;
  here.p.resize(1);
  here.p(0) = s.parameter;
  s.transfer = bvp::transfer(problem(nullptr, nullptr, s.parameter), here, options());
  s.multipliers = dynamics::multipliers(s.transfer.topLeftCorner(n_, n_), false);
}

std::optional<Point> ForcedCyclePath::collocate(const bvp::Solution& guess, double p0,
                                                const Vec* normal, const Vec* base,
                                                std::optional<double> fixed) {
  const Eigen::Index n = n_;
  at(p0);
  const bvp::ParamProblem q = problem(normal, base, fixed);
  bvp::ParamSolution sol;
  try {
    Vec pv(1);
    pv(0) = p0;
    sol = bvp::solve(q, guess, pv, options(guess.x.size()));
    if (sol.solution.status != bvp::Status::converged) return std::nullopt;
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  } catch (const Interrupted&) {
    throw;
  } catch (const Error&) {
    return std::nullopt;
  }
  CycleState& s = pending_;
  s.parameter = sol.p(0);
  at(s.parameter);
  pending_pieces_ = work_;
  s.period = s.collocation_period = fam_.forcing_period();
  s.orbit = std::move(sol.solution);
  s.precise = false;
  s.amplitude = amplitude_of(s.orbit.y);
  try {
    linearise(s);
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  }
  const Vec y0 = s.orbit.y.col(0);
  const Mat C = s.transfer.topLeftCorner(n, n) - Mat::Identity(n, n);
  dynamics::ShootingOptions so;
  so.accuracy = set_.accuracy;
  const std::optional<dynamics::Shot> shot = refine(fam_, y0, s.period, so, C);
  s.refined = shot.has_value();
  s.start = shot ? shot->start : y0;
  return point_of(s, int(s.orbit.stats.newton_iterations));
}

std::optional<Point> ForcedCyclePath::shoot_from(const CycleState& from, const Vec& y0, double p,
                                                 const Vec* normal, const Vec* base,
                                                 std::optional<double> fixed) {
  const Eigen::Index n = n_;
  const bool free = !fixed;
  at(free ? p : *fixed);
  const Eigen::Index q = free ? n + 1 : n;
  Mat C = from.transfer.topLeftCorner(q, q);
  C.topLeftCorner(n, n) -= Mat::Identity(n, n);
  dynamics::Hyperplane plane;
  if (free) {
    C.block(n, 0, 1, n) = normal->head(n).transpose() / sy_;
    C(n, n) = (*normal)(n) / sp_;
    plane = plane_in_units(*normal, *base, units_);
  }
  dynamics::ShootingOptions so;
  so.accuracy = set_.accuracy;
  so.chord = &C;
  if (free) {
    so.family = &fam_;
    so.plane = &plane;
  }
  dynamics::Trajectory tr;
  so.trajectory = &tr;
  const std::optional<dynamics::Shot> found = try_shoot(fam_, y0, fam_.forcing_period(), so);
  if (!found) return std::nullopt;
  const dynamics::Shot& shot = *found;
  CycleState& s = pending_;
  s.parameter = free ? shot.parameter : *fixed;
  at(s.parameter);
  pending_pieces_ = work_;
  s.period = s.collocation_period = fam_.forcing_period();
  s.start = shot.start;
  s.refined = true;
  s.precise = false;
  // The cycle on at most 128 of the integrator's points, in scaled time.
  s.orbit = scaled_orbit(work_, tr, 128);
  s.amplitude = amplitude_of(s.orbit.y);
  try {
    linearise(s);
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  }
  return point_of(s, shot.iterations - 2);
}

Point ForcedCyclePath::start(const std::vector<double>& t, const Mat& y) {
  work_.refresh(fam_);
  const bvp::Solution guess = scaled_orbit(work_, dynamics::Trajectory{t, y}, 128);
  std::optional<Point> p = collocate(guess, fam_.parameter(), nullptr, nullptr, fam_.parameter());
  if (!p) throw Error("the entrained cycle to start the branch from was not found by collocation");
  keep(*p);
  return *p;
}

std::optional<Point> ForcedCyclePath::trial(const Point& from, const Point* prev, const Vec& d,
                                            double h, std::optional<Fix> fix) {
  const CycleState& A = states_[from.id];
  const Vec base = from.u + h * d;
  const std::optional<double> fixed = fix ? std::optional(fix->value) : std::nullopt;
  pending_before_ = prev ? std::optional(prev->id) : std::nullopt;
  if (A.transfer.size()) {
    Vec start = base;
    if (prev && before_[prev->id]) {
      auto u = [&](const CycleState& c) { return coordinates(c.start, c.parameter); };
      start =
          parabola_predictor(u(A), u(states_[prev->id]), u(states_[*before_[prev->id]]), h, base);
    }
    const double p = fixed ? *fixed : start(n_) * sp_;
    if (std::optional<Point> pt =
            shoot_from(A, start.head(n_) * sy_, p, fixed ? nullptr : &d, &base, fixed))
      return pt;
  }
  bvp::Solution guess = A.orbit;
  double p0 = A.parameter;
  if (prev) {
    const CycleState& Z = states_[prev->id];
    const double alpha = h / (from.u - prev->u).norm();
    guess.y = A.orbit.y + alpha * (A.orbit.y - bvp::evaluate(Z.orbit, A.orbit.x));
    p0 += alpha * (A.parameter - Z.parameter);
  } else {
    guess.y.colwise() += h * sy_ * d.head(n_);
    p0 += h * sp_ * d(n_);
  }
  if (fixed) return collocate(guess, *fixed, nullptr, nullptr, fixed);
  return collocate(guess, p0, &d, &base, std::nullopt);
}

std::optional<Point> ForcedCyclePath::between(const Point& a, const Point& b, double fraction) {
  const CycleState& A = states_[a.id];
  const CycleState& B = states_[b.id];
  const Vec chord = b.u - a.u;
  const Vec normal = chord.normalized(), base = a.u + fraction * chord;
  const dynamics::Hyperplane plane = plane_in_units(normal, base, units_);
  fam_.set_parameter((1 - fraction) * A.parameter + fraction * B.parameter);
  dynamics::ShootingOptions so;
  so.accuracy = set_.accuracy;
  so.family = &fam_;
  so.plane = &plane;
  CycleState& s = pending_;
  const std::optional<dynamics::Shot> shot =
      try_shoot(fam_, (1 - fraction) * A.start + fraction * B.start, fam_.forcing_period(), so);
  if (!shot) return std::nullopt;
  fam_.set_parameter(shot->parameter);
  s.parameter = shot->parameter;
  s.period = s.collocation_period = fam_.forcing_period();
  s.start = shot->start;
  std::optional<PreciseOrbit> precise =
      precise_orbit(fam_, s.start, s.period, false, set_.accuracy);
  if (!precise) return std::nullopt;
  s.multipliers = std::move(precise->multipliers);
  pending_pieces_.refresh(fam_);
  s.orbit = scaled_orbit(pending_pieces_, precise->trajectory, precise->trajectory.y.cols());
  s.refined = s.precise = true;
  s.amplitude = amplitude_of(s.orbit.y);
  return point_of(s, 0);
}

void ForcedCyclePath::keep(Point& p) {
  p.id = states_.size();
  states_.push_back(pending_);
  pieces_.push_back(pending_pieces_);
  before_.push_back(pending_before_);
  pending_before_.reset();
}

SpecialKind ForcedCyclePath::crossing_kind(Crossing c) const {
  return cycle_crossing_kind(c);
}

bvp::Solution ForcedCyclePath::scaled_orbit(const ScaledPieces& pieces,
                                            const dynamics::Trajectory& tr, Eigen::Index points) {
  std::vector<double> x;
  Mat ys;
  pieces.scale(tr.t, tr.y, x, ys);
  return orbit_on(x, ys, strided(ys.cols(), points), [&](double xs, const Vec& y, Vec& d) {
    fam_.f(pieces.time(xs), y, d);
    d *= pieces.duration(pieces.piece(xs));
  });
}

std::optional<End> ForcedCyclePath::end_at(const Point& p, const Point* prev) {
  auto unstable = [](const Point& q) { return q.unstable[0] + q.unstable[1] + q.unstable[2] > 0; };
  if (stop_at_loss_ && prev && unstable(p) && unstable(*prev))
    return End{EndKind::loss,
               "the entrained cycle is unstable from parameter " + figure(prev->parameter) + " on",
               prev->parameter};
  return std::nullopt;
}

}  // namespace pexa::continuation
