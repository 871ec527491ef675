#include "model/sensitivity_equations.hpp"

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "inputs/param_t.hpp"
#include "model/equations.hpp"
#include "model/jacobian.hpp"
#include "model/model_inputs.hpp"
#include "model/model_terms.hpp"
#include "model/output_operations.hpp"
#include "model/parameter_columns.hpp"

namespace pexa {
namespace {

constexpr std::size_t n = kNumStates;
constexpr int kWidest = 8;

// The chunk widths: eights, then the narrowest width that holds the rest.
int remainder_width(std::size_t rest) {
  return rest <= 1 ? 1 : rest <= 2 ? 2 : rest <= 4 ? 4 : 8;
}

template <int W>
using Duals = std::array<numerics::Dual<W>, n>;

// The states as duals: their values, and along lane l the sensitivities of quantity
// first + l (0 in the lanes past count).
template <int W>
void load_states(const double* Y, std::size_t first, int count, Duals<W>& y) {
  for (std::size_t i = 0; i < n; ++i) {
    y[i].v = Y[i];
    for (int l = 0; l < W; ++l)
      y[i].d[l] = l < count ? Y[(1 + first + static_cast<std::size_t>(l)) * n + i] : 0.0;
  }
}

}  // namespace

SensitivityEquations::SensitivityEquations(const std::vector<SensitivityQuantity>& quantities)
    : quantities_(quantities) {
  // The entries of J that the formulas make nonzero: those nonzero at a point of generic
  // positive states and parameters.
  std::array<double, n> y;
  for (std::size_t i = 0; i < n; ++i) y[i] = 0.9 + 0.07 * double(i);
  std::array<double, kNumParams> P;
  for (std::size_t k = 0; k < kNumParams; ++k) P[k] = 1.3 + 0.01 * double(k);
  RegulationParts<double> parts;
  const ModelTerms<double> terms = model_terms(y.data(), P.data(), 0.7, &parts);
  jacobian(terms, parts, P.data(), 0.7, J_.data());
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    row_start_[i] = k;
    for (std::size_t j = 0; j < n; ++j)
      if (J_[j * n + i] != 0.0) {
        cols_[k] = static_cast<std::uint8_t>(j);
        at_[k++] = static_cast<std::uint8_t>(j * n + i);
      }
  }
  row_start_[n] = k;
  forcing_.assign(n * quantities_.size(), 0.0);
  by_state_.assign(n * quantities_.size(), 0.0);
  const std::size_t m = quantities_.size();
  auto add = [&]<int W>(std::vector<Chunk<W>>& list, std::size_t first, std::size_t count) {
    Chunk<W> c;
    c.first = first;
    c.count = static_cast<int>(count);
    c.P.assign(kNumParams, numerics::constant<W>(0.0));
    list.push_back(std::move(c));
  };
  std::size_t first = 0;
  for (; first + kWidest <= m; first += kWidest) add(std::get<3>(chunks_), first, kWidest);
  if (first < m) {
    const std::size_t rest = m - first;
    switch (remainder_width(rest)) {
      case 1:
        add(std::get<0>(chunks_), first, rest);
        break;
      case 2:
        add(std::get<1>(chunks_), first, rest);
        break;
      case 4:
        add(std::get<2>(chunks_), first, rest);
        break;
      default:
        add(std::get<3>(chunks_), first, rest);
        break;
    }
  }
}

template <int W>
void SensitivityEquations::set_params(Chunk<W>& c, const RunState& rs, double t) const {
  const double* P = rs.P.data();
  for (std::size_t j = 0; j < kNumParams; ++j) c.P[j].v = P[j];
  for (int l = 0; l < c.count; ++l) {
    const SensitivityQuantity& q = quantities_[c.first + static_cast<std::size_t>(l)];
    if (q.kind != SensitivityQuantity::Kind::param) continue;
    if (q.number < 1 || static_cast<std::size_t>(q.number) > kNumParams) continue;
    c.P[static_cast<std::size_t>(q.number) - 1].d[l] = q.scale * param_slope(rs, t, q.number);
  }
}

