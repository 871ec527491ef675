#include "solver/write_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "inputs/param_t.hpp"
#include "inputs/schedules.hpp"
#include "model/model_size.hpp"
#include "model/output_operations.hpp"
#include "model/output_point.hpp"
#include "pexa/error.hpp"

namespace pexa {
namespace {

// The value of the c-th perturbed parameter that a row records. The list is ascending: a
// number below 1 stands first. It names no parameter, so its value cannot be recorded. A
// number beyond the vector names a place that only an active 'a' entry creates; while none
// is active its value is recorded as 0.
double recorded_param(const RunState& rs, std::size_t c) {
  if (rs.PETURBED_PARAMS.front() < 1)
    throw Error("the parameter perturbation file names parameter " +
                std::to_string(rs.PETURBED_PARAMS.front()) +
                ", whose value cannot be recorded in ParamVals.txt: parameters count from 1");
  const std::size_t k = static_cast<std::size_t>(rs.PETURBED_PARAMS[c]);
  return (k >= 1 && k <= rs.P.size()) ? rs.P[k - 1] : 0.0;
}

double recorded_temperature(const RunState& rs) {
  return rs.TEMP_VAL.empty() ? 0.0 : rs.TEMP_VAL[0];
}

// Copies LD_VAL, TEMP_VAL and the perturbed entries of P into row `row` (0-based) of the
// tables that record them.
void copy_inputs_to_row(RunState& rs, std::size_t row) {
  if (rs.HAS_LD > 0) {
    rs.LD_CYCLE.ensure_row(row);
    for (std::size_t c = 0; c < rs.LD_VAL.size() && c < rs.LD_CYCLE.cols(); ++c)
      rs.LD_CYCLE.at(row, c) = rs.LD_VAL[c];
  }
  if (rs.HAS_TEMP > 0) {
    if (rs.TEMP_CYCLE.size() <= row) rs.TEMP_CYCLE.resize(row + 1, 0.0);
    rs.TEMP_CYCLE[row] = recorded_temperature(rs);
  }
  if (!rs.PETURBED_PARAMS.empty()) {
    rs.PARAMETERS.ensure_row(row);
    for (std::size_t c = 0; c < rs.PETURBED_PARAMS.size(); ++c)
      rs.PARAMETERS.at(row, c) = recorded_param(rs, c);
  }
}

// Sends the row of the point at t to rs.row_sink. A parameter that cannot be recorded stops
// the run at its first row also where the sink keeps no parameters.
void send_row(RunState& rs, double t) {
  if (!rs.row_sink->records_inputs()) {
    if (!rs.PETURBED_PARAMS.empty()) recorded_param(rs, 0);
    rs.row_sink->row(t, rs.OUTPUT, rs.LD_VAL, 0.0, {});
    return;
  }
  rs.row_params.resize(rs.PETURBED_PARAMS.size());
  for (std::size_t c = 0; c < rs.PETURBED_PARAMS.size(); ++c)
    rs.row_params[c] = recorded_param(rs, c);
  rs.row_sink->row(t, rs.OUTPUT, rs.LD_VAL, recorded_temperature(rs), rs.row_params);
}

// The values of a row at (t, y) for a sink that keeps no temperature and no parameters: where
// every output is a state (the integration's plan_state_outputs), the light looked up as the
// model would (the schedule's cursor moves as it always does) and the outputs copied from y;
// a rate term needs the model's values at the point.
void lean_point(RunState& rs, double t, const double* y, std::size_t ny) {
  if (!rs.outputs_are_states) return output_point(rs, t, y, ny);
  LD(rs, t);
  outputs_from_states(rs, y);
}

[[noreturn]] void too_many_rows(const RunState& rs, double t) {
  throw TableLimitReached(table_limit_text(rs, t), t);
}

// Row `row` at t needs more room than the tables have: room for the rows that the run is
// expected to make in all, reckoned from the share of its hours covered so far (a tenth more,
// and at least a quarter more than now), so that a long run moves its tables once or twice
// instead of at every doubling. Without a share to reckon from the tables grow by themselves.
void reserve_rows_ahead(RunState& rs, std::size_t row, double t) {
  const RunState::SpanProgress& s = rs.span;
  const double done = s.before + std::fabs(t - s.start);
  if (!(s.total > 0) || !(done > 0) || !(done <= s.total)) return;
  const double now = static_cast<double>(row + 1);
  const double expected = std::ceil(now * (s.total / done) * 1.1);
  const double rows = std::min(std::max(expected, now * 1.25), static_cast<double>(rs.max_rows));
  if (!(rows > now)) return;
  const auto n = static_cast<std::size_t>(rows);
  rs.RESULTS.reserve_rows(n);
  rs.TIME_POINTS.reserve(n);
  if (rs.HAS_LD > 0) rs.LD_CYCLE.reserve_rows(n);
  if (rs.HAS_TEMP > 0) rs.TEMP_CYCLE.reserve(n);
  if (!rs.PETURBED_PARAMS.empty()) rs.PARAMETERS.reserve_rows(n);
  if (!rs.sensitivity_quantities.empty()) rs.SENSITIVITIES.reserve_rows(n);
}

// Copies OUTPUT, LD_VAL, TEMP_VAL and P, which hold the values of the point at t, into row
// `row` (0-based) of every result table, or sends it to rs.row_sink (which takes the rows
// in order). A row beyond rs.max_rows stops the run.
void record_row(RunState& rs, std::size_t row, double t) {
  if (row >= rs.max_rows) too_many_rows(rs, t);
  if (rs.row_sink) {
    send_row(rs, t);
    return;
  }
  if (row >= rs.TIME_POINTS.capacity()) reserve_rows_ahead(rs, row, t);
  rs.RESULTS.ensure_row(row);
  for (std::size_t c = 0; c < rs.OUTPUT.size() && c < rs.RESULTS.cols(); ++c)
    rs.RESULTS.at(row, c) = rs.OUTPUT[c];
  if (rs.TIME_POINTS.size() <= row) rs.TIME_POINTS.resize(row + 1, 0.0);
  rs.TIME_POINTS[row] = t;
  copy_inputs_to_row(rs, row);
}

// The row that `flag` asks for (0-based), if any, with the output function's memory moved on.
std::optional<std::size_t> next_row(RunState& rs, std::string_view flag) {
  if (flag.empty()) {
    ++rs.NextRow;
    return static_cast<std::size_t>(rs.NextRow - 1);
  }
  if (flag == "init" && !rs.writedata_initialised) {
    rs.writedata_initialised = true;
    rs.NextRow = 1;
    return 0;
  }
  return std::nullopt;
}

}  // namespace

std::string table_limit_text(const RunState& rs, double t, const std::string& advice) {
  char text[512];
  std::snprintf(text, sizeof text,
                "the run stopped at t = %g h after %zu result rows, the most that its tables "
                "may grow to in %llu MB (a quarter of this machine's memory); ",
                t, rs.max_rows, static_cast<unsigned long long>(rs.table_memory / 1000000));
  return text + (advice.empty() ? std::string("shorten the run, raise maxStep, lower refine or "
                                              "ask for fewer operations")
                                : advice);
}

int WriteData(RunState& rs, double t, const double* y, std::size_t ny, std::string_view flag) {
  if (const auto row = next_row(rs, flag)) {
    // The model at this point's own time and state, so that what is recorded is in force here
    // (its derivatives are not needed for a row).
    if (rs.row_sink && !rs.row_sink->records_inputs())
      lean_point(rs, t, y, ny);
    else
      output_point(rs, t, y, ny);
    record_row(rs, *row, t);
  }
  return 0;
}

int WriteDataSensitivities(RunState& rs, SensitivityEquations& eq, double t, const double* Y,
                           std::string_view flag) {
  if (const auto row = next_row(rs, flag)) {
    output_point(rs, t, Y, kNumStates);
    record_row(rs, *row, t);
    if (!rs.row_sink) {
      rs.SENSITIVITIES.ensure_row(*row);
      eq.outputs(rs, t, Y, rs.SENSITIVITIES.row(*row).data());
    }
  }
  return 0;
}

int WriteDataEvaluated(RunState& rs, double t, std::string_view flag) {
  if (const auto row = next_row(rs, flag)) record_row(rs, *row, t);
  return 0;
}

void record_inputs_at(RunState& rs, std::size_t row, double t) {
  LD(rs, t);
  TEMP(rs, t);
  param_t(rs, t);
  copy_inputs_to_row(rs, row);
}

}  // namespace pexa
