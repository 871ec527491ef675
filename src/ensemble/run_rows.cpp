#include "ensemble/run_rows.hpp"

#include <algorithm>
#include <utility>

namespace pexa {

void RunRows::clear() {
  opened_ = false;
  rows_ = 0;
}

// The runs of an ensemble make about as many rows as the run before, so each run starts with
// room for at least the rows of the last one: room handed over that is smaller, or more than
// half as large again, is made anew for them and a sixteenth more, and a run that outgrows
// its room grows it by an eighth (twice as large for a worker's first run).
void RunRows::open(const RunState& rs) {
  clear();
  opened_ = true;
  by_columns_ = layout_ == Layout::columns;
  has_light_ = rs.HAS_LD > 0;
  columns_ = rs.OPREQUIRED.size();
  room_ = std::min(time_.size(), values_.size() / std::max<std::size_t>(columns_, 1));
  const std::size_t want = std::max<std::size_t>(1024, expected_ + expected_ / 16);
  if (room_ < expected_ || room_ < 1024 || room_ > want + want / 2) make_room(want);
  if (light_.size() < room_) light_.resize(room_);
}

void RunRows::make_room(std::size_t rows) {
  room_ = rows;
  RowValues(room_).swap(time_);
  light_.resize(room_);
  RowValues(room_ * columns_).swap(values_);
}

void RunRows::grow() {
  const std::size_t room = std::max<std::size_t>(1024, room_ + (expected_ > 0 ? room_ / 8 : room_));
  time_.resize(room);
  light_.resize(room);
  if (by_columns_) {  // the columns moved apart
    RowValues values(room * columns_);
    for (std::size_t c = 0; c < columns_; ++c)
      std::copy_n(values_.data() + c * room_, rows_, values.data() + c * room);
    values_.swap(values);
  } else {
    values_.resize(room * columns_);
  }
  room_ = room;
}

void RunRows::row(double t, std::span<const double> outputs, std::span<const double> light, double,
                  std::span<const double>) {
  if (rows_ == room_) grow();
  const std::size_t r = rows_++;
  time_[r] = t;
  if (has_light_) light_[r] = light.empty() ? 0.0 : light[0];
  const std::size_t n = std::min(outputs.size(), columns_);
  if (by_columns_) {
    double* v = values_.data() + r;
    for (std::size_t c = 0; c < n; ++c, v += room_) *v = outputs[c];
    for (std::size_t c = n; c < columns_; ++c, v += room_) *v = 0.0;
    return;
  }
  double* v = values_.data() + r * columns_;
  for (std::size_t c = 0; c < n; ++c) v[c] = outputs[c];
  for (std::size_t c = n; c < columns_; ++c) v[c] = 0.0;
}

void RunRows::end_rows(std::size_t rows) {
  rows_ = std::min(rows_, rows);
  while (rows_ < rows) row(0.0, {}, {}, 0.0, {});
  expected_ = rows_;
}

void RunRows::fill(const RunResults& results) {
  by_columns_ = false;  // as the tables are
  clear();
  opened_ = true;
  has_light_ = results.light && results.light->cols() > 0;
  columns_ = results.data.cols();
  rows_ = results.time.size();
  room_ = rows_;
  time_.assign(results.time.begin(), results.time.end());
  values_.assign(results.data.data().begin(), results.data.data().end());
  light_.resize(rows_);
  for (std::size_t r = 0; r < rows_ && has_light_; ++r) light_[r] = results.light->at(r, 0);
}

Trajectory RunRows::take(Trajectory room) {
  Trajectory out;
  out.rows = rows_;
  out.columns = columns_;
  out.time.swap(time_);
  out.values.swap(values_);
  time_.swap(room.time);
  values_.swap(room.values);
  room_ = 0;
  rows_ = 0;
  return out;
}

}  // namespace pexa