void SensitivityEquations::rhs(RunState& rs, double t, const double* Y, double* dY) {
  refresh_model_inputs(rs, t, n);
  RegulationParts<double> parts;
  const ModelTerms<double> terms = model_terms(Y, rs.P.data(), rs.LD_VAL[0], &parts);
  derivatives(terms, dY);
  if (quantities_.empty()) return;
  take(terms, parts, rs, t, forcing_.data());
  apply(Y + n, dY + n);
}

void SensitivityEquations::states(RunState& rs, double t, const double* y, double* dydt) {
  derivatives_at(rs, t, y, n, dydt, true);
}

void SensitivityEquations::linearise(RunState& rs, double t, const double* y, double* J,
                                     double* forcing) {
  refresh_model_inputs(rs, t, n);
  RegulationParts<double> parts;
  const ModelTerms<double> terms = model_terms(y, rs.P.data(), rs.LD_VAL[0], &parts);
  take(terms, parts, rs, t, forcing);
  std::copy(J_.begin(), J_.end(), J);
}

void SensitivityEquations::take(const ModelTerms<double>& terms,
                                const RegulationParts<double>& parts, const RunState& rs, double t,
                                double* forcing) {
  const double light = rs.LD_VAL[0];
  jacobian(terms, parts, rs.P.data(), light, J_.data());
  // inf * 0 and NaN * 0 are NaN: the sum is 0 exactly when every entry is finite.
  double poison = 0.0;
  for (std::size_t k = 0; k < row_start_[n]; ++k) {
    values_[k] = J_[at_[k]];
    poison += values_[k] * 0.0;
  }
  finite_ = poison == 0.0;
  std::fill(forcing, forcing + n * quantities_.size(), 0.0);
  for (std::size_t q = 0; q < quantities_.size(); ++q) {
    const SensitivityQuantity& quantity = quantities_[q];
    if (quantity.kind != SensitivityQuantity::Kind::param ||
        static_cast<std::size_t>(quantity.number) > kNumParams)
      continue;
    const double c = quantity.scale * param_slope(rs, t, quantity.number);
    if (c != 0.0)
      add_parameter_column(terms, parts, rs.P.data(), light, quantity.number, c, forcing + q * n);
  }
}

void SensitivityEquations::apply(const double* S, double* dS) {
  const std::size_t m = quantities_.size();
  if (!finite_) {
    // Where an entry of J is not finite (a regulating state at 0 under an exponent below 1),
    // a direction that does not move its state adds nothing through it.
    for (std::size_t q = 0; q < m; ++q) {
      const double* s = S + q * n;
      const double* b = forcing_.data() + q * n;
      double* ds = dS + q * n;
      for (std::size_t i = 0; i < n; ++i) {
        double acc = 0.0;
        for (std::size_t k = row_start_[i]; k < row_start_[i + 1]; ++k)
          if (s[cols_[k]] != 0.0) acc += values_[k] * s[cols_[k]];
        ds[i] = acc + b[i];
      }
    }
    return;
  }
  // J S + b, a row of J at a time for W quantities at a time, their sums side by side in
  // vector registers: S transposed to state-major order first.
  double* __restrict st = by_state_.data();
  for (std::size_t q = 0; q < m; ++q)
    for (std::size_t j = 0; j < n; ++j) st[j * m + q] = S[q * n + j];
  std::size_t q = 0;
  for (; q + 4 <= m; q += 4) apply_chunk<4>(q, dS);
  for (; q + 2 <= m; q += 2) apply_chunk<2>(q, dS);
  for (; q < m; ++q) apply_chunk<1>(q, dS);
}

