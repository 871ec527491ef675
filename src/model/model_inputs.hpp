#pragma once
// The inputs of one evaluation of the model at time t: the light values, the temperature and
// the parameter vector in force, refreshed into the run state in this order, then checked for
// everything the formulas read.

#include <cstddef>

#include "inputs/param_t.hpp"
#include "inputs/schedules.hpp"
#include "model/model_size.hpp"
#include "state/run_state.hpp"

namespace pexa {

// Sets `rs.LD_VAL`, `rs.TEMP_VAL` and `rs.P` for time t, then raises pexa::Error when the
// state vector (`ny` values), the parameter vector or the light value falls short of what the
// model reads. The lookups' own errors come first. Without `temperature` the temperature is not
// looked up (`rs.TEMP_VAL` stays as it was), only its schedule checked as the lookup checks it.
// Inline, so that an evaluation of the usual run calls no lookup.
inline void refresh_model_inputs(RunState& rs, double t, std::size_t ny, bool temperature = true);

// The error of refreshed inputs that fall short, in the order of the checks.
[[noreturn]] void model_inputs_short(const RunState& rs, double t, std::size_t ny);

inline void refresh_model_inputs(RunState& rs, double t, std::size_t ny, bool temperature) {
  LD(rs, t);
  if (temperature)
    TEMP(rs, t);
  else
    check_temperature(rs);
  param_t(rs, t);
  if (ny < kNumStates || rs.P.size() < kNumParams || rs.LD_VAL.empty())
    model_inputs_short(rs, t, ny);
}

}  // namespace pexa
