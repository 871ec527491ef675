// ode45: the Dormand-Prince 5(4) pair with its fourth-order continuous extension.

#include "platform/ode/dormand_prince.hpp"
#include "platform/ode/embedded_rk.hpp"

namespace pexa::ode {
namespace {

class Ode45 final : public EmbeddedRk<DormandPrince> {
 public:
  explicit Ode45(Context& ctx) : EmbeddedRk(ctx), r_(Mat::Zero(Eigen::Index(ctx.n()), 4)) {}

  void step() override {
    EmbeddedRk::step();
    r_fresh_ = false;
  }

  void dense(double t, Vec& out) const override {
    // The terms r2 .. r5 of the step, once per step for all its points.
    if (!r_fresh_) terms();
    const double th = (t - t_old_) / h();
    const double th1 = 1.0 - th;
    const Eigen::Index n = r_.rows();
    const double* __restrict y0 = y_old().data();
    const double* __restrict r = r_.data();  // column j at r + j n
    double* __restrict o = out.data();
    for (Eigen::Index i = 0; i < n; ++i)
      o[i] = y0[i] + th * (r[i] + th1 * (r[i + n] + th * (r[i + 2 * n] + th1 * r[i + 3 * n])));
  }

 private:
  void terms() const {
    using T = DormandPrince;
    const double h = this->h();
    const Eigen::Index n = r_.rows();
    const double* __restrict y0 = y_old().data();
    const double* __restrict y1 = y_.data();
    const double* __restrict k1 = k(0).data();
    const double* __restrict k3 = k(2).data();
    const double* __restrict k4 = k(3).data();
    const double* __restrict k5 = k(4).data();
    const double* __restrict k6 = k(5).data();
    const double* __restrict k7 = k(6).data();
    double* __restrict r = r_.data();  // column j at r + j n
    for (Eigen::Index i = 0; i < n; ++i) {
      const double r2 = y1[i] - y0[i];
      const double r3 = h * k1[i] - r2;
      const double r4 = r2 - h * k7[i] - r3;
      const double r5 = h * (T::d[0] * k1[i] + T::d[2] * k3[i] + T::d[3] * k4[i] + T::d[4] * k5[i] +
                             T::d[5] * k6[i] + T::d[6] * k7[i]);
      r[i] = r2;
      r[i + n] = r3;
      r[i + 2 * n] = r4;
      r[i + 3 * n] = r5;
    }
    r_fresh_ = true;
  }

  // The continuous extension's terms of the last step (a cache of dense(), filled on its
  // first call after a step).
  mutable Mat r_;
  mutable bool r_fresh_ = false;
};

}  // namespace

std::unique_ptr<Stepper> make_ode45(Context& ctx) {
  return std::make_unique<Ode45>(ctx);
}

}  // namespace pexa::ode
