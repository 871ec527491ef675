// The ensemble runner against serial runs of the same variations: the same reductions bit for
// bit for every thread count, failed runs kept in their own rows, cancellation, and the
// trajectory files.

#include "pexa/ensemble.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ensemble/crc32.hpp"
#include "ensemble/run_reduction.hpp"
#include "pexa/error.hpp"
#include "pexa/run_folder.hpp"
#include "pexa/simulate.hpp"
#include "support/temp_dir.hpp"

namespace pexa {
namespace {

constexpr double kHours = 96;
constexpr int kDays = 2;

EnsembleOptions with_threads(unsigned threads) {
  EnsembleOptions o;
  o.threads = threads;
  o.days = kDays;
  return o;
}

RunInputs demo() {
  return read_run_folder(std::string(PEXA_SOURCE_DIR) + "/examples/demo", "demo");
}

// Every number of a run as its exact bits, so that two runs compare byte for byte.
std::string fingerprint(const EnsembleRun& r) {
  std::string s =
      std::to_string(static_cast<int>(r.status)) + "|" + r.message + "|" + std::to_string(r.rows);
  char buf[40];
  auto put = [&](double v) {
    std::snprintf(buf, sizeof buf, " %a", v);
    s += buf;
  };
  put(r.final_time);
  for (double v : r.final_row) put(v);
  for (const RhythmSummary& m : r.rhythm) {
    s += " [" + std::to_string(m.column) + " " + std::to_string(m.op) + " " +
         std::to_string(m.peaks) + " " + std::string(verdict_text(m.verdict));
    for (const auto& f : {m.period, m.period_sd, m.phase, m.trough, m.peak, m.amplitude_per_day})
      f ? put(*f) : void(s += " -");
    s += "]";
  }
  s += " " + std::to_string(r.stats.steps) + " " + std::to_string(r.stats.failed) + " " +
       std::to_string(r.stats.nfev) + " " + std::to_string(r.stats.njev) + " " +
       std::to_string(r.stats.nlu);
  return s;
}

std::vector<std::string> fingerprints(const EnsembleResults& res) {
  std::vector<std::string> out;
  for (const EnsembleRun& r : res.runs) out.push_back(fingerprint(r));
  return out;
}

// A scan of parameter 50 with a state, a setting, the light and the perturbation lists
// changed on the way, so that every kind of change is run.
std::vector<Variation> scan(int runs) {
  std::vector<Variation> v(static_cast<std::size_t>(runs));
  for (int k = 0; k < runs; ++k) {
    Variation& x = v[static_cast<std::size_t>(k)];
    x.params = {{50, 0.5 + 1.5 * k / (runs - 1)}};
    if (k % 3 == 1) x.states = {{1, 2.0 + k}};
    if (k % 4 == 2) x.settings.solver = "ode15s";
    if (k % 5 == 3) x.settings.relt = 1e-8;
    if (k % 6 == 4) {
      Table ld;
      for (int h = 0; h <= kHours; h += 12)
        ld.append_row(std::vector<double>{double(h), h % 24 ? 0.0 : 1.0});
      x.light = ld;
    }
    if (k % 7 == 5) x.param_perturbations = std::vector<ParamPerturbation>{{3, 24, 48, 1.2, 'f'}};
    if (k % 7 == 6) x.state_perturbations = std::vector<StatePerturbation>{{6, 30, 0.5, '+'}};
  }
  return v;
}

std::string serial_fingerprint(const RunInputs& base, const Variation& v) {
  try {
    const RunInputs in = apply_variation(base, v);
    RhythmWorkspace workspace;
    return fingerprint(reduce_run(simulate(in, kHours), kDays, workspace));
  } catch (const std::exception& e) {
    EnsembleRun failed;
    failed.status = RunStatus::failed;
    failed.message = e.what();
    return fingerprint(failed);
  }
}

TEST(Ensemble, EqualsSerialRunsForEveryThreadCount) {
  const RunInputs base = demo();
  const std::vector<Variation> vars = scan(24);
  std::vector<std::string> serial;
  for (const Variation& v : vars) serial.push_back(serial_fingerprint(base, v));

  const unsigned all = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned threads : {1u, 2u, all}) {
    EnsembleOptions o;
    o.threads = threads;
    o.days = kDays;
    const EnsembleResults res = run_ensemble(base, vars, kHours, o);
    EXPECT_EQ(res.finished, vars.size());
    EXPECT_FALSE(res.cancelled);
    EXPECT_EQ(res.operations, base.operations);
    EXPECT_EQ(fingerprints(res), serial) << threads << " threads";
    ASSERT_EQ(res.runs[0].rhythm.size(), base.operations.size());
  }
}

TEST(Ensemble, TheBaseRunIsEntrainedWithSustainedStatesAndConstantOnes) {
  const EnsembleResults res = run_ensemble(demo(), {Variation{}}, 240);
  const std::vector<RhythmSummary>& r = res.runs.at(0).rhythm;
  ASSERT_EQ(r.size(), 13u);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(r[c].verdict, RhythmVerdict::sustained) << c;
    EXPECT_EQ(r[c].peaks, 5) << c;
    EXPECT_NEAR(r[c].period.value_or(0), 24.0, 0.01) << c;
  }
  for (int c = 10; c < 13; ++c) EXPECT_EQ(r[c].verdict, RhythmVerdict::constant) << c;
}

