#pragma once
// Everything one run shares between its subsystems: the input tables filled from the run's
// inputs, the values the model refreshes at every evaluation, the result tables the output
// function fills, and the small bits of memory of the schedule lookups and the output
// function. One object per run, made by whoever starts the run (a simulate() call, the
// command line) and passed by reference; nothing here is global.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pexa/run_inputs.hpp"
#include "pexa/run_results.hpp"
#include "pexa/table.hpp"
#include "state/param_perturbation_cursor.hpp"
#include "state/row_sink.hpp"
#include "state/sensitivity_quantity.hpp"

namespace pexa {

struct RunState {
  // Inputs, filled once when the run starts.
  std::string ENVFILE;                       // empty: no hook
  std::vector<int> OPREQUIRED;               // operation numbers, file order
  std::vector<double> PARAM_VALS;            // base parameter values
  Table LD_DEF;                              // light schedule: time, value(s)
  int HAS_LD = 0;                            // value columns of LD_DEF; -1 for an empty file
  Table TEMP_DEF;                            // temperature schedule: time, value
  int HAS_TEMP = 0;                          // 1 when "Temp.txt" existed
  std::vector<std::string> VERN_VALS;        // pass-through lines, each with its line end
  int HAS_VERN = 0;                          // 1 when "Vern.txt" existed
  std::vector<ParamPerturbation> PARAM_PET;  // file order
  std::vector<int> PETURBED_PARAMS;          // distinct parameter numbers, ascending
  std::vector<StatePerturbation> STATE_PET;  // file order
  // The quantities of the run's sensitivities (none: a run without them), and whether the
  // error test weighs the sensitivities as well as the states.
  std::vector<SensitivityQuantity> sensitivity_quantities;
  bool sensitivity_error_control = true;

  // Refreshed by every evaluation of the model equations.
  std::vector<double> LD_VAL;    // light value(s) in force; empty without a schedule
  std::vector<double> TEMP_VAL;  // temperature in force (one value); empty without a schedule
  std::vector<double> P;         // parameter vector in force
  // The PARAM_VALS storage that P was last copied from. While it is unchanged, P is put back
  // only where PARAM_PET acts; whoever changes PARAM_VALS or PARAM_PET after the first
  // evaluation sets it to nullptr, so that the next one starts again from a full copy.
  const double* P_from_base = nullptr;
  ParamPerturbationCursor param_cursor;  // rebuilt with every full copy of P
  std::vector<double> OUTPUT;            // values of the required output operations
  // Set by an integration when every output is a state: the state of each (-1 for an unknown
  // operation, whose output stays 0), so that a row copies its outputs from the states.
  bool outputs_are_states = false;
  bool outputs_in_order = false;  // the states 1, 2, ... in this order (the demo's)
  std::vector<int> output_states;

  // Results, one row per output point.
  Table RESULTS;                    // rows x numOps
  std::vector<double> TIME_POINTS;  // one time per row
  Table LD_CYCLE;                   // rows x HAS_LD
  std::vector<double> TEMP_CYCLE;   // one temperature per row
  Table PARAMETERS;                 // rows x PETURBED_PARAMS.size()
  // d(output c)/d(quantity q) per row at column c * quantities + q; without sensitivities
  // no table.
  Table SENSITIVITIES;
  // When set, the output function sends its rows here and the tables above stay empty.
  RowSink* row_sink = nullptr;
  std::vector<double> row_params;  // the perturbed parameters' values of a row on its way

  // Cursors of the two schedule lookups: 0 while unset, else the 1-based row of the last lookup.
  std::size_t ld_idx = 0;
  std::size_t temp_idx = 0;

  // The seed of the limit-cycle search, asked for each time the search starts; the
  // search's outcome (empty without one); the integrators' counters, summed over segments.
  std::function<Seed()> seed_source;
  std::string outcome;
  std::vector<std::string> notes;  // what the run reports beside its results (see RunResults)
  RunStats stats;
  // Whether a run that takes long reports its progress on standard error (when a terminal).
  bool show_progress = false;
  // The caller's cancel flag, or none: the integrators and the limit-cycle search stop with
  // pexa::Interrupted at their next step once it is set.
  const std::atomic<bool>* cancel = nullptr;

  // How far an integration has come through the run's segments, in hours: those of all
  // segments, those of the segments before the current one, and where the current one
  // started (all 0 when the run does not say). The output function reckons from it the rows
  // still to come, so that growing tables move once rather than at every doubling.
  struct SpanProgress {
    double total = 0.0, before = 0.0, start = 0.0;
  } span;

  // The most rows the result tables may hold (set with their preallocation): the output
  // function stops the run with an error rather than grow them past it.
  std::size_t max_rows = static_cast<std::size_t>(-1);
  std::uint64_t table_memory = 0;  // the bytes that max_rows is reckoned from; 0: no limit

  // Memory of the output function: whether the first "init" was handled, and the last row
  // written (1-based; 0 before the first row).
  bool writedata_initialised = false;
  std::int64_t NextRow = 0;
};

}  // namespace pexa
