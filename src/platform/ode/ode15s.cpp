// ode15s: the numerical differentiation formulas of orders 1 to 5 in backward-difference
// form with quasi-constant steps. The differences of the solution are kept scaled to the
// current step; a step change rescales them. The Jacobian and the iteration matrix are
// reused across steps: the matrix is refactored when the step or the order changes, the
// Jacobian is formed afresh when the Newton iteration fails with an old one or when the
// step has outgrown it (NewtonCore). Repeated error failures halve the step and, from the
// third in a row, restart at order 1.

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "platform/numerics/avx2_clones.hpp"
#include "platform/ode/failure_text.hpp"
#include "platform/ode/newton_stepper.hpp"
#include "platform/ode/step_control.hpp"

namespace pexa::ode {
namespace {

constexpr int kMaxOrder = 5;

// Per order k = 1..5 (index k - 1): the NDF's kappa, gamma_k = sum_{j<=k} 1/j, the leading
// coefficient alpha_k = (1 - kappa) gamma_k and the error constant kappa gamma_k + 1/(k+1).
// Source: NDFs after Klopfenstein, RCA Review 32 (1971) 447-462 (kappa = 0: BDF5 at order 5).
struct Ndf {
  std::array<double, kMaxOrder> kappa;
  std::array<double, kMaxOrder + 1> gamma;  // one more for the order above the top
  std::array<double, kMaxOrder> alpha;
  std::array<double, kMaxOrder + 1> err;  // also for order k + 1 when k = 5 is not allowed
};

constexpr Ndf make_ndf() {
  Ndf c{{-0.1850, -1.0 / 9.0, -0.0823, -0.0415, 0.0}, {}, {}, {}};
  double g = 0.0;
  for (int k = 1; k <= kMaxOrder + 1; ++k) {
    g += 1.0 / k;
    c.gamma[k - 1] = g;
    const double kap = k <= kMaxOrder ? c.kappa[k - 1] : 0.0;
    if (k <= kMaxOrder) c.alpha[k - 1] = (1.0 - kap) * g;
    c.err[k - 1] = kap * g + 1.0 / (k + 1);
  }
  return c;
}

constexpr Ndf kNdf = make_ndf();

// The passes over all components at an order K fixed when compiled: each component goes
// through the operations of the formulas written for one component, in their order, with
// the components side by side in vector registers and the loops over the differences
// unrolled. `dif` holds the differences, the j-th at dif + j n.

// The predictor (the sum of the differences) into pred and ynew, and a = pred - psi / alpha
// with psi the history the corrector gathers, sum gamma_j dif_j.
template <int K>
PEXA_INLINE void predict(Eigen::Index n, const double* __restrict y, const double* __restrict dif,
                         double alpha, double* __restrict pred, double* __restrict a,
                         double* __restrict ynew) {
  for (Eigen::Index i = 0; i < n; ++i) {
    double p = y[i];
    double psi = 0.0;
    for (int j = 0; j < K; ++j) {
      const double dj = dif[i + j * n];
      p += dj;
      psi += kNdf.gamma[j] * dj;
    }
    pred[i] = p;
    a[i] = p - psi / alpha;
    ynew[i] = p;
  }
}

// The differences moved to a new point whose correction is d: dif_(K+1) = d - dif_K,
// dif_K = d, then dif_j += dif_(j+1) downwards.
template <int K>
PEXA_INLINE void update(Eigen::Index n, const double* __restrict d, double* __restrict dif) {
  // A component's differences lie n apart, so no two iterations meet (here and below).
  PEXA_IVDEP
  for (Eigen::Index i = 0; i < n; ++i) {
    double next = d[i] - dif[i + K * n];
    dif[i + (K + 1) * n] = next;
    next = d[i];
    dif[i + K * n] = next;
    for (int j = K - 1; j >= 0; --j) {
      next = dif[i + j * n] + next;
      dif[i + j * n] = next;
    }
  }
}

// The differences for another step: dif_j <- sum_i RU[i][j] dif_i.
template <int K>
PEXA_INLINE void rescale_by(Eigen::Index n, const std::array<std::array<double, 5>, 5>& RU,
                            double* __restrict dif) {
  PEXA_IVDEP
  for (Eigen::Index r = 0; r < n; ++r) {
    double old[K];
    for (int i = 0; i < K; ++i) old[i] = dif[r + i * n];
    for (int j = 0; j < K; ++j) {
      double sum = 0.0;
      for (int i = 0; i < K; ++i) sum += RU[i][j] * old[i];
      dif[r + j * n] = sum;
    }
  }
}

// f(std::integral_constant<int, k>{}) for the order k, 1 to 5.
template <class F>
PEXA_INLINE void at_order(int k, F&& f) {
  switch (k) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    default:
      return f(std::integral_constant<int, 5>{});
  }
}

// The three passes at the order k, each compiled for AVX2 too (PEXA_AVX2_CLONES), with the
// kernels above inlined into each clone.
PEXA_AVX2_CLONES
void predict_at(int k, Eigen::Index n, const double* y, const double* dif, double alpha,
                double* pred, double* a, double* ynew) {
  at_order(k, [&](auto K) { predict<K()>(n, y, dif, alpha, pred, a, ynew); });
}
PEXA_AVX2_CLONES
void update_at(int k, Eigen::Index n, const double* d, double* dif) {
  at_order(k, [&](auto K) { update<K()>(n, d, dif); });
}
PEXA_AVX2_CLONES
void rescale_at(int k, Eigen::Index n, const std::array<std::array<double, 5>, 5>& RU,
                double* dif) {
  at_order(k, [&](auto K) { rescale_by<K()>(n, RU, dif); });
}

// The step controller. A candidate step at order q is h / (safety err_q^(1/(q+1))), the
// safety factor larger the less the estimate at that order is trusted.
constexpr double kSafeLower = 1.3;    // the order below
constexpr double kSafeSame = 1.2;     // the same order
constexpr double kSafeHigher = 1.4;   // the order above
constexpr double kMaxGrowth = 10.0;   // the most a step grows by
constexpr double kSmallestCut = 0.1;  // the most a first failed error test cuts it by
constexpr double kRepeatCut = 0.5;    // the cut of every further failure in the same step

// The Newton iteration stops once the predicted remaining change is below a tenth of the
// allowed local error. The iteration error enters the new point as it is, so this keeps it an
// order of magnitude below what the error test accepts at every order. The shared default,
// min(0.03, sqrt(RelTol)) of the allowed error, asks for far more than the error test can
// see at tight tolerances (1e-3 of it at RelTol 1e-6, 1e-4 at 1e-8): one or two more
// evaluations on most steps for no change in the result.
constexpr double kNewtonTol = 0.1;

class Ode15s final : public NewtonStepper {
 public:
  explicit Ode15s(Context& ctx)
      : NewtonStepper(ctx),
        n_(static_cast<Eigen::Index>(ctx.n())),
        dif_(Mat::Zero(n_, kMaxOrder + 2)),
        pred_(n_),
        a_(n_),
        ynew_(n_),
        fnew_(n_),
        d_(n_),
        work_(n_) {
    y_.resize(n_);
    core_.newton().set_tolerance(kNewtonTol);
  }

