// What an ensemble's runs cost by what they keep, and what a run costs as it grows, each as a
// ratio within one interleaved run (rounds alternate the two sides; each figure is the median
// of the rounds' ratios, processor time, so that waiting for a processor on a shared machine
// counts on neither side):
//   - a summary-only ensemble (one thread) against the same runs as simulate() calls reduced
//     as an ensemble reduces them, the path that builds every run's result tables: for ode45
//     (the demo's settings, W1) and ode15s (the same with solver=ode15s);
//   - an ensemble writing its trajectories against the same ensemble without (every core);
//   - the peak memory of an ensemble of 10 000 runs writing its trajectories (every core), in
//     a process of its own;
//   - simulate() over 24 000 h against 2 400 h of the demo (its light schedule extended),
//     processor time per simulated hour, ode15s.
//
//   pexa_ensemble_paths_bench [ROUNDS]          (default 7)
//   pexa_ensemble_paths_bench --peak RUNS DIR   (the child that the memory figure measures)

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ensemble/run_reduction.hpp"
#include "pexa/ensemble.hpp"
#include "pexa/run_folder.hpp"
#include "pexa/simulate.hpp"
#include "platform/host/processors.hpp"
#include "scan.hpp"

extern char** environ;

namespace {

constexpr double kHours = 240;
constexpr int kDays = 5;

using bench::process_cpu_seconds;
using bench::scan;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

pexa::RunInputs demo() {
  return pexa::read_run_folder(std::string(PEXA_SOURCE_DIR) + "/examples/demo", "demo");
}

// Processor time of the whole process while f runs (the pool's threads included).
template <class F>
double cpu_of(F&& f) {
  const double c0 = process_cpu_seconds();
  f();
  return process_cpu_seconds() - c0;
}

// The runs as simulate() calls, each reduced as the ensemble reduces a run: every run's
// result tables are built and read.
void reduced_calls(const pexa::RunInputs& base, const std::vector<pexa::Variation>& vars) {
  pexa::RhythmWorkspace workspace;
  std::size_t rows = 0;
  for (const pexa::Variation& v : vars)
    rows +=
        pexa::reduce_run(pexa::simulate(pexa::apply_variation(base, v), kHours), kDays, workspace)
            .rows;
  if (rows == 0) std::abort();
}

void ensemble(const pexa::RunInputs& base, const std::vector<pexa::Variation>& vars,
              unsigned threads, const std::string& trajectories) {
  pexa::EnsembleOptions o;
  o.threads = threads;
  o.days = kDays;
  o.trajectories = trajectories;
  if (pexa::run_ensemble(base, vars, kHours, o).finished != vars.size()) std::abort();
}

struct Pair {
  std::vector<double> a, b;  // per round, seconds
  double ratio() const {
    std::vector<double> r;
    for (std::size_t k = 0; k < a.size(); ++k) r.push_back(a[k] / b[k]);
    return median(r);
  }
};

// The demo with its light schedule extended to `hours` (12 h light, 12 h dark).
pexa::RunInputs long_demo(double hours, const std::string& solver) {
  pexa::RunInputs in = demo();
  in.settings.solver = solver;
  pexa::Table ld(0, 2);
  for (long k = 0; 12.0 * double(k) <= hours; ++k) {
    const double row[2] = {12.0 * double(k), k % 2 == 0 ? 1.0 : 0.0};
    ld.append_row(row);
  }
  in.light = ld;
  return in;
}

// Runs this program as the child of the memory figure; its peak resident memory in MB.
double peak_memory_mb(const char* self, std::size_t runs, const std::string& dir) {
  const std::string count = std::to_string(runs);
  const char* argv[] = {self, "--peak", count.c_str(), dir.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_maxrss) / 1024.0;  // kB
}

int peak_child(std::size_t runs, const std::string& dir) {
  const pexa::RunInputs base = demo();
  ensemble(base, scan(base, runs), 0, dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak")
    return peak_child(std::strtoul(argv[2], nullptr, 10), argv[3]);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const unsigned cores = pexa::host::usable_processors();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("pexa-paths-bench-" + std::to_string(getpid()));

  // Summary-only against the full tables, one thread, for each solver.
  std::printf("Ensembles by what they keep, %d interleaved rounds, processor time per run\n",
              rounds);
  for (const char* solver : {"ode45", "ode15s"}) {
    pexa::RunInputs base = demo();
    base.settings.solver = solver;
    const std::vector<pexa::Variation> vars = scan(base, 100);
    Pair p;
    for (int r = 0; r < rounds; ++r) {
      p.a.push_back(cpu_of([&] { reduced_calls(base, vars); }));
      p.b.push_back(cpu_of([&] { ensemble(base, vars, 1, {}); }));
    }
    std::printf(
        "  %-6s simulate() calls reduced %6.2f ms, summary-only ensemble %6.2f ms: %.2fx less "
        "(target %.1fx)\n",
        solver, 1e3 * median(p.a) / 100, 1e3 * median(p.b) / 100, p.ratio(),
        std::string(solver) == "ode45" ? 1.5 : 1.3);
  }

  // Trajectories on against off, every core.
  {
    const pexa::RunInputs base = demo();
    const std::vector<pexa::Variation> vars = scan(base, 1000);
    Pair p;
    for (int r = 0; r < rounds; ++r) {
      std::filesystem::remove_all(scratch);
      p.a.push_back(cpu_of([&] { ensemble(base, vars, 0, scratch.string()); }));
      p.b.push_back(cpu_of([&] { ensemble(base, vars, 0, {}); }));
    }
    std::filesystem::remove_all(scratch);
    std::printf(
        "  trajectories on %6.2f ms, off %6.2f ms (1000 runs, %u cores): %.2fx (target at most "
        "1.3x)\n",
        1e3 * median(p.a) / 1000, 1e3 * median(p.b) / 1000, cores, p.ratio());
  }

  // The peak memory of 10 000 runs writing their trajectories.
  {
    const double mb = peak_memory_mb(argv[0], 10000, scratch.string());
    std::filesystem::remove_all(scratch);
    std::printf(
        "  peak memory of 10 000 runs with trajectories (%u cores): %.0f MB (target "
        "under 200 MB)\n",
        cores, mb);
  }

  // Long runs: processor time per simulated hour.
  {
    const pexa::RunInputs in = long_demo(24000, "ode15s");
    Pair p;
    for (int r = 0; r < rounds; ++r) {
      p.a.push_back(cpu_of([&] { pexa::simulate(in, 24000); }) / 24000);
      p.b.push_back(cpu_of([&] { pexa::simulate(in, 2400); }) / 2400);
    }
    std::printf(
        "Long runs (simulate(), ode15s, the demo's light extended): %.1f us a simulated hour "
        "over 24 000 h, %.1f over 2 400 h: %.3fx (target within 1.10x)\n",
        1e6 * median(p.a), 1e6 * median(p.b), p.ratio());
  }
  return 0;
}
