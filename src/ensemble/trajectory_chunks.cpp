#include "ensemble/trajectory_chunks.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ensemble/npz_writer.hpp"
#include "pexa/error.hpp"

namespace pexa {

TrajectoryChunks::TrajectoryChunks(std::string folder, std::size_t runs, std::size_t chunk_runs,
                                   std::size_t first_index, std::vector<int> operations)
    : folder_(std::move(folder)),
      runs_(runs),
      chunk_runs_(chunk_runs == 0 ? 1 : chunk_runs),
      first_index_(first_index),
      operations_(std::move(operations)),
      kept_(runs),
      finished_(runs, 0) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) throw Error("cannot make the trajectory folder \"" + folder_ + "\": " + ec.message());
  const std::size_t chunks = (runs_ + chunk_runs_ - 1) / chunk_runs_;
  remaining_ = std::make_unique<std::atomic<std::size_t>[]>(chunks);
  for (std::size_t c = 0; c < chunks; ++c)
    remaining_[c].store(std::min(chunk_runs_, runs_ - c * chunk_runs_), std::memory_order_relaxed);
  written_.assign(chunks, 0);
  // An archive's name taken by what is not a regular file (a device, a pipe, a folder, or a
  // link to one) is refused before any run, rather than replaced when its chunk is done.
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::string path = file_of_chunk(c);
    const auto st = std::filesystem::status(path, ec);  // follows links
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
      throw Error("cannot write \"" + path + "\": it is not a regular file");
  }
}

std::string TrajectoryChunks::file_of_chunk(std::size_t chunk) const {
  char name[48];
  std::snprintf(name, sizeof name, "runs-%09zu.npz", first_index_ + chunk * chunk_runs_);
  return (std::filesystem::path(folder_) / name).string();
}

bool TrajectoryChunks::admit(std::size_t i, const std::function<bool()>& stopping) {
  const std::size_t chunk = i / chunk_runs_;
  std::unique_lock<std::mutex> hold(lock_);
  while (chunk >= oldest_ + 2) {
    if (stopping()) return false;
    // A stop is not announced here: it is looked for every few milliseconds.
    moved_.wait_for(hold, std::chrono::milliseconds(5));
  }
  return true;
}

Trajectory TrajectoryChunks::finish(std::size_t i, std::optional<Trajectory> rows) {
  const bool handed = rows.has_value();
  kept_[i] = std::move(rows);
  finished_[i] = 1;
  const std::size_t chunk = i / chunk_runs_;
  // The release/acquire pair makes every run's slot of the chunk visible to the writer.
  if (remaining_[chunk].fetch_sub(1, std::memory_order_acq_rel) == 1) write_chunk(chunk);
  std::lock_guard<std::mutex> hold(lock_);
  if (!handed || spare_.empty()) return {};
  Trajectory room = std::move(spare_.back());
  spare_.pop_back();
  return room;
}

void TrajectoryChunks::write_incomplete() {
  for (std::size_t c = 0; c < written_.size(); ++c)
    if (!written_[c]) {
      const std::size_t lo = c * chunk_runs_, hi = std::min(runs_, lo + chunk_runs_);
      bool any = false;
      for (std::size_t i = lo; i < hi; ++i) any = any || finished_[i];
      if (any) write_chunk(c);
    }
}

void TrajectoryChunks::written(std::size_t chunk) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    written_[chunk] = 1;
    while (oldest_ < written_.size() && written_[oldest_]) ++oldest_;
  }
  moved_.notify_all();
}

void TrajectoryChunks::write_chunk(std::size_t chunk) {
  const std::size_t lo = chunk * chunk_runs_, hi = std::min(runs_, lo + chunk_runs_);
  const std::size_t cols = operations_.size();
  std::vector<std::int64_t> index, offsets{0};
  std::size_t rows = 0;
  for (std::size_t i = lo; i < hi; ++i)
    if (finished_[i]) {
      index.push_back(static_cast<std::int64_t>(first_index_ + i));
      if (kept_[i]) rows += kept_[i]->rows;
      offsets.push_back(static_cast<std::int64_t>(rows));
    }
  // A run is released (its room kept for a next run) once its last rows are out, and every
  // run of the chunk also when the file cannot be written.
  const auto release = [&](std::size_t i) {
    if (!kept_[i]) return;
    std::lock_guard<std::mutex> hold(lock_);
    spare_.push_back(std::move(*kept_[i]));
    kept_[i].reset();
  };
  try {
    std::vector<std::int64_t> ops(operations_.begin(), operations_.end());
    NpzWriter out(file_of_chunk(chunk));
    out.add("operations", ops, {ops.size()});
    out.add("index", index, {index.size()});
    out.add("offsets", offsets, {offsets.size()});
    out.begin_doubles("time", {rows});
    for (std::size_t i = lo; i < hi; ++i)
      if (kept_[i]) out.put_doubles({kept_[i]->time.data(), kept_[i]->rows});
    out.end_doubles();
    out.begin_doubles("data", {rows, cols});
    for (std::size_t i = lo; i < hi; ++i)
      if (kept_[i]) {
        out.put_doubles({kept_[i]->values.data(), kept_[i]->rows * cols});
        release(i);
      }
    out.end_doubles();
    out.commit();
  } catch (...) {
    for (std::size_t i = lo; i < hi; ++i) release(i);
    written(chunk);
    throw;
  }
  written(chunk);
}

}  // namespace pexa
