#include "platform/continuation/bifurcation_curves.hpp"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <complex>
#include <limits>

#include "pexa/error.hpp"
#include "platform/bvp/linearisation.hpp"
#include "platform/continuation/cycle_common.hpp"

namespace pexa::continuation {
namespace {

// The index of the multiplier nearest z.
std::size_t nearest(const std::vector<std::complex<double>>& mu, std::complex<double> z) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < mu.size(); ++k)
    if (std::abs(mu[k] - z) < std::abs(mu[best] - z)) best = k;
  return best;
}

}  // namespace

CurvePath::CurvePath(dynamics::ForcedFamily& family, CurveType type, const CycleSettings& settings,
                     double state_scale, double parameter_scale, double second_scale)
    : fam_(family),
      type_(type),
      set_(settings),
      n_(family.dimension()),
      m_(type == CurveType::fold ? 2 * n_ : 3 * n_),
      np_(type == CurveType::fold ? 2 : 3),
      sy_(state_scale),
      sa_(parameter_scale),
      sb_(second_scale),
      f_(n_),
      g_(m_),
      gp_(m_),
      gm_(m_),
      y_(n_),
      v_(n_),
      yh_(n_),
      J_(n_, n_),
      Jp_(n_, n_),
      Jm_(n_, n_) {
  if (!family.has_second()) throw Error("a curve in two parameters needs a second parameter");
}

void CurvePath::at(double a, double b) {
  if (a != fam_.parameter() || b != fam_.second()) {
    fam_.set_parameter(a);
    fam_.set_second(b);
  }
  pieces_.follow(fam_);
}

Vec CurvePath::coordinates(const Vec& y0, double a, double b) const {
  Vec u(n_ + 2);
  u.head(n_) = y0 / sy_;
  u(n_) = a / sa_;
  u(n_ + 1) = b / sb_;
  return u;
}

void CurvePath::rhs(double s, const Vec& z, Vec& dz) {
  const std::size_t k = pieces_.piece(s);
  const double t = pieces_.time(s), d = pieces_.duration(k);
  y_ = z.head(n_);
  fam_.f(t, y_, f_);
  fam_.jacobian(t, y_, J_);
  dz.head(n_) = d * f_;
  for (Eigen::Index i = n_; i < m_; i += n_)
    dz.segment(i, n_).noalias() = d * J_ * z.segment(i, n_);
}

