#pragma once
// The output operations: numbered quantities (a state, one rate term of the equations, the sum
// of a state's two losses, a constant production) that an evaluation of the equations leaves in
// `rs.OUTPUT`, one element per row of `rs.OPREQUIRED`. Numbers 1 to 42 are known.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/model_size.hpp"
#include "model/model_terms.hpp"
#include "state/run_state.hpp"

namespace pexa {

inline constexpr int kNumOutputOperations = 42;

// Writes the value of every requested known operation into its element of `rs.OUTPUT`; an
// unknown number leaves its element as it was. `rs.OUTPUT` is first lengthened with zeros
// when it holds fewer elements than `rs.OPREQUIRED` has rows.
void output_operations(RunState& rs, const ModelTerms<double>& terms);

// Writes the requested operations into `rs.OUTPUT` from the states alone, as
// output_operations would, when every known one among them reports a state. Returns false when
// one asks for a rate term; the elements written before it then hold what output_operations
// writes there.
bool state_operations(RunState& rs, const double* y);

// Sets `rs.outputs_are_states`, `rs.outputs_in_order` and `rs.output_states` for
// `rs.OPREQUIRED`.
void plan_state_outputs(RunState& rs);

// Writes `rs.OUTPUT` as state_operations does, through the plan of plan_state_outputs (which
// found every output a state).
inline void outputs_from_states(RunState& rs, const double* y) {
  const std::size_t n = rs.output_states.size();
  if (rs.OUTPUT.size() < n) rs.OUTPUT.resize(n, 0.0);
  double* out = rs.OUTPUT.data();
  if (rs.outputs_in_order) {
    if (n == kNumStates)  // a copy of known size, made in place without a call
      std::memcpy(out, y, kNumStates * sizeof(double));
    else
      std::copy_n(y, n, out);
    return;
  }
  const int* states = rs.output_states.data();
  for (std::size_t s = 0; s < n; ++s)
    if (states[s] >= 0) out[s] = y[states[s]];
}

// The 0-based state that operation `op` reports (y(1) ... y(13)), or -1 for a rate term or an
// unknown number.
int state_of_operation(int op);

// What operation `op` is, in words ("y(1)", "total loss of y(4), light-scaled part included");
// empty for an unknown number.
std::string_view output_operation_name(int op);

// The value of a known operation (1 to 42) from the terms, over the terms' scalar type.
template <class T>
inline T operation_value(int op, const ModelTerms<T>& m) {
  const OneBased<T> y{m.y};
  switch (op) {
    case 11:
      return m.hill1;
    case 12:
      return m.sat1 + m.lin1;
    case 13:
      return m.prod2_1;
    case 14:
      return m.hill3;
    case 15:
      return m.sat3 + m.lin3;
    case 16:
      return m.prod4_3;
    case 17:
      return m.hill7;
    case 18:
      return m.sat7 + m.lin7;
    case 19:
      return m.prod8_7;
    case 20:
      return m.sat2 + m.lin2;
    case 21:
      return m.sat4 + m.lin4;
    case 22:
      return m.sat8 + m.lin8;
    case 23:
      return m.fwd_2_4 - m.back_5;
    case 24:
      return m.sat5 + m.lin5;
    case 25:
      return m.tr_5_6 - m.tr_6_5;
    case 26:
      return m.sat6 + m.lin6;
    case 27:
      return m.fwd_8_9 - m.back_9;
    case 28:
      return m.sat9 + m.lin9;
    case 29:
      return m.tr_9_10 - m.tr_10_9;
    case 30:
      return m.sat10 + m.lin10;
    case 31:
      return y(11);
    case 32:
      return m.src11;
    case 33:
      return m.sat11 + m.lin11;
    case 34:
      return m.prod2_11;
    case 35:
      return y(12);
    case 36:
      return m.src12;
    case 37:
      return m.sat12 + m.lin12;
    case 38:
      return m.prod4_12;
    case 39:
      return y(13);
    case 40:
      return m.src13;
    case 41:
      return m.sat13 + m.lin13;
    case 42:
      return m.prod8_13;
    default:  // 1 to 10
      return y(op);
  }
}

}  // namespace pexa