TEST(Ensemble, FailedRunsKeepTheirRowsAndTheOthersGoOn) {
  const RunInputs base = demo();
  std::vector<Variation> vars = scan(9);
  vars[3].params = {{0, 1.0}};
  vars[4].states = {{14, 1.0}};
  vars[5].settings.solver = "ode99";
  vars[6].settings.relt = -1;
  const EnsembleResults res = run_ensemble(base, vars, kHours, with_threads(3));
  ASSERT_EQ(res.runs.size(), vars.size());
  EXPECT_EQ(res.runs[3].message, "parameter number 0 is outside 1..71");
  EXPECT_EQ(res.runs[4].message, "state number 14 is outside 1..13");
  EXPECT_NE(res.runs[5].message.find("unknown solver \"ode99\""), std::string::npos);
  EXPECT_NE(res.runs[6].message.find("RelTol"), std::string::npos);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const bool bad = i >= 3 && i <= 6;
    EXPECT_EQ(res.runs[i].status, bad ? RunStatus::failed : RunStatus::done) << i;
    EXPECT_EQ(fingerprint(res.runs[i]), serial_fingerprint(base, vars[i])) << i;
  }
}

// A tmax of 0 or less is refused before any run: the summary of a run that does not go
// forward is no summary (a single simulate() integrates backwards for tmax < 0).
TEST(Ensemble, RefusesATmaxThatIsNotAfterTheStart) {
  for (const double tmax : {0.0, -24.0, std::nan("")}) {
    try {
      run_ensemble(demo(), scan(2), tmax);
      ADD_FAILURE() << tmax;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("tmax: an ensemble runs each variation from 0", 0), 0u);
    }
  }
}