  void start(double t, const Vec& y, const Vec& f) override {
    place(t, y);
    k_ = 1;
    k_dense_ = 1;
    h_ = initial_step(ctx_, t, y, f, 0.5);
    h_dif_ = h_;
    dif_.setZero();
    dif_.col(0) = (ctx_.dir() * h_) * f;
    core_.start(t, y, f);
    steps_at_h_ = 0;
  }

  void dense(double t, Vec& out) const override {
    // Newton's backward-difference polynomial through the last k + 1 points.
    const double s = (t - t_) / (ctx_.dir() * h_dif_);
    out = y_;
    double c = 1.0;
    for (int j = 0; j < k_dense_; ++j) {
      c *= (s + j) / (j + 1);
      out += c * dif_.col(j);
    }
  }

 private:
  void begin_step() override { failures_ = 0; }
  void sized() override {
    if (h_ != h_dif_) rescale(h_ / h_dif_);
  }
  double matrix_coefficient(double h) const override { return h / kNdf.alpha[k_ - 1]; }

  Outcome attempt(const Attempt& at) override {
    const double hc = matrix_coefficient(at.h);
    // Predictor: the sum of the differences; psi gathers the history in the corrector.
    predict_at(k_, n_, y_.data(), dif_.data(), kNdf.alpha[k_ - 1], pred_.data(), a_.data(),
               ynew_.data());
    Newton& newton = core_.newton();
    if (ctx_.staggered()) {
      // The states first: when their error alone fails the test, the attempt is rejected
      // before the sensitivities are solved.
      if (!newton.solve_first(at.t_new, a_, hc, core_.matrix(), y_, ynew_, fnew_))
        return Outcome::newton_failed;
      const Eigen::Index m = Eigen::Index(ctx_.block_n());
      d_.head(m) = ynew_.head(m) - pred_.head(m);
      const double err = kNdf.err[k_ - 1] * first_block_norm(ctx_, d_, y_, ynew_);
      if (err > 1.0) {
        rejected(err, at.hmin, m);
        return Outcome::rejected;
      }
      if (!newton.solve_later(at.t_new, a_, hc, ynew_, fnew_)) return Outcome::newton_failed;
    } else if (!newton.solve(at.t_new, a_, hc, core_.matrix(), y_, ynew_, fnew_)) {
      return Outcome::newton_failed;
    }

    d_ = ynew_ - pred_;
    const double err = kNdf.err[k_ - 1] * test_norm(ctx_, d_, y_, ynew_);
    if (err > 1.0) {
      rejected(err, at.hmin, n_);
      return Outcome::rejected;
    }

    // Accepted: update the differences to the new point.
    update_at(k_, n_, d_.data(), dif_.data());
    t_old_ = t_;
    t_ = at.t_new;
    y_.swap(ynew_);  // ynew_ is the next attempt's to fill
    k_dense_ = k_;
    ++steps_at_h_;
    if (failures_ == 0) choose_next(err);
    return Outcome::accepted;
  }