std::optional<Point> CurvePath::collocate(const bvp::Solution& guess, const Vec& p0,
                                          const Vec* normal, const Vec* base,
                                          std::optional<Fix> fix) {
  const Eigen::Index n = n_, m = m_, np = np_;
  const bool torus = type_ == CurveType::torus;
  bvp::ParamProblem q;
  q.n = m;
  q.np = np;
  q.f = [&](double s, const Vec& z, const Vec& p, Vec& dz) {
    at(p(0), p(1));
    rhs(s, z, dz);
  };
  q.jac = [&](double s, const Vec& z, const Vec& p, Mat& dfdz, Mat& dfdp) {
    at(p(0), p(1));
    const std::size_t k = pieces_.piece(s);
    const double t = pieces_.time(s), d = pieces_.duration(k);
    y_ = z.head(n);
    fam_.jacobian(t, y_, J_);
    dfdz.setZero();
    dfdz.topLeftCorner(n, n) = d * J_;
    for (Eigen::Index i = n; i < m; i += n) {
      // d(J v)/dy = d2f[v, .], symmetric: the derivative of J along v.
      v_ = z.segment(i, n);
      const double vn = v_.norm();
      if (vn > 0) {
        const double h = std::cbrt(std::numeric_limits<double>::epsilon()) *
                         std::fmax(y_.lpNorm<Eigen::Infinity>(), sy_) / vn;
        yh_ = y_ + h * v_;
        fam_.jacobian(t, yh_, Jp_);
        yh_ = y_ - h * v_;
        fam_.jacobian(t, yh_, Jm_);
        dfdz.block(i, 0, n, n) = (d / (2 * h)) * (Jp_ - Jm_);
      }
      dfdz.block(i, i, n, n) = d * J_;
    }
    // The parameters move the pieces, the time of s in them and f: central differences.
    dfdp.setZero();
    for (int j = 0; j < 2; ++j) {
      const double pj = p(j), h = 1e-6 * std::fmax(std::fabs(pj), j == 0 ? sa_ : sb_);
      at(j == 0 ? pj + h : p(0), j == 1 ? pj + h : p(1));
      rhs(s, z, gp_);
      at(j == 0 ? pj - h : p(0), j == 1 ? pj - h : p(1));
      rhs(s, z, gm_);
      dfdp.col(j) = (gp_ - gm_) / (2 * h);
    }
    at(p(0), p(1));
  };
  q.bc = [&](const Vec& za, const Vec& zb, const Vec& p, Vec& res) {
    res.head(n) = za.head(n) - zb.head(n);
    Eigen::Index r = n;
    if (!torus) {
      res.segment(n, n) = za.segment(n, n) - zb.segment(n, n);
      res(2 * n) = za.segment(n, n).squaredNorm() - 1;
      r = 2 * n + 1;
    } else {
      const double c = std::cos(p(2)), sn = std::sin(p(2));
      const auto vr = za.segment(n, n), vi = za.segment(2 * n, n);
      res.segment(n, n) = zb.segment(n, n) - (c * vr - sn * vi);
      res.segment(2 * n, n) = zb.segment(2 * n, n) - (sn * vr + c * vi);
      res(3 * n) = vr.squaredNorm() + vi.squaredNorm() - 1;
      res(3 * n + 1) = vi(phase_);
      r = 3 * n + 2;
    }
    if (fix)
      res(r) = p(fix->which) - fix->value;
    else
      res(r) = normal->dot(coordinates(za.head(n), p(0), p(1)) - *base);
  };
  bvp::Options o = step_options(set_, fam_, guess.x.size());
  at(p0(0), p0(1));
  o.Breakpoints = pieces_.breakpoints();
  bvp::ParamSolution sol;
  Mat P;
  try {
    sol = bvp::solve(q, guess, p0, o);
    if (sol.solution.status != bvp::Status::converged) return std::nullopt;
    P = bvp::transfer(q, sol, o);
  } catch (const bvp::BvpError&) {
    return std::nullopt;
  } catch (const Interrupted&) {
    throw;
  } catch (const Error&) {
    return std::nullopt;
  }
  at(sol.p(0), sol.p(1));
  pending_solved_ = {sol.solution, sol.p};
  CurveState& s = pending_;
  s.parameter = sol.p(0);
  s.second = sol.p(1);
  s.theta = torus ? sol.p(2) : 0.0;
  s.period = fam_.forcing_period();
  s.orbit.x = sol.solution.x;
  s.orbit.y = sol.solution.y.topRows(n);
  s.orbit.yp = sol.solution.yp.topRows(n);
  // The states' block of the linearised flow is the cycle's monodromy.
  s.multipliers = dynamics::multipliers(P.topLeftCorner(n, n), false);
  const auto& mu = s.multipliers.values;
  const std::size_t c1 = nearest(mu, std::polar(1.0, s.theta)),
                    c2 = torus ? nearest(mu, std::polar(1.0, -s.theta)) : c1;
  s.others_stable = true;
  for (std::size_t k = 0; k < mu.size(); ++k)
    if (k != c1 && k != c2 && std::abs(mu[k]) >= 1) s.others_stable = false;
  Point pt;
  pt.parameter = s.parameter;
  pt.second = s.second;
  pt.u = coordinates(s.orbit.y.col(0), s.parameter, s.second);
  // A collocation's first two Newton iterations are its usual minimum (a correction, then a
  // confirmation), as a chord shooting's are.
  pt.iterations = int(sol.solution.stats.newton_iterations) - 2;
  return pt;
}

