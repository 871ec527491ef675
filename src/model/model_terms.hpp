#pragma once
// The rate terms of the model, each evaluated exactly as grouped in the model's formulas:
// u * v * w as (u * v) * w, the quotient of a saturable term v * (x / (x + K)) formed before
// the product, the regulated production V * (numerator / denominator) with its denominator
// summed from left to right. The derivatives and the output operations are both built from
// these values, so an output operation equals the term of the equations that it names.
//
// Every term is written once, over a scalar type T: double for the equations themselves, a
// dual number (platform/numerics/dual.hpp) for their exact derivatives along chosen
// directions of the states and parameters. Over duals the values are computed by the same
// operations in the same order, so they equal the double evaluation bit for bit.

#include <cmath>

#include "platform/numerics/dual.hpp"

namespace pexa {

// Reads a 0-based array with the model's 1-based numbers: at(k) is element k.
template <class T>
struct OneBased {
  const T* v;
  const T& operator()(int k) const { return v[k - 1]; }
};

// The saturable fraction x / (x + K).
template <class T>
inline T saturation(const T& x, const T& k) {
  return x / (x + k);
}

// (x)^n. The exponents 0 and 1 give 1 and x, as std::pow does for every x; the exponent 2
// gives x * x, the correctly rounded square, which std::pow misses by one unit in the last
// place in about one call in 1 200. Other exponents go to std::pow.
inline double power(double x, double n) {
  if (n == 2) return x * x;
  if (n == 1) return x;
  if (n == 0) return 1;
  return std::pow(x, n);
}

// The power over duals: its value is power() of the values; its derivatives follow
// d(x^n) = n x^(n-1) dx + x^n ln(x) dn. The slope n x^(n-1) is taken as n x^n / x, and at
// x = 0 as its limit from the positive side, n 0^(n-1) (0 for n > 1, 1 for n = 1, +infinity
// for 0 < n < 1), and 0 for n = 0, as the Jacobian takes it; a direction along which x does
// not move adds nothing even where the slope is infinite. At x = 0 the power does not move
// with n (it is 0 for every n > 0), so the exponent's part is 0 there.
template <int W>
inline numerics::Dual<W> power(const numerics::Dual<W>& x, const numerics::Dual<W>& n) {
  numerics::Dual<W> r;
  r.v = power(x.v, n.v);
  double slope = 0.0;
  if (n.v != 0) slope = x.v != 0 ? n.v * r.v / x.v : n.v * std::pow(0.0, n.v - 1);
  bool exponent_moves = false;
  for (int l = 0; l < W; ++l) exponent_moves = exponent_moves || n.d[l] != 0;
  const double log_part = exponent_moves && x.v != 0 ? r.v * std::log(x.v) : 0.0;
  if (std::isfinite(slope)) {
    for (int l = 0; l < W; ++l) r.d[l] = slope * x.d[l] + log_part * n.d[l];
  } else {
    for (int l = 0; l < W; ++l) r.d[l] = (x.d[l] == 0 ? 0.0 : slope * x.d[l]) + log_part * n.d[l];
  }
  return r;
}

// The regulated production V * ([(A/KA)^nA + b] / [1 + (R/KR)^nR + (A/KA)^nA + b]) with its
// parts, which the Jacobian reuses.
template <class T>
struct RegulatedProduction {
  T act;    // (A/KA)^nA
  T rep;    // (R/KR)^nR
  T num;    // act + b
  T den;    // 1 + rep + act + b
  T value;  // V * (num / den)
};

template <class T>
inline RegulatedProduction<T> regulated_production(const T& v, const T& a, const T& ka, const T& na,
                                                   const T& b, const T& r, const T& kr,
                                                   const T& nr) {
  RegulatedProduction<T> h;
  h.act = power(a / ka, na);
  h.rep = power(r / kr, nr);
  h.num = h.act + b;
  h.den = 1 + h.rep + h.act + b;
  h.value = v * (h.num / h.den);
  return h;
}

// The slopes of the production h of rate v with respect to act (and to b, which moves num and
// den alike) and to rep: what the Jacobian and the parameters' derivatives are built from.
inline double production_by_act(const RegulatedProduction<double>& h, double v) {
  return v * ((1 + h.rep) / (h.den * h.den));
}
inline double production_by_rep(const RegulatedProduction<double>& h, double v) {
  return -v * (h.num / (h.den * h.den));
}

// Every term that the thirteen derivatives add or subtract. Names: prod_<to>_<from> a
// production of one state from another, fwd/back the two directions of an exchange,
// tr_<from>_<to> a saturable transfer, sat<k> and lin<k> the saturable and the first-order
// loss of y(k), src<k> a constant production.
template <class T>
struct ModelTerms {
  const T* y;  // the state vector the terms were computed at (0-based)
  T hill1, sat1, lin1;
  T prod2_1, prod2_11, fwd_2_4, back_5, sat2, lin2;
  T hill3, sat3, lin3;
  T prod4_3, prod4_12, sat4, lin4;
  T tr_5_6, tr_6_5, sat5, lin5;
  T sat6, lin6;
  T hill7, sat7, lin7;
  T prod8_7, prod8_13, fwd_8_9, back_9, sat8, lin8;
  T tr_9_10, tr_10_9, sat9, lin9;
  T sat10, lin10;
  T src11, sat11, lin11;
  T src12, sat12, lin12;
  T src13, sat13, lin13;
};

// The parts of the three regulated productions, the productions of y(1), y(3) and y(7), which
// their derivatives are built from.
template <class T>
struct RegulationParts {
  RegulatedProduction<T> reg1, reg3, reg7;
};

// `y` holds at least 13 states, `params` at least 71 parameters; `light` is the first light
// value in force. `parts`, when given, receives the regulated productions' parts.
template <class T>
inline ModelTerms<T> model_terms(const T* y_in, const T* params, double light,
                                 RegulationParts<T>* parts = nullptr) {
  const OneBased<T> y{y_in};
  const OneBased<T> P{params};
  ModelTerms<T> m;
  m.y = y_in;
  const RegulatedProduction<T> reg1 =
      regulated_production(P(1), y(10), P(2), P(3), P(4), y(6), P(5), P(6));
  m.hill1 = reg1.value;
  if (parts) parts->reg1 = reg1;
  m.sat1 = P(7) * saturation(y(1), P(8));
  m.lin1 = y(1) * P(10);

  m.prod2_1 = P(9) * y(1);
  m.prod2_11 = P(68) * y(11);
  m.fwd_2_4 = P(11) * y(2) * y(4);
  m.back_5 = P(12) * y(5);
  m.sat2 = P(13) * P(14) * saturation(y(2), P(15));
  m.lin2 = y(2) * P(57);

  const RegulatedProduction<T> reg3 =
      regulated_production(P(16), y(10), P(17), P(53), P(18), y(6), P(19), P(54));
  m.hill3 = reg3.value;
  if (parts) parts->reg3 = reg3;
  m.sat3 = P(20) * saturation(y(3), P(21));
  m.lin3 = P(58) * y(3);

  m.prod4_3 = P(22) * y(3);
  m.prod4_12 = P(69) * y(12);
  m.sat4 = (light + 1) * P(23) * saturation(y(4), P(24));
  m.lin4 = P(59) * y(4);

  m.tr_5_6 = P(25) * saturation(y(5), P(26));
  m.tr_6_5 = P(27) * saturation(y(6), P(28));
  m.sat5 = P(29) * saturation(y(5), P(30));
  m.lin5 = P(60) * y(5);

  m.sat6 = P(31) * saturation(y(6), P(32));
  m.lin6 = P(61) * y(6);

  const RegulatedProduction<T> reg7 =
      regulated_production(P(33), y(6), P(34), P(55), P(35), y(10), P(36), P(56));
  m.hill7 = reg7.value;
  if (parts) parts->reg7 = reg7;
  m.sat7 = P(37) * saturation(y(7), P(38));
  m.lin7 = P(62) * y(7);

  m.prod8_7 = P(39) * y(7);
  m.prod8_13 = P(71) * y(13);
  m.fwd_8_9 = P(40) * y(8) * P(52);
  m.back_9 = P(41) * y(9);
  m.sat8 = P(42) * saturation(y(8), P(43));
  m.lin8 = P(63) * y(8);

  m.tr_9_10 = P(44) * saturation(y(9), P(45));
  m.tr_10_9 = P(46) * saturation(y(10), P(47));
  m.sat9 = P(48) * saturation(y(9), P(49));
  m.lin9 = P(64) * y(9);

  m.sat10 = P(50) * saturation(y(10), P(51));
  m.lin10 = P(65) * y(10);

  m.src11 = P(66);
  m.sat11 = P(7) * saturation(y(11), P(8));
  m.lin11 = y(11) * P(10);

  m.src12 = P(67);
  m.sat12 = P(20) * saturation(y(12), P(21));
  m.lin12 = P(58) * y(12);

  m.src13 = P(70);
  m.sat13 = P(37) * saturation(y(13), P(38));
  m.lin13 = P(62) * y(13);
  return m;
}

// The thirteen derivatives from the terms, each chain of sums and differences taken from left
// to right as the formulas have it.
template <class T>
inline void derivatives(const ModelTerms<T>& m, T* dydt) {
  dydt[0] = m.hill1 - m.sat1 - m.lin1;
  dydt[1] = m.prod2_1 + m.prod2_11 - m.fwd_2_4 + m.back_5 - m.sat2 - m.lin2;
  dydt[2] = m.hill3 - m.sat3 - m.lin3;
  dydt[3] = m.prod4_3 + m.prod4_12 - m.fwd_2_4 + m.back_5 - m.sat4 - m.lin4;
  dydt[4] = m.fwd_2_4 - m.back_5 - m.tr_5_6 + m.tr_6_5 - m.sat5 - m.lin5;
  dydt[5] = m.tr_5_6 - m.tr_6_5 - m.sat6 - m.lin6;
  dydt[6] = m.hill7 - m.sat7 - m.lin7;
  dydt[7] = m.prod8_7 + m.prod8_13 - m.fwd_8_9 + m.back_9 - m.sat8 - m.lin8;
  dydt[8] = m.fwd_8_9 - m.back_9 - m.tr_9_10 + m.tr_10_9 - m.sat9 - m.lin9;
  dydt[9] = m.tr_9_10 - m.tr_10_9 - m.sat10 - m.lin10;
  dydt[10] = m.src11 - m.sat11 - m.lin11;
  dydt[11] = m.src12 - m.sat12 - m.lin12;
  dydt[12] = m.src13 - m.sat13 - m.lin13;
}

}  // namespace pexa
