#pragma once
// The rows of one ensemble run as the output function sends them, kept as the reduction and
// the trajectory files read them: the times, the output values and the first light value. The
// values go row by row (the layout of a trajectory file's data) or, for a run that only the
// reduction reads, column by column (each column contiguous, as the rhythm summary reads it).
// No temperature and no parameter values are kept, so the output function spares their
// lookups. The room is kept from run to run: a worker's next run of about the same length
// writes into memory it has touched already.

#include <cstddef>
#include <span>
#include <vector>

#include "pexa/rhythm.hpp"
#include "pexa/run_results.hpp"
#include "platform/host/page_allocator.hpp"
#include "state/row_sink.hpp"
#include "state/run_state.hpp"

namespace pexa {

// The memory of a run's rows: whole pages of their own, so that the rows held for trajectory
// files and handed from worker to worker take just their size.
using RowValues = std::vector<double, host::PageAllocator<double>>;

// A run's rows as a trajectory file takes them: `rows` times and rows of `columns` values.
struct Trajectory {
  std::size_t rows = 0, columns = 0;
  RowValues time, values;  // at least rows and rows * columns values
};

class RunRows final : public RowSink {
 public:
  enum class Layout { rows, columns };
  explicit RunRows(Layout layout = Layout::rows)
      : layout_(layout), by_columns_(layout == Layout::columns) {}

  void open(const RunState& rs) override;
  void row(double t, std::span<const double> outputs, std::span<const double> light,
           double temperature, std::span<const double> params) override;
  std::size_t rows() const override { return rows_; }
  // Zero rows after the ones sent, as the tables are padded; fewer rows than were sent cut the
  // rows, as the tables are trimmed.
  void end_rows(std::size_t rows) override;
  bool records_inputs() const override { return false; }

  // Forgets the rows of the run before, keeping the room.
  void clear();
  // Whether the run sent its rows here (an integration did; the limit-cycle search fills its
  // tables instead).
  bool opened() const { return opened_; }

  std::span<const double> time() const { return {time_.data(), rows_}; }
  std::size_t columns() const { return columns_; }
  // Row by row: value (r, c) at values()[r * columns() + c].
  std::span<const double> values() const { return {values_.data(), rows_ * columns_}; }
  // Column c: its values one row after another, `stride` apart.
  SeriesView column(std::size_t c) const {
    return by_columns_ ? SeriesView(values_.data() + c * room_, rows_, 1)
                       : SeriesView(rows_ > 0 ? values_.data() + c : nullptr, rows_, columns_);
  }
  // The first light value of each row; empty when the run has no light schedule.
  std::span<const double> light() const { return {light_.data(), has_light_ ? rows_ : 0}; }

  // The rows of a run that filled its result tables itself (the limit-cycle search), as if it
  // had sent them here.
  void fill(const RunResults& results);

  // Hands the rows (laid out row by row) over, taking `room` (another trajectory's memory, or
  // none) in their place.
  Trajectory take(Trajectory room);

 private:
  void grow();
  void make_room(std::size_t rows);

  Layout layout_;
  bool by_columns_;  // the layout of the rows held (fill() keeps the tables' rows by row)
  bool opened_ = false;
  bool has_light_ = false;
  std::size_t columns_ = 0, rows_ = 0, room_ = 0;  // room_: rows that fit
  std::size_t expected_ = 0;                       // the rows of the last run
  RowValues time_, values_;
  std::vector<double> light_;
};

}  // namespace pexa