Point CurvePath::start(const bvp::Solution& orbit) {
  const double a = fam_.parameter(), b = fam_.second();
  at(a, b);
  const Eigen::Index n = n_;
  const bool torus = type_ == CurveType::torus;
  // The critical multiplier and its eigenvector, from the monodromy at the orbit's start.
  const Vec y0 = orbit.y.col(0);
  const double P = fam_.forcing_period();
  const dynamics::FlowWithSensitivity fl =
      dynamics::flow_with_sensitivity(fam_, y0, 0.0, P, set_.accuracy);
  Eigen::EigenSolver<Mat> es(fl.Phi);
  std::vector<std::complex<double>> mu(es.eigenvalues().data(), es.eigenvalues().data() + n);
  std::size_t k = 0;
  for (std::size_t i = 1; i < mu.size(); ++i) {
    auto off = [&](std::complex<double> z) -> double {
      const bool complex = std::fabs(z.imag()) > kComplexMultiplier * std::abs(z);
      if (torus != (complex && z.imag() > 0)) return std::numeric_limits<double>::infinity();
      return std::fabs(std::log(std::abs(z)));
    };
    if (off(mu[i]) < off(mu[k])) k = i;
  }
  Eigen::VectorXcd q = es.eigenvectors().col(Eigen::Index(k));
  if (torus) {
    // The phase that makes its largest component real: that component's imaginary part stays
    // 0 along the curve.
    q.cwiseAbs().maxCoeff(&phase_);
    q *= std::abs(q(phase_)) / q(phase_);
  }
  q /= q.norm();
  // The perturbations along the orbit, integrated with it from mesh point to mesh point, on
  // at most kPoints of the orbit's points (the collocation's mesh selection takes it from there).
  constexpr Eigen::Index kPoints = 96;
  const std::vector<Eigen::Index> at = strided(Eigen::Index(orbit.x.size()), kPoints);
  bvp::Solution guess;
  guess.y.resize(m_, Eigen::Index(at.size()));
  dynamics::FlowDerivatives d = dynamics::derivatives_start(0.0, y0);
  for (std::size_t i = 0; i < at.size(); ++i) {
    const double x = orbit.x[std::size_t(at[i])];
    guess.x.push_back(x);
    dynamics::advance(fam_, d, i + 1 == at.size() ? P : pieces_.time(x), set_.accuracy);
    const auto j = Eigen::Index(i);
    guess.y.col(j).head(n) = d.y;
    const Eigen::VectorXcd w = d.Phi.cast<std::complex<double>>() * q;
    guess.y.col(j).segment(n, n) = w.real();
    if (torus) guess.y.col(j).segment(2 * n, n) = w.imag();
  }
  Vec p0(np_);
  p0(0) = a;
  p0(1) = b;
  if (torus) p0(2) = std::arg(mu[k]);
  std::optional<Point> p = collocate(guess, p0, nullptr, nullptr, Fix{1, b});
  if (!p)
    throw Error(std::string("the ") + (torus ? "torus bifurcation" : "fold") +
                " to follow in two parameters was not found by collocation");
  keep(*p);
  return *p;
}

std::optional<Point> CurvePath::trial(const Point& from, const Point* prev, const Vec& d, double h,
                                      std::optional<Fix> fix) {
  const Solved& A = solved_[from.id];
  bvp::Solution guess = A.z;
  Vec p0 = A.p;
  if (prev) {
    const Solved& Z = solved_[prev->id];
    const double alpha = h / (from.u - prev->u).norm();
    guess.y = A.z.y + alpha * (A.z.y - bvp::evaluate(Z.z, A.z.x));
    p0 += alpha * (A.p - Z.p);
  } else {
    guess.y.topRows(n_).colwise() += h * sy_ * d.head(n_);
    p0(0) += h * sa_ * d(n_);
    p0(1) += h * sb_ * d(n_ + 1);
  }
  if (fix) {
    p0(fix->which) = fix->value;
    return collocate(guess, p0, nullptr, nullptr, fix);
  }
  const Vec base = from.u + h * d;
  return collocate(guess, p0, &d, &base, std::nullopt);
}

void CurvePath::keep(Point& p) {
  p.id = states_.size();
  states_.push_back(pending_);
  solved_.push_back(pending_solved_);
}

}  // namespace pexa::continuation
