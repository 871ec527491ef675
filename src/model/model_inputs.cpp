#include "model/model_inputs.hpp"

#include <string>

#include "inputs/param_t.hpp"
#include "inputs/schedules.hpp"
#include "model/model_size.hpp"
#include "pexa/error.hpp"

namespace pexa {

namespace {

[[noreturn]] void too_few_params(const RunState& rs, double t) {
  std::string what = "Params.txt holds " + std::to_string(rs.PARAM_VALS.size()) +
                     " values; the model reads " + std::to_string(kNumParams);
  if (rs.P.size() != rs.PARAM_VALS.size()) {
    what += " (the parameter vector in force at t = " + std::to_string(t) + " holds " +
            std::to_string(rs.P.size()) + ")";
  }
  throw Error(what);
}

}  // namespace

void model_inputs_short(const RunState& rs, double t, std::size_t ny) {
  if (ny < kNumStates) {
    throw Error("the model reads " + std::to_string(kNumStates) +
                " states; the state vector at t = " + std::to_string(t) + " holds " +
                std::to_string(ny));
  }
  if (rs.P.size() < kNumParams) too_few_params(rs, t);
  if (rs.HAS_LD == 0 && rs.LD_DEF.rows() > 0)
    throw Error(
        "the model needs a light schedule: LD.txt holds times but no light values "
        "(each line: a time, then the light value from that time on)");
  throw Error("the model needs a light schedule: LD.txt is missing or holds no numbers");
}

}  // namespace pexa
