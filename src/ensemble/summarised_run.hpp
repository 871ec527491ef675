#pragma once
// One run of an ensemble reduced where it runs, making only what the reduction keeps: the
// rows go to the worker's RunRows (no result tables, no temperature or parameter columns)
// and the rhythm is summarised from their columns. The same reduction, to the bit, as
// reduce_run() on simulate()'s results.

#include <atomic>

#include "ensemble/run_rows.hpp"
#include "pexa/ensemble.hpp"
#include "pexa/rhythm.hpp"
#include "pexa/run_inputs.hpp"

namespace pexa {

// Throws pexa::Error with simulate()'s message when the run fails (pexa::Interrupted when
// `cancel`, which may be null, is set). `rows` keeps the run's rows (copied from the tables
// when the limit-cycle search ran). For runs without sensitivities.
EnsembleRun summarised_run(const RunInputs& inputs, double tmax, int days,
                           const std::atomic<bool>* cancel, RunRows& rows,
                           RhythmWorkspace& workspace);

}  // namespace pexa