  // The error test failed with scaled error `err` of the leading `tested` components (all,
  // or the first block when it failed alone): the size and order of the next attempt.
  // The first failure takes the better of the same order and the one below; later ones
  // halve the step, and from the third failure in a row on the order is 1: the differences
  // of the higher orders no longer describe the solution.
  void rejected(double err, double hmin, Eigen::Index tested) {
    failed_attempt(ctx_, t_, h_, hmin, step_below_minimum);
    ++failures_;
    if (failures_ > 1) {
      h_ = std::max(hmin, kRepeatCut * h_);
      if (failures_ >= 3 && ctx_.held_order() == 0) k_ = 1;
      return;
    }
    double hopt =
        h_ * std::max(kSmallestCut, std::pow(kSafeSame * std::pow(err, 1.0 / (k_ + 1)), -1.0));
    if (k_ > 1 && ctx_.held_order() == 0) {
      work_.head(tested) = dif_.col(k_ - 1).head(tested) + d_.head(tested);
      const double errkm1 =
          kNdf.err[k_ - 2] * (tested == n_ ? test_norm(ctx_, work_, y_, ynew_)
                                           : first_block_norm(ctx_, work_, y_, ynew_));
      const double hkm1 =
          h_ * std::max(kSmallestCut, std::pow(kSafeLower * std::pow(errkm1, 1.0 / k_), -1.0));
      if (hkm1 > hopt) {
        hopt = std::min(h_, hkm1);
        --k_;
      }
    }
    h_ = std::max(hmin, hopt);
  }

  // After a step accepted with scaled error `err`: the step and order for the next one,
  // considered only after k + 2 steps with this step size.
  void choose_next(double err) {
    if (steps_at_h_ < k_ + 2) return;
    auto candidate = [&](double e, double safety, int order) {
      const double temp = safety * std::pow(e, 1.0 / (order + 1));
      return temp > 1.0 / kMaxGrowth ? h_ / temp : kMaxGrowth * h_;
    };
    double hopt = candidate(err, kSafeSame, k_);
    if (const int held = ctx_.held_order(); held > 0) {
      // Held: one order up at a time to the held order, the step from this order's error.
      if (hopt > h_) h_ = hopt;
      k_ = std::min({k_ + 1, held, kMaxOrder});
      return;
    }
    int knew = k_;
    if (k_ > 1) {
      const double e = kNdf.err[k_ - 2] * test_norm(ctx_, dif_.col(k_ - 1), y_, y_);
      const double hk = candidate(e, kSafeLower, k_ - 1);
      if (hk > hopt) {
        hopt = hk;
        knew = k_ - 1;
      }
    }
    if (k_ < kMaxOrder) {
      const double e = kNdf.err[k_] * test_norm(ctx_, dif_.col(k_ + 1), y_, y_);
      const double hk = candidate(e, kSafeHigher, k_ + 1);
      if (hk > hopt) {
        hopt = hk;
        knew = k_ + 1;
      }
    }
    if (hopt > h_) {
      h_ = hopt;
      k_ = knew;
    }
  }

  // The differences for a step rho times the one they are scaled to: D <- D (R(rho) U),
  // R_ij(rho) = prod_{m=1..i} (m - 1 - j rho) / m, U = R(1).
  void rescale(double rho) {
    std::array<std::array<double, kMaxOrder>, kMaxOrder> R{}, U{}, RU{};
    for (int j = 1; j <= k_; ++j) {
      double r = 1.0;
      double u = 1.0;
      for (int i = 1; i <= k_; ++i) {
        r *= (i - 1 - j * rho) / i;
        u *= (i - 1 - j) / static_cast<double>(i);
        R[i - 1][j - 1] = r;
        U[i - 1][j - 1] = u;
      }
    }
    for (int i = 0; i < k_; ++i)
      for (int j = 0; j < k_; ++j) {
        double s = 0.0;
        for (int l = 0; l < k_; ++l) s += R[i][l] * U[l][j];
        RU[i][j] = s;
      }
    rescale_at(k_, n_, RU, dif_.data());
    h_dif_ = h_;
    steps_at_h_ = 0;
  }

  Eigen::Index n_;
  Mat dif_;  // column j: the (j+1)-th backward difference, scaled to the step h_dif_
  Vec pred_, a_, ynew_, fnew_, d_, work_;
  int k_ = 1;
  int k_dense_ = 1;
  double h_dif_ = 0.0;
  int steps_at_h_ = 0;
  int failures_ = 0;  // failed error tests in the step being taken
};

}  // namespace

std::unique_ptr<Stepper> make_ode15s(Context& ctx) {
  return std::make_unique<Ode15s>(ctx);
}

}  // namespace pexa::ode
