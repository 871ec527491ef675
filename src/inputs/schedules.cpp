#include "inputs/schedules.hpp"

#include <cmath>
#include <cstdio>

#include "inputs/schedule_walk.hpp"
#include "pexa/error.hpp"

namespace pexa {

void check_light_schedule(const Table& light, const std::string& what) {
  const auto at = [&](std::size_t r) { return what + " row " + std::to_string(r + 1) + ": "; };
  char text[64];
  for (std::size_t r = 0; r < light.rows(); ++r) {
    const double t = light.at(r, 0);
    if (!std::isfinite(t)) {
      std::snprintf(text, sizeof text, "%g", t);
      throw Error(at(r) + "its time, " + text + ", is not a finite number of hours");
    }
    if (r > 0 && t < light.at(r - 1, 0)) {
      std::snprintf(text, sizeof text, "%.17g comes before %.17g", t, light.at(r - 1, 0));
      throw Error(at(r) + "its time " + text +
                  ", the time of the row above it; the times of a light schedule must not "
                  "decrease");
    }
    for (std::size_t c = 1; c < light.cols(); ++c)
      if (!std::isfinite(light.at(r, c))) {
        std::snprintf(text, sizeof text, "%g", light.at(r, c));
        throw Error(at(r) + "light value " + std::to_string(c) + ", " + text +
                    ", is not a finite number");
      }
  }
}

void LD_lookup(RunState& rs, double t) {
  if (rs.ld_idx == 0) rs.ld_idx = 1;
  if (rs.HAS_LD <= 0) {
    rs.LD_VAL.clear();
    return;
  }
  if (rs.LD_DEF.empty()) throw Error("LD: LD.txt holds no numbers, yet the light schedule is on");
  const std::size_t cols = rs.LD_DEF.cols();
  const double* row = rs.LD_DEF.data().data() + (walk_schedule(rs.LD_DEF, rs.ld_idx, t) - 1) * cols;
  // Element-wise: the usual single light value costs no call to a bulk copy.
  if (rs.LD_VAL.size() != cols - 1) rs.LD_VAL.resize(cols - 1);
  double* out = rs.LD_VAL.data();
  for (std::size_t k = 1; k < cols; ++k) out[k - 1] = row[k];
}

void check_temperature_schedule(const RunState& rs) {
  if (rs.TEMP_DEF.empty()) throw Error("TEMP: Temp.txt holds no numbers");
  if (rs.TEMP_DEF.cols() < 2) throw Error("TEMP: Temp.txt rows hold a time but no temperature");
}

void TEMP(RunState& rs, double t) {
  if (rs.temp_idx == 0) rs.temp_idx = 1;
  if (rs.HAS_TEMP <= 0) {
    rs.TEMP_VAL.clear();
    return;
  }
  check_temperature_schedule(rs);
  const std::size_t r = walk_schedule(rs.TEMP_DEF, rs.temp_idx, t);
  rs.TEMP_VAL.resize(1);
  rs.TEMP_VAL[0] = rs.TEMP_DEF.at(r - 1, 1);
}

}  // namespace pexa
