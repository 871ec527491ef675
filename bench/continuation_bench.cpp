// A branch of the constant-darkness example's free-running cycle over a factor of four in
// P(50) (half to twice its value), against the same information from free_running_cycle solved
// afresh at every one of the branch's parameter values, in interleaved rounds (medians of this
// thread's processor time). The counters give the cost per point of each, their ratio, and how
// far the branch's periods stray from the fresh solves (the tests hold them to 1e-8).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "perf_table.hpp"
#include "pexa/continuation.hpp"
#include "pexa/cycle.hpp"
#include "pexa/run_folder.hpp"

namespace {

using bench::thread_cpu_ms;

void BM_CycleBranchAgainstPointByPoint(benchmark::State& state) {
  const pexa::RunInputs dd =
      pexa::read_run_folder(std::string(PEXA_SOURCE_DIR) + "/examples/demo-dd", "demo");
  pexa::ContinuationOptions o;
  o.parameter = 50;
  o.lo = dd.params[49] / 2;
  o.hi = dd.params[49] * 2;
  std::vector<double> branch_ms, fresh_ms;
  double points = 0, stray = 0;
  for (auto _ : state) {
    double t = thread_cpu_ms();
    const pexa::Branch b = pexa::cycle_branch(dd, o);
    branch_ms.push_back((thread_cpu_ms() - t) / double(b.points.size()));
    t = thread_cpu_ms();
    stray = 0;
    for (const pexa::BranchPoint& p : b.points) {
      pexa::RunInputs in = dd;
      in.params[49] = p.parameter;
      const pexa::FreeRunningCycle c = pexa::free_running_cycle(in);
      benchmark::DoNotOptimize(c.floquet().largest_nontrivial);
      stray = std::max(stray, std::fabs(c.period() - p.period) / c.period());
    }
    fresh_ms.push_back((thread_cpu_ms() - t) / double(b.points.size()));
    points = double(b.points.size());
  }
  state.counters["points"] = points;
  const double branch = bench::table::spread(branch_ms).median;
  const double fresh = bench::table::spread(fresh_ms).median;
  state.counters["branch_ms_per_point"] = branch;
  state.counters["fresh_ms_per_point"] = fresh;
  state.counters["ratio"] = fresh / branch;
  state.counters["period_rel_diff"] = stray;
}

BENCHMARK(BM_CycleBranchAgainstPointByPoint)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
