#include "ensemble/summarised_run.hpp"

#include <vector>

#include "analysis/rhythm_summary.hpp"
#include "ensemble/run_reduction.hpp"
#include "library/failure_text.hpp"
#include "library/simulation.hpp"
#include "solver/solver_driver.hpp"

namespace pexa {

EnsembleRun summarised_run(const RunInputs& inputs, double tmax, int days,
                           const std::atomic<bool>* cancel, RunRows& rows,
                           RhythmWorkspace& workspace) {
  rows.clear();
  RunState rs;
  with_failures_as_error([&] {
    rs.cancel = cancel;
    rs.seed_source = seed_in_memory(inputs);
    simulate_on(rs, inputs, tmax, tmax_text(tmax), runSolver, &rows);
  });
  if (!rows.opened()) {
    const RunResults results = take_results(rs);
    rows.fill(results);
    return reduce_run(results, days, workspace);
  }

  EnsembleRun run;
  run.status = RunStatus::done;
  run.message = rs.outcome;
  run.rows = rows.rows();
  std::vector<SeriesView> columns;
  columns.reserve(rows.columns());
  for (std::size_t c = 0; c < rows.columns(); ++c) columns.push_back(rows.column(c));
  if (run.rows > 0) {
    run.final_time = rows.time().back();
    for (const SeriesView& c : columns) run.final_row.push_back(c[run.rows - 1]);
  }
  run.rhythm =
      summarise_columns(rows.time(), columns, rs.OPREQUIRED, rows.light(), days, workspace);
  run.stats = rs.stats;
  return run;
}

}  // namespace pexa
