// The pool of an ensemble: each worker takes the next variation by an atomic counter, runs
// it with a run state of its own and writes the reduction into that variation's own slot,
// so the results keep the variations' order for any number of threads and no lock is taken
// at all. The calling thread sleeps on a counter of events (a run finished, a worker
// stopped) and reports progress when it moves.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "ensemble/run_reduction.hpp"
#include "ensemble/run_rows.hpp"
#include "ensemble/summarised_run.hpp"
#include "ensemble/trajectory_chunks.hpp"
#include "pexa/ensemble.hpp"
#include "pexa/error.hpp"
#include "pexa/simulate.hpp"
#include "platform/host/processors.hpp"

namespace pexa {
namespace {

unsigned pool_size(unsigned asked, std::size_t runs) {
  unsigned n = asked != 0 ? asked : host::usable_processors();
  if (runs < n) n = static_cast<unsigned>(std::max<std::size_t>(runs, 1));
  return n;
}

EnsembleRun failed_run(std::string message) {
  EnsembleRun run;
  run.status = RunStatus::failed;
  run.message = std::move(message);
  return run;
}

// The first error of the whole ensemble, kept without a lock: the first worker to claim
// the slot stores it; it is read after every worker has been joined.
class FirstError {
 public:
  void keep(std::exception_ptr e) {
    if (!claimed_.exchange(true, std::memory_order_acq_rel)) error_ = std::move(e);
  }
  bool any() const { return claimed_.load(std::memory_order_acquire); }
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::atomic<bool> claimed_{false};
  std::exception_ptr error_;
};

}  // namespace

EnsembleResults run_ensemble(const RunInputs& base, const std::vector<Variation>& variations,
                             double tmax, const EnsembleOptions& options) {
  if (options.days < 1)
    throw Error("the rhythm is summarised over at least one day, not " +
                std::to_string(options.days));
  if (!(tmax > 0) || !std::isfinite(tmax)) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", tmax);
    throw Error(std::string("tmax: an ensemble runs each variation from 0 to tmax hours, more "
                            "than 0, not ") +
                text);
  }
  const std::size_t n = variations.size();
  EnsembleResults out;
  out.operations = base.operations;
  out.runs.resize(n);

  std::optional<TrajectoryChunks> chunks;
  if (!options.trajectories.empty())
    chunks.emplace(options.trajectories, n, options.chunk_runs, options.first_index,
                   base.operations);

  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<std::uint64_t> events{0};  // runs finished plus workers stopped
  std::atomic<bool> stop{false};
  FirstError whole_error;
  const unsigned threads = pool_size(options.threads, n);
  std::atomic<unsigned> running{threads};

  auto stopping = [&] {
    return stop.load(std::memory_order_relaxed) ||
           (options.cancel && options.cancel->load(std::memory_order_relaxed));
  };
  auto notify = [&] {
    events.fetch_add(1, std::memory_order_release);
    events.notify_one();
  };
  SimulateOptions run_options = options.simulate;
  if (options.cancel) run_options.cancel = options.cancel;
  const bool sensitivities =
      !run_options.sensitivity_params.empty() || !run_options.sensitivity_states.empty();
  const std::function<bool()> stopping_fn = stopping;
  auto worker = [&] {
    RhythmWorkspace workspace;
    RunRows rows(chunks ? RunRows::Layout::rows : RunRows::Layout::columns);
    while (!stopping()) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) break;
      if (chunks && !chunks->admit(i, stopping_fn)) break;
      EnsembleRun& run = out.runs[i];
      // The run's rows for its chunk, handed over from `rows`: a summarised run leaves them
      // there; a run with sensitivities fills them in from its result tables.
      std::optional<Trajectory> kept;
      try {
        const RunInputs inputs = apply_variation(base, variations[i]);
        if (sensitivities) {
          RunResults results = simulate(inputs, tmax, run_options);
          run = reduce_run(results, options.days, workspace);
          if (chunks) {
            rows.fill(results);
            kept = rows.take({});
          }
        } else {
          run = summarised_run(inputs, tmax, options.days, run_options.cancel, rows, workspace);
          if (chunks) kept = rows.take({});
        }
      } catch (const Interrupted&) {
        continue;  // cancelled under way: not run, and the cancel stops this worker
      } catch (const std::exception& e) {
        kept.reset();
        run = failed_run(e.what());
      } catch (...) {
        kept.reset();
        run = failed_run("the run failed with an error that carries no message");
      }
      if (chunks) {
        try {
          const bool handed = kept.has_value();
          Trajectory room = chunks->finish(i, std::move(kept));
          if (handed) rows.take(std::move(room));
        } catch (...) {
          whole_error.keep(std::current_exception());
          stop.store(true, std::memory_order_relaxed);
        }
      }
      done.fetch_add(1, std::memory_order_release);
      notify();
    }
    running.fetch_sub(1, std::memory_order_release);
    notify();
  };

  std::vector<std::jthread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads && n > 0; ++t) pool.emplace_back(worker);

  std::size_t reported = 0;
  bool first_report = true;
  for (;;) {
    const std::uint64_t seen = events.load(std::memory_order_acquire);
    const bool finished = pool.empty() || running.load(std::memory_order_acquire) == 0;
    const std::size_t now = done.load(std::memory_order_acquire);
    if (now != reported || first_report || finished) {
      first_report = false;
      reported = now;
      try {
        if (options.progress && !options.progress(now, n))
          stop.store(true, std::memory_order_relaxed);
      } catch (...) {  // raised once the runs under way have finished
        whole_error.keep(std::current_exception());
        stop.store(true, std::memory_order_relaxed);
      }
    }
    if (finished) break;
    events.wait(seen, std::memory_order_acquire);  // returns at once if it moved meanwhile
  }
  pool.clear();  // joins

  out.finished = done.load(std::memory_order_acquire);
  out.cancelled = out.finished < n;
  if (chunks && !whole_error.any()) {
    try {
      chunks->write_incomplete();
    } catch (...) {
      whole_error.keep(std::current_exception());
    }
  }
  whole_error.rethrow();
  return out;
}

}  // namespace pexa
