#pragma once
// The light and temperature schedules looked up at time t. Each leaves its answer in the run
// state: `LD` the light values of the row in force in `rs.LD_VAL` (one per value column),
// `TEMP` the temperature in force in `rs.TEMP_VAL` (one value). An absent schedule leaves the
// vector empty. Each schedule keeps its own cursor (`rs.ld_idx`, `rs.temp_idx`); after the
// first call neither allocates.

#include <string>

#include "pexa/table.hpp"
#include "state/run_state.hpp"

namespace pexa {

// pexa::Error, naming the row (1-based) and `what` the schedule is, unless every time of the
// light schedule is finite and none comes before the one above it, and every light value is
// finite: the lookups walk the rows in order, so a schedule out of order would mean something
// else than it says, and a row of no time would be passed over.
void check_light_schedule(const Table& light, const std::string& what);

// The whole lookup of LD, for every case.
void LD_lookup(RunState& rs, double t);

// Raises pexa::Error when the light schedule is flagged present but holds no rows. The usual
// case, one light value and t between the switches of the cursor's row, is looked up here
// without a call: the cursor's walk would stay on its row.
inline void LD(RunState& rs, double t) {
  const std::size_t i = rs.ld_idx, n = rs.LD_DEF.rows();
  if (rs.HAS_LD == 1 && i >= 1 && i <= n && rs.LD_DEF.cols() == 2 && rs.LD_VAL.size() == 1) {
    const double* const row = rs.LD_DEF.data().data() + 2 * (i - 1);
    if (row[0] <= t && (i == n || t < row[2])) {
      rs.LD_VAL[0] = row[1];
      return;
    }
  }
  LD_lookup(rs, t);
}

// Raises pexa::Error when the temperature schedule is flagged present but holds no rows or
// no temperature column.
void TEMP(RunState& rs, double t);

// The errors of TEMP, without the lookup: what a caller that needs no temperature checks.
void check_temperature_schedule(const RunState& rs);
inline void check_temperature(const RunState& rs) {
  if (rs.HAS_TEMP > 0 && (rs.TEMP_DEF.empty() || rs.TEMP_DEF.cols() < 2))
    check_temperature_schedule(rs);
}

}  // namespace pexa