template <int W>
void SensitivityEquations::apply_chunk(std::size_t first, double* dS) const {
  const std::size_t m = quantities_.size();
  const double* __restrict st = by_state_.data() + first;
  const double* __restrict b = forcing_.data() + first * n;
  double* __restrict ds = dS + first * n;
  using Lanes = Eigen::Array<double, W, 1>;
  for (std::size_t i = 0; i < n; ++i) {
    Lanes acc = Lanes::Zero();
    for (std::size_t k = row_start_[i]; k < row_start_[i + 1]; ++k)
      acc += values_[k] * Eigen::Map<const Lanes>(st + std::size_t(cols_[k]) * m);
    for (int l = 0; l < W; ++l) ds[std::size_t(l) * n + i] = acc[l] + b[std::size_t(l) * n + i];
  }
}

template <int W>
void SensitivityEquations::evaluate_outputs(Chunk<W>& c, RunState& rs, double t, const double* Y,
                                            double* out) {
  const std::size_t m = quantities_.size();
  const std::vector<int>& ops = rs.OPREQUIRED;
  Duals<W> y;
  load_states(Y, c.first, c.count, y);
  set_params(c, rs, t);
  const ModelTerms<numerics::Dual<W>> terms = model_terms(y.data(), c.P.data(), rs.LD_VAL[0]);
  for (std::size_t col = 0; col < ops.size(); ++col) {
    const int op = ops[col];
    if (op < 1 || op > kNumOutputOperations || state_of_operation(op) >= 0) continue;
    const numerics::Dual<W> v = operation_value(op, terms);
    for (int l = 0; l < c.count; ++l) {
      const std::size_t q = c.first + static_cast<std::size_t>(l);
      out[col * m + q] = v.d[l] / quantities_[q].scale;
    }
  }
}

void SensitivityEquations::outputs(RunState& rs, double t, const double* Y, double* out) {
  const std::size_t m = quantities_.size();
  const std::vector<int>& ops = rs.OPREQUIRED;
  bool rates = false;
  for (std::size_t col = 0; col < ops.size(); ++col) {
    const int op = ops[col];
    const int state = state_of_operation(op);
    double* row = out + col * m;
    if (state >= 0) {
      for (std::size_t q = 0; q < m; ++q)
        row[q] = Y[(1 + q) * n + static_cast<std::size_t>(state)] / quantities_[q].scale;
    } else {
      std::fill(row, row + m, 0.0);
      rates = rates || (op >= 1 && op <= kNumOutputOperations);
    }
  }
  if (!rates || m == 0) return;
  refresh_model_inputs(rs, t, n);
  std::apply(
      [&](auto&... lists) {
        auto run = [&](auto& list) {
          for (auto& c : list) evaluate_outputs(c, rs, t, Y, out);
        };
        (run(lists), ...);
      },
      chunks_);
}

void parameter_derivatives(const double* y_in, const double* P, double light, std::size_t count,
                           double* out) {
  using D = numerics::Dual<kWidest>;
  std::array<D, kNumParams> p;
  for (std::size_t j = 0; j < kNumParams; ++j) p[j] = numerics::constant<kWidest>(P[j]);
  Duals<kWidest> y;
  for (std::size_t i = 0; i < n; ++i) y[i] = numerics::constant<kWidest>(y_in[i]);
  std::fill(out, out + n * count, 0.0);
  const std::size_t read = std::min(count, kNumParams);
  for (std::size_t first = 0; first < read; first += kWidest) {
    const int lanes = static_cast<int>(std::min<std::size_t>(kWidest, read - first));
    for (int l = 0; l < lanes; ++l) p[first + static_cast<std::size_t>(l)].d[l] = 1.0;
    Duals<kWidest> f;
    derivatives(model_terms(y.data(), p.data(), light), f.data());
    for (int l = 0; l < lanes; ++l) {
      const std::size_t k = first + static_cast<std::size_t>(l);
      p[k].d[l] = 0.0;
      for (std::size_t i = 0; i < n; ++i) out[k * n + i] = f[i].d[l];
    }
  }
}

}  // namespace pexa
