#include "model/jacobian.hpp"

#include <algorithm>
#include <cmath>

#include "model/model_inputs.hpp"
#include "model/model_size.hpp"
#include "model/model_terms.hpp"

namespace pexa {

namespace {

// d/dx x / (x + K).
double saturation_slope(double x, double k) {
  const double s = x + k;
  return k / (s * s);
}

// d/dx (x/K)^n, given p = (x/K)^n.
double power_slope(double x, double k, double n, double p) {
  if (n == 0) return 0;
  if (x != 0) return n * p / x;
  return n / k * std::pow(0.0, n - 1);
}

// The slopes of a regulated production with respect to its activator and its repressor.
struct RegulationSlopes {
  double d_act;
  double d_rep;
};

// From the production's parts.
RegulationSlopes regulation_slopes(const RegulatedProduction<double>& h, double v, double a,
                                   double ka, double na, double r, double kr, double nr) {
  return {production_by_act(h, v) * power_slope(a, ka, na, h.act),
          production_by_rep(h, v) * power_slope(r, kr, nr, h.rep)};
}

RegulationSlopes regulation_slopes(double v, double a, double ka, double na, double b, double r,
                                   double kr, double nr) {
  return regulation_slopes(regulated_production(v, a, ka, na, b, r, kr, nr), v, a, ka, na, r, kr,
                           nr);
}

// The entries, given the slopes of the three regulated productions.
[[gnu::always_inline]] inline void fill_jacobian(const double* y_in, const double* P_in,
                                                 double light, const RegulationSlopes& h1,
                                                 const RegulationSlopes& h3,
                                                 const RegulationSlopes& h7, double* J) {
  const OneBased<double> y{y_in};
  const OneBased<double> P{P_in};
  constexpr std::size_t n = kNumStates;
  std::fill(J, J + n * n, 0.0);
  // Entry (i, j), 1-based: d dydt(i) / d y(j).
  auto at = [J](std::size_t i, std::size_t j) -> double& { return J[(j - 1) * n + (i - 1)]; };
  // Slopes of the saturable terms shared between equations.
  const double s5_6 = P(25) * saturation_slope(y(5), P(26));
  const double s6_5 = P(27) * saturation_slope(y(6), P(28));
  const double s9_10 = P(44) * saturation_slope(y(9), P(45));
  const double s10_9 = P(46) * saturation_slope(y(10), P(47));

  at(1, 1) = -P(7) * saturation_slope(y(1), P(8)) - P(10);
  at(1, 6) = h1.d_rep;
  at(1, 10) = h1.d_act;

  at(2, 1) = P(9);
  at(2, 2) = -P(11) * y(4) - P(13) * P(14) * saturation_slope(y(2), P(15)) - P(57);
  at(2, 4) = -P(11) * y(2);
  at(2, 5) = P(12);
  at(2, 11) = P(68);

  at(3, 3) = -P(20) * saturation_slope(y(3), P(21)) - P(58);
  at(3, 6) = h3.d_rep;
  at(3, 10) = h3.d_act;

  at(4, 2) = -P(11) * y(4);
  at(4, 3) = P(22);
  at(4, 4) = -P(11) * y(2) - (light + 1) * P(23) * saturation_slope(y(4), P(24)) - P(59);
  at(4, 5) = P(12);
  at(4, 12) = P(69);

  at(5, 2) = P(11) * y(4);
  at(5, 4) = P(11) * y(2);
  at(5, 5) = -P(12) - s5_6 - P(29) * saturation_slope(y(5), P(30)) - P(60);
  at(5, 6) = s6_5;

  at(6, 5) = s5_6;
  at(6, 6) = -s6_5 - P(31) * saturation_slope(y(6), P(32)) - P(61);

  at(7, 6) = h7.d_act;
  at(7, 7) = -P(37) * saturation_slope(y(7), P(38)) - P(62);
  at(7, 10) = h7.d_rep;

  at(8, 7) = P(39);
  at(8, 8) = -P(40) * P(52) - P(42) * saturation_slope(y(8), P(43)) - P(63);
  at(8, 9) = P(41);
  at(8, 13) = P(71);

  at(9, 8) = P(40) * P(52);
  at(9, 9) = -P(41) - s9_10 - P(48) * saturation_slope(y(9), P(49)) - P(64);
  at(9, 10) = s10_9;

  at(10, 9) = s9_10;
  at(10, 10) = -s10_9 - P(50) * saturation_slope(y(10), P(51)) - P(65);

  at(11, 11) = -P(7) * saturation_slope(y(11), P(8)) - P(10);
  at(12, 12) = -P(20) * saturation_slope(y(12), P(21)) - P(58);
  at(13, 13) = -P(37) * saturation_slope(y(13), P(38)) - P(62);
}

}  // namespace

void jacobian(RunState& rs, double t, const double* y_in, std::size_t ny, double* J) {
  refresh_model_inputs(rs, t, ny);
  const OneBased<double> y{y_in};
  const OneBased<double> P{rs.P.data()};
  const RegulationSlopes h1 = regulation_slopes(P(1), y(10), P(2), P(3), P(4), y(6), P(5), P(6));
  const RegulationSlopes h3 =
      regulation_slopes(P(16), y(10), P(17), P(53), P(18), y(6), P(19), P(54));
  const RegulationSlopes h7 =
      regulation_slopes(P(33), y(6), P(34), P(55), P(35), y(10), P(36), P(56));
  fill_jacobian(y_in, rs.P.data(), rs.LD_VAL[0], h1, h3, h7, J);
}

void jacobian(const ModelTerms<double>& m, const RegulationParts<double>& parts, const double* P_in,
              double light, double* J) {
  const OneBased<double> y{m.y};
  const OneBased<double> P{P_in};
  const RegulationSlopes h1 =
      regulation_slopes(parts.reg1, P(1), y(10), P(2), P(3), y(6), P(5), P(6));
  const RegulationSlopes h3 =
      regulation_slopes(parts.reg3, P(16), y(10), P(17), P(53), y(6), P(19), P(54));
  const RegulationSlopes h7 =
      regulation_slopes(parts.reg7, P(33), y(6), P(34), P(55), y(10), P(36), P(56));
  fill_jacobian(m.y, P_in, light, h1, h3, h7, J);
}

}  // namespace pexa
