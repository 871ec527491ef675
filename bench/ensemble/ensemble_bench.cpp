// The ensemble's ratios on W1 (the demo, 240 h, ode45, relt 1e-6, abst 1e-8, refine 4) under
// a scan of parameter 50: the pool on one thread and on every core against the same runs
// as single simulate() calls, and against one process per run through files with as many at
// once as there are cores. Wall-clock times of the whole batch, the best of a few rounds, with
// the share of the rhythm summary in a run's time and the cores the pool obtained.
//
//   pexa_ensemble_bench [RUNS]     (default 1000)

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

using Clock = std::chrono::steady_clock;
constexpr double kHours = 240;
constexpr int kDays = 5;
constexpr int kRounds = 3;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

using bench::process_cpu_seconds;
using bench::scan;

// Wall time and the process's processor time of one batch, in seconds; keep() keeps the
// least of each over the rounds.
struct Timed {
  double wall = 1e300, cpu = 1e300;
  void keep(const Timed& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

// Single simulate() calls one after the other, each from the base with its variation
// applied and its results released, without (reduce false) and with the ensemble's reduction.
Timed serial_runs(const pexa::RunInputs& base, const std::vector<pexa::Variation>& vars,
                  bool reduce) {
  pexa::RhythmWorkspace workspace;
  std::size_t rows = 0;
  const double c0 = process_cpu_seconds();
  const auto t0 = Clock::now();
  for (const pexa::Variation& v : vars) {
    const pexa::RunInputs in = pexa::apply_variation(base, v);
    const pexa::RunResults r = pexa::simulate(in, kHours);
    rows += reduce ? pexa::reduce_run(r, kDays, workspace).rhythm.size() : r.time.size();
  }
  const Timed t{seconds_since(t0), process_cpu_seconds() - c0};
  if (rows == 0) std::abort();
  return t;
}

Timed pool_runs(const pexa::RunInputs& base, const std::vector<pexa::Variation>& vars,
                unsigned threads) {
  pexa::EnsembleOptions o;
  o.threads = threads;
  o.days = kDays;
  const double c0 = process_cpu_seconds();
  const auto t0 = Clock::now();
  const pexa::EnsembleResults res = pexa::run_ensemble(base, vars, kHours, o);
  const Timed t{seconds_since(t0), process_cpu_seconds() - c0};
  if (res.finished != vars.size()) std::abort();
  return t;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The front end's way: per run a folder's inputs written, `pexa_01 demo 240` started there,
// the result files read back; `slots` runs at a time.
double process_runs(const pexa::RunInputs& base, const std::vector<pexa::Variation>& vars,
                    unsigned slots) {
  const std::filesystem::path demo = std::filesystem::path(PEXA_SOURCE_DIR) / "examples/demo";
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pexa-ensemble-bench-" + std::to_string(getpid()));
  std::vector<std::filesystem::path> folders;
  for (unsigned s = 0; s < slots; ++s) {
    folders.push_back(root / std::to_string(s));
    std::filesystem::create_directories(folders.back());
    std::filesystem::copy_file(demo / "demo.ops", folders.back() / "demo.ops");
  }
  const std::string settings = read_all(demo / "Settings.txt"),
                    states = read_all(demo / "States.txt"), ld = read_all(demo / "LD.txt"),
                    temp = read_all(demo / "Temp.txt");
  auto lay = [&](const std::filesystem::path& f, const pexa::Variation& v) {
    std::vector<double> p = base.params;
    for (const auto& [k, x] : v.params) p[std::size_t(k) - 1] = x;
    std::string text;
    char buf[40];
    for (double x : p) {
      std::snprintf(buf, sizeof buf, "%.17g\n", x);
      text += buf;
    }
    std::ofstream(f / "Params.txt") << text;
    std::ofstream(f / "Settings.txt") << settings;
    std::ofstream(f / "States.txt") << states;
    std::ofstream(f / "LD.txt") << ld;
    std::ofstream(f / "Temp.txt") << temp;
  };
  const std::string binary = PEXA_BINARY;
  std::map<pid_t, unsigned> running;
  std::size_t next = 0, bytes = 0;
  auto start = [&](unsigned slot) {
    lay(folders[slot], vars[next++]);
    const char* argv[] = {binary.c_str(), "demo", "240", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folders[slot].c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      std::abort();
    posix_spawn_file_actions_destroy(&actions);
    running[pid] = slot;
  };
  const auto t0 = Clock::now();
  for (unsigned s = 0; s < slots && next < vars.size(); ++s) start(s);
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    const unsigned slot = running.at(pid);
    running.erase(pid);
    bytes +=
        read_all(folders[slot] / "Time.txt").size() + read_all(folders[slot] / "Data.txt").size();
    if (next < vars.size()) start(slot);
  }
  const double t = seconds_since(t0);
  if (bytes == 0) std::abort();
  std::filesystem::remove_all(root);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const unsigned cores = pexa::host::usable_processors();
  const pexa::RunInputs base =
      pexa::read_run_folder(std::string(PEXA_SOURCE_DIR) + "/examples/demo", "demo");
  const std::vector<pexa::Variation> vars = scan(base, runs);

  // The rounds interleave the cells, and each cell keeps its fastest round: on a shared
  // machine another program's load only ever lengthens a time.
  std::vector<unsigned> counts = {1};
  for (unsigned t = 2; t < cores; t *= 2) counts.push_back(t);
  if (cores > 1) counts.push_back(cores);
  Timed simulate_only, with_summary;
  std::vector<Timed> pool(counts.size());
  double procs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    simulate_only.keep(serial_runs(base, vars, false));
    with_summary.keep(serial_runs(base, vars, true));
    for (std::size_t k = 0; k < counts.size(); ++k) pool[k].keep(pool_runs(base, vars, counts[k]));
    procs = std::min(procs, process_runs(base, vars, cores));
  }

  const Timed& one = pool.front();
  const Timed& all = pool.back();
  auto per_run = [&](double t) { return 1e3 * t / double(runs); };
  std::printf(
      "Ensemble of %zu runs of W1 (240 h, ode45, relt 1e-6, refine 4), %u cores, "
      "best of %d rounds\n",
      runs, cores, kRounds);
  std::printf("  %-44s %8.3f s  %.2f ms of processor time a run\n",
              "simulate() calls, one after the other", simulate_only.wall,
              per_run(simulate_only.cpu));
  std::printf("  %-44s %8.3f s  %.2f ms a run, the summary %.0f %% of it\n",
              "the same, each reduced as the ensemble does", with_summary.wall,
              per_run(with_summary.cpu),
              100 * (with_summary.cpu - simulate_only.cpu) / with_summary.cpu);
  for (std::size_t k = 0; k < counts.size(); ++k)
    std::printf("  %-44s %8.3f s  %.2f ms a run, speed-up %5.2f with %5.2f cores obtained\n",
                ("ensemble, " + std::to_string(counts[k]) + " thread(s)").c_str(), pool[k].wall,
                per_run(pool[k].cpu), one.wall / pool[k].wall, pool[k].cpu / pool[k].wall);
  std::printf("  %-44s %8.3f s\n",
              ("one process per run through files, " + std::to_string(cores) + " at once").c_str(),
              procs);
  // Throughput per core: runs per second of processor time, which a processor's waiting
  // for another program does not lengthen.
  std::printf("Ratios (target)\n");
  std::printf("  per-core throughput against simulate() calls, 1 thread  %6.3f  (>= 0.90)\n",
              simulate_only.cpu / one.cpu);
  std::printf("    %2u threads                                            %6.3f  (>= 0.90)\n",
              cores, simulate_only.cpu / all.cpu);
  std::printf("  the same against calls reduced alike, 1 thread         %6.3f\n",
              with_summary.cpu / one.cpu);
  std::printf("    %2u threads                                            %6.3f\n", cores,
              with_summary.cpu / all.cpu);
  std::printf("  speed-up of %2u threads over 1                          %6.2f  (>= %.1f)\n", cores,
              one.wall / all.wall, 0.8 * cores);
  std::printf("    per core obtained                                    %6.3f  (>= 0.80)\n",
              one.wall / all.wall / (all.cpu / all.wall));
  std::printf("  against one process per run                            %6.2f  (>= 5)\n",
              procs / all.wall);
  return 0;
}