// A run of an ensemble makes only what its reduction keeps; whatever the base asks for, the
// reduction is simulate()'s: rate terms and unknown operations among the outputs, no light
// schedule, a perturbed parameter that cannot be recorded (an error at the first row), one an
// 'a' entry creates, and the limit-cycle search, which fills tables of its own.
TEST(Ensemble, ReducesEveryKindOfRunAsSimulateDoes) {
  RunInputs rates = demo();
  rates.operations = {1, 11, 21, 99, 35, 0};
  RunInputs dark = demo();
  dark.light.reset();
  RunInputs cycle = demo();
  cycle.settings.solver = "bvp4c";
  const RunResults day = simulate(demo(), 24);
  cycle.seed = Seed{day.time, day.data};
  struct Case {
    const char* name;
    const RunInputs& base;
    std::vector<Variation> vars;
    double hours;
  };
  std::vector<Variation> perturbed(3);
  perturbed[0].param_perturbations = std::vector<ParamPerturbation>{{0, 10, 20, 1.1, 'f'}};
  perturbed[1].param_perturbations = std::vector<ParamPerturbation>{{75, 10, 20, 2.0, 'a'}};
  perturbed[2].param_perturbations =
      std::vector<ParamPerturbation>{{50, 10, 40, 1.5, 'f'}, {75, 30, 0, 1.0, 'a'}};
  const RunInputs base = demo();
  const Case cases[] = {{"rate terms", rates, scan(4), kHours},
                        {"no light", dark, {Variation{}}, kHours},
                        {"perturbed parameters", base, perturbed, kHours},
                        {"limit cycle", cycle, {Variation{}}, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnsembleOptions o = with_threads(2);
    o.days = 1;
    const EnsembleResults res = run_ensemble(c.base, c.vars, c.hours, o);
    for (std::size_t i = 0; i < c.vars.size(); ++i) {
      std::string want;
      try {
        RhythmWorkspace workspace;
        want = fingerprint(
            reduce_run(simulate(apply_variation(c.base, c.vars[i]), c.hours), 1, workspace));
      } catch (const std::exception& e) {
        EnsembleRun failed;
        failed.status = RunStatus::failed;
        failed.message = e.what();
        want = fingerprint(failed);
      }
      EXPECT_EQ(fingerprint(res.runs[i]), want) << i;
    }
  }
  EXPECT_EQ(run_ensemble(base, perturbed, kHours).runs[0].status, RunStatus::failed);
}

TEST(Ensemble, CancelStopsStartingRunsAndReturnsWhatIsDone) {
  const RunInputs base = demo();
  const std::vector<Variation> vars = scan(40);
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  EnsembleOptions o;
  o.threads = 2;
  o.days = kDays;
  o.progress = [&](std::size_t done, std::size_t total) {
    reports.emplace_back(done, total);
    return done < 3;
  };
  const EnsembleResults res = run_ensemble(base, vars, kHours, o);
  EXPECT_TRUE(res.cancelled);
  // The callback said stop having seen `stopped_at` runs done; the runs under way then may
  // finish too, one a thread (and one more a thread that finished a run in the instant
  // between the count read and the stop), and no other starts.
  ASSERT_FALSE(reports.empty());
  std::size_t stopped_at = 0;
  for (const auto& [seen, total] : reports)
    if (seen >= 3) {
      stopped_at = seen;
      break;
    }
  EXPECT_GE(res.finished, 3u);
  EXPECT_LE(res.finished, stopped_at + 2 * o.threads);
  std::size_t done = 0;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (res.runs[i].status == RunStatus::not_run) continue;
    ++done;
    EXPECT_EQ(fingerprint(res.runs[i]), serial_fingerprint(base, vars[i])) << i;
  }
  EXPECT_EQ(done, res.finished);
  EXPECT_EQ(reports.back().second, vars.size());

  // An exception in the callback stops the ensemble too and reaches the caller.
  EnsembleOptions throwing = with_threads(2);
  std::size_t last_seen = 0;
  throwing.progress = [&](std::size_t now, std::size_t) {
    last_seen = now;
    if (now >= 2) throw std::runtime_error("stop here");
    return true;
  };
  EXPECT_THROW(run_ensemble(base, vars, kHours, throwing), std::runtime_error);
  EXPECT_LT(last_seen, vars.size());

  // A flag set from elsewhere before the start: nothing runs.
  std::atomic<bool> cancel{true};
  EnsembleOptions flagged = with_threads(0);
  flagged.cancel = &cancel;
  const EnsembleResults none = run_ensemble(base, vars, kHours, flagged);
  EXPECT_EQ(none.finished, 0u);
  EXPECT_TRUE(none.cancelled);
}

