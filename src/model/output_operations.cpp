#include "model/output_operations.hpp"

#include <array>

namespace pexa {

namespace {

bool is_known(int op) {
  return op >= 1 && op <= kNumOutputOperations;
}

// For each operation number, the 0-based state it reports, or -1 for a rate term. The states
// are the usual request and are served by this table without the dispatch below.
constexpr std::array<int, kNumOutputOperations + 1> kStateOf = [] {
  std::array<int, kNumOutputOperations + 1> a{};
  for (int& x : a) x = -1;
  for (int k = 1; k <= 10; ++k) a[k] = k - 1;
  a[31] = 10;
  a[35] = 11;
  a[39] = 12;
  return a;
}();

}  // namespace

bool state_operations(RunState& rs, const double* y) {
  const std::size_t n = rs.OPREQUIRED.size();
  if (rs.OUTPUT.size() < n) rs.OUTPUT.resize(n, 0.0);
  const int* ops = rs.OPREQUIRED.data();
  double* out = rs.OUTPUT.data();
  // One pass: what it wrote before meeting a rate term is what output_operations writes too.
  for (std::size_t s = 0; s < n; ++s) {
    const int op = ops[s];
    if (!is_known(op)) continue;
    const int state = kStateOf[static_cast<std::size_t>(op)];
    if (state < 0) return false;
    out[s] = y[state];
  }
  return true;
}

void output_operations(RunState& rs, const ModelTerms<double>& terms) {
  const std::size_t n = rs.OPREQUIRED.size();
  if (rs.OUTPUT.size() < n) rs.OUTPUT.resize(n, 0.0);
  for (std::size_t s = 0; s < n; ++s) {
    const int op = rs.OPREQUIRED[s];
    if (!is_known(op)) continue;
    const int state = kStateOf[static_cast<std::size_t>(op)];
    rs.OUTPUT[s] = state >= 0 ? terms.y[state] : operation_value(op, terms);
  }
}

void plan_state_outputs(RunState& rs) {
  rs.output_states.clear();
  rs.outputs_are_states = true;
  for (int op : rs.OPREQUIRED) {
    const int state = is_known(op) ? kStateOf[static_cast<std::size_t>(op)] : -1;
    if (is_known(op) && state < 0) rs.outputs_are_states = false;
    rs.output_states.push_back(state);
  }
  if (!rs.outputs_are_states) rs.output_states.clear();
  rs.outputs_in_order = rs.outputs_are_states;
  for (std::size_t s = 0; s < rs.output_states.size(); ++s)
    rs.outputs_in_order = rs.outputs_in_order && rs.output_states[s] == static_cast<int>(s);
}

int state_of_operation(int op) {
  return is_known(op) ? kStateOf[static_cast<std::size_t>(op)] : -1;
}

std::string_view output_operation_name(int op) {
  static constexpr std::array<std::string_view, kNumOutputOperations> kNames = {
      "y(1)",
      "y(2)",
      "y(3)",
      "y(4)",
      "y(5)",
      "y(6)",
      "y(7)",
      "y(8)",
      "y(9)",
      "y(10)",
      "regulated production of y(1)",
      "total loss of y(1)",
      "production of y(2) from y(1)",
      "regulated production of y(3)",
      "total loss of y(3)",
      "production of y(4) from y(3)",
      "regulated production of y(7)",
      "total loss of y(7)",
      "production of y(8) from y(7)",
      "total loss of y(2)",
      "total loss of y(4), light-scaled part included",
      "total loss of y(8)",
      "net exchange y(2) + y(4) → y(5)",
      "total loss of y(5)",
      "net transfer y(5) → y(6)",
      "total loss of y(6)",
      "net exchange y(8) → y(9)",
      "total loss of y(9)",
      "net transfer y(9) → y(10)",
      "total loss of y(10)",
      "y(11)",
      "constant production of y(11)",
      "total loss of y(11)",
      "production of y(2) from y(11)",
      "y(12)",
      "constant production of y(12)",
      "total loss of y(12)",
      "production of y(4) from y(12)",
      "y(13)",
      "constant production of y(13)",
      "total loss of y(13)",
      "production of y(8) from y(13)",
  };
  if (op < 1 || op > kNumOutputOperations) return {};
  return kNames[static_cast<std::size_t>(op - 1)];
}

}  // namespace pexa
