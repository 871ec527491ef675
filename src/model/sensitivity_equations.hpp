#pragma once
// The forward sensitivity equations of the model and the sensitivities of its output
// operations, exact to rounding: the model's own terms (model_terms.hpp) evaluated over dual
// numbers, one direction per quantity.
//
// The augmented state Y holds the 13 states, then for each quantity q its 13 scaled
// sensitivities s_q = scale_q * dy/dq (see SensitivityQuantity). They obey
//   s_q' = J s_q + scale_q * (dP/dp_q) * df/dp_q   (a parameter q; 0 for a state),
// where dP/dp_q is how the parameter in force moves with its base value inside the windows
// of its perturbations (param_slope). The right-hand side takes the exact Jacobian once and
// its product with each s_q over the entries the formulas can make nonzero (row by row, each
// sum in a register), and df/dp_q from the terms (add_parameter_column): a few hundred
// operations per quantity, against about a model evaluation per quantity for the same
// directional derivative over dual numbers.
//
// The outputs' sensitivities are the directional derivatives of the output operations along
// the same directions, through the terms over dual numbers, a chunk of up to eight
// quantities at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "model/model_size.hpp"
#include "model/model_terms.hpp"
#include "platform/numerics/dual.hpp"
#include "state/run_state.hpp"
#include "state/sensitivity_quantity.hpp"

namespace pexa {

class SensitivityEquations {
 public:
  explicit SensitivityEquations(const std::vector<SensitivityQuantity>& quantities);

  std::size_t quantities() const { return quantities_.size(); }
  // The length of the augmented state: 13 (1 + quantities).
  std::size_t size() const { return kNumStates * (1 + quantities_.size()); }

  // dY at (t, Y), Y of size() values: dydt as equations() gives it (bit for bit), then the
  // sensitivities' derivatives. Refreshes the inputs in force at t as equations() does, with
  // its errors; leaves rs.OUTPUT alone. Allocates nothing.
  void rhs(RunState& rs, double t, const double* Y, double* dY);

  // The equations in two parts, for a method that solves the states first and then the
  // sensitivities at their solution (linear in them): states(), dydt at (t, y) of the 13
  // states alone, as rhs() gives it; linearise(), J at (t, y) into `J` (column-major 13 x 13)
  // and every quantity's forcing there into `forcing` (13 values a quantity), so that
  // s' = J s + forcing. Both refresh the inputs at t and allocate nothing.
  void states(RunState& rs, double t, const double* y, double* dydt);
  void linearise(RunState& rs, double t, const double* y, double* J, double* forcing);

  // The sensitivities of the run's output operations (rs.OPREQUIRED) at (t, Y), unscaled:
  // out[c * quantities() + q] = d(output c)/d(quantity q); 0 for an operation that is not
  // known. Refreshes the inputs at t. Allocates nothing.
  void outputs(RunState& rs, double t, const double* Y, double* out);

 private:
  // Up to W quantities [first, first + count) evaluated together, with the parameters as
  // duals whose derivatives are those of the chunk's parameter directions (0 elsewhere).
  template <int W>
  struct Chunk {
    std::size_t first = 0;
    int count = 0;
    std::vector<numerics::Dual<W>> P;  // the 71 parameters read by the equations
  };
  template <int W>
  void evaluate_outputs(Chunk<W>& c, RunState& rs, double t, const double* Y, double* out);
  template <int W>
  void set_params(Chunk<W>& c, const RunState& rs, double t) const;

  // dS = J S + forcing_ at the point taken last, S and dS the sensitivities.
  void apply(const double* S, double* dS);
  // J and the forcing (into `forcing`) at the point of `terms` and `parts` (with the inputs in
  // force at t).
  void take(const ModelTerms<double>& terms, const RegulationParts<double>& parts,
            const RunState& rs, double t, double* forcing);

  std::vector<SensitivityQuantity> quantities_;
  std::array<double, kNumStates * kNumStates> J_{};
  // The entries of J that can be nonzero, row by row: row i's at [row_start_[i],
  // row_start_[i + 1]), in the order of their columns, at J_[at_[k]] in column cols_[k]; their
  // values at the point taken last in values_, finite_ when all of them are finite numbers.
  std::array<std::uint8_t, kNumStates * kNumStates> cols_{};
  std::array<std::uint8_t, kNumStates * kNumStates> at_{};
  std::array<std::size_t, kNumStates + 1> row_start_{};
  std::array<double, kNumStates * kNumStates> values_{};
  bool finite_ = true;
  // The forcing scale_q (dP/dp_q) df/dp_q of each quantity (13 values each, 0 for a state).
  std::vector<double> forcing_;
  // apply(): the sensitivities by state (quantities innermost), and W quantities from `first`.
  std::vector<double> by_state_;
  template <int W>
  void apply_chunk(std::size_t first, double* dS) const;
  std::tuple<std::vector<Chunk<1>>, std::vector<Chunk<2>>, std::vector<Chunk<4>>,
             std::vector<Chunk<8>>>
      chunks_;
};

// df/dP(k) for k = 1 ... count at (y, P, light), exact: column-major 13 x count into `out`
// (column k - 1 for P(k); 0 beyond the 71 parameters that the equations read). `P` holds at
// least 71 values.
void parameter_derivatives(const double* y, const double* P, double light, std::size_t count,
                           double* out);

}  // namespace pexa