TEST(Ensemble, TrajectoriesGoToOneFilePerChunk) {
  const RunInputs base = demo();
  std::vector<Variation> vars = scan(7);
  vars[2].params = {{99, 1.0}};
  testing::TempDir dir;
  EnsembleOptions o;
  o.threads = 3;
  o.days = kDays;
  o.trajectories = dir.file("traj");
  o.chunk_runs = 3;
  o.first_index = 100;
  const EnsembleResults res = run_ensemble(base, vars, kHours, o);
  EXPECT_EQ(res.finished, vars.size());
  const std::set<std::string> expected = {"runs-000000100.npz", "runs-000000103.npz",
                                          "runs-000000106.npz"};
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "traj"))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, expected);

  // A folder that cannot be made is an error of the whole ensemble.
  dir.write("file", "x");
  o.trajectories = dir.file("file");
  EXPECT_THROW(run_ensemble(base, vars, kHours, o), Error);
}

// The stored entries of a numpy archive by name: the bytes of each array's values, each entry's
// checksum checked against its bytes.
std::map<std::string, std::string> npz_arrays(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string z{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto u = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(z[at + b]);
    return v;
  };
  std::map<std::string, std::string> out;
  for (std::size_t at = 0; at + 30 <= z.size() && u(at, 4) == 0x04034b50;) {
    const std::uint32_t crc = u(at + 14, 4), size = u(at + 18, 4);
    const std::size_t name = u(at + 26, 2), extra = u(at + 28, 2);
    const std::size_t start = at + 30 + name + extra;
    EXPECT_EQ(crc32(0, z.data() + start, size), crc) << file;
    const std::size_t header = u(start + 8, 2);  // after the magic and the version
    out[z.substr(at + 30, name)] = z.substr(start + 10 + header, size - 10 - header);
    at = start + size;
  }
  return out;
}

template <class T>
std::vector<T> values_of(const std::string& bytes) {
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  return v;
}

// Every run's rows in its chunk's archive, as simulate() makes them, with chunks of two runs
// on several threads (so that runs wait for their chunk's turn and reuse the memory of written
// runs): integrations of each kind, a failed run (no rows), the limit-cycle search (rows of its
// tables), and a last chunk of one run.
TEST(Ensemble, TrajectoryArchivesHoldEveryRunsRowsAsSimulateMakesThem) {
  RunInputs base = demo();
  const RunResults day = simulate(demo(), 24);
  base.seed = Seed{day.time, day.data};
  std::vector<Variation> vars = scan(9);
  vars[3].settings.relt = -1;
  vars[7].settings.solver = "bvp4c";
  testing::TempDir dir;
  EnsembleOptions o = with_threads(4);
  o.days = 1;
  o.trajectories = dir.file("traj");
  o.chunk_runs = 2;
  const EnsembleResults res = run_ensemble(base, vars, 24, o);
  ASSERT_EQ(res.finished, vars.size());
  std::size_t seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "traj")) {
    const auto a = npz_arrays(e.path());
    const auto index = values_of<std::int64_t>(a.at("index.npy"));
    const auto offsets = values_of<std::int64_t>(a.at("offsets.npy"));
    const auto time = values_of<double>(a.at("time.npy"));
    const auto data = values_of<double>(a.at("data.npy"));
    ASSERT_EQ(offsets.size(), index.size() + 1);
    ASSERT_EQ(data.size(), time.size() * base.operations.size());
    for (std::size_t k = 0; k < index.size(); ++k, ++seen) {
      const auto i = static_cast<std::size_t>(index[k]);
      const auto lo = static_cast<std::size_t>(offsets[k]),
                 hi = static_cast<std::size_t>(offsets[k + 1]);
      if (i == 3) {
        EXPECT_EQ(lo, hi);
        continue;
      }
      const RunResults r = simulate(apply_variation(base, vars[i]), 24);
      EXPECT_EQ(std::vector<double>(time.begin() + lo, time.begin() + hi), r.time) << i;
      const std::size_t cols = base.operations.size();
      EXPECT_EQ(std::vector<double>(data.begin() + lo * cols, data.begin() + hi * cols),
                r.data.data())
          << i;
    }
  }
  EXPECT_EQ(seen, vars.size());
}

}  // namespace
}  // namespace pexa
