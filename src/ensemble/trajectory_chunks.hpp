#pragma once
// The full trajectories of an ensemble on disk: the runs of each chunk of consecutive
// variations are held until the chunk is complete and then written as one numpy archive
// "runs-<first index>.npz" holding
//   operations  the output columns' operations
//   index       the variation number of each run in the file
//   offsets     run k's rows are rows offsets[k] .. offsets[k+1]-1 (a failed run has none)
//   time        the output times of all runs, one after the other
//   data        their rows, one column per operation
// Whichever worker finishes a chunk's last run writes it, straight from the runs' own rows
// (no copy of the chunk is made); each run's memory goes back to the workers for their next
// runs once its rows are written. A run starts only while its chunk is at most one beyond the
// oldest chunk not yet written, so at most two chunks of runs are held at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ensemble/run_rows.hpp"

namespace pexa {

class TrajectoryChunks {
 public:
  TrajectoryChunks(std::string folder, std::size_t runs, std::size_t chunk_runs,
                   std::size_t first_index, std::vector<int> operations);

  // Before run i starts: waits while its chunk lies two or more beyond the oldest chunk not
  // yet written. False when `stopping` says so meanwhile (the run is then not to start).
  bool admit(std::size_t i, const std::function<bool()>& stopping);

  // Run i is finished: its rows (none for a failed run) are kept, and its chunk is written
  // when it was the chunk's last. For rows handed over, returns memory for the caller's next
  // run (the room of a written run, or none). Throws pexa::Error when the file cannot be
  // written.
  Trajectory finish(std::size_t i, std::optional<Trajectory> rows);

  // Writes the chunks left incomplete (by a cancelled ensemble) with the runs they hold.
  // Only once every worker has stopped.
  void write_incomplete();

  std::string file_of_chunk(std::size_t chunk) const;

 private:
  void write_chunk(std::size_t chunk);
  void written(std::size_t chunk);

  std::string folder_;
  std::size_t runs_, chunk_runs_, first_index_;
  std::vector<int> operations_;
  std::vector<std::optional<Trajectory>> kept_;  // one slot per run
  std::vector<char> finished_;  // per run; each slot touched only by its own worker
  std::unique_ptr<std::atomic<std::size_t>[]> remaining_;  // runs still to finish, per chunk
  // Under the lock: the chunks written, the oldest not yet written, and the room of written
  // runs for the workers' next runs.
  std::mutex lock_;
  std::condition_variable moved_;
  std::vector<char> written_;
  std::size_t oldest_ = 0;
  std::vector<Trajectory> spare_;
};

}  // namespace pexa
