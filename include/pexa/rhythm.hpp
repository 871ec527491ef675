#pragma once
// The rhythm of a run's output columns over its last whole days: period, spread, peaks, phase,
// trough, peak, the change of amplitude per day and a verdict, as `plot-run --summary` prints.
//
// Peaks are the local maxima of a column, each placed and sized by the parabola through it and
// its two neighbours. Small wiggles are not peaks: a maximum counts only when its prominence
// (its height above the higher of the two troughs that separate it from higher ground) is a
// visible part of the column's range, and a shoulder is dropped when a neighbouring peak stands
// more than four times as prominent. Troughs are found the same way upside down.
//
// Pure functions: nothing is shared between calls, so any number may run at once on different
// threads. A RhythmWorkspace keeps the scratch memory of one thread between calls.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pexa/run_results.hpp"

namespace pexa {

// Hours of one day: the window is counted in whole days and the amplitude change per day.
inline constexpr double kRhythmDay = 24.0;

// A series of `size` doubles `stride` apart: a column of a row-major table without a copy, or
// a contiguous array (stride 1).
class SeriesView {
 public:
  SeriesView() = default;
  SeriesView(std::span<const double> values) : first_(values.data()), size_(values.size()) {}
  SeriesView(const std::vector<double>& values) : SeriesView(std::span<const double>(values)) {}
  SeriesView(const double* first, std::size_t size, std::size_t stride)
      : first_(first), size_(size), stride_(stride) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  double operator[](std::size_t i) const { return first_[i * stride_]; }
  const double* data() const { return first_; }
  std::size_t stride() const { return stride_; }

 private:
  const double* first_ = nullptr;
  std::size_t size_ = 0;
  std::size_t stride_ = 1;
};

// The hours, inclusive at both ends, that a summary looks at.
struct RhythmWindow {
  double start = 0.0;
  double end = 0.0;
};

// The last `days` whole days of the run, counted from its first time: [t0 + 24 (W - n),
// t0 + 24 W] with W the whole days from the first to the last time and n = min(days, W). A run
// shorter than a day is looked at whole; no times give [0, 0]. Throws std::invalid_argument
// when days < 1.
RhythmWindow rhythm_window(std::span<const double> time, int days);

enum class RhythmVerdict {
  no_data,    // fewer than three finite rows in the window
  constant,   // the range in the window is rounding: within 2e-6 plus 1e-4 of the largest value
  no_rhythm,  // fewer than two peaks in the window
  sustained,  // the amplitude changes by at most 1 % a day
  damped,     // the amplitude shrinks by more than 1 % a day
  growing,    // the amplitude grows by more than 1 % a day
};

// "no data", "constant", "no rhythm", "sustained", "damped", "growing".
std::string_view verdict_text(RhythmVerdict verdict);

// The summary of one column. A field without a value is left empty in the printed table.
struct RhythmSummary {
  int column = 0;  // 1-based column of the output table (0 when a series is summarised alone)
  int op = 0;      // the column's operation number (0 when a series is summarised alone)
  int peaks = 0;   // how many peaks the window holds
  // Hours: the mean spacing of successive peaks (two peaks or more), and the standard
  // deviation of the spacings (three peaks or more).
  std::optional<double> period;
  std::optional<double> period_sd;
  // Hours from the last lights-on at or before the last peak to that peak; empty when the
  // lights never came on by then or there is no light.
  std::optional<double> phase;
  // The lowest and highest value in the window (empty with no data). Where the window holds
  // troughs (peaks), the deepest trough (highest peak) placed by the parabola through its three
  // rows instead.
  std::optional<double> trough;
  std::optional<double> peak;
  // The factor by which the peak-to-trough amplitude changes per day: exp(24 s), s the slope of
  // the log of each peak's height above the deeper of its two troughs against the peak times.
  std::optional<double> amplitude_per_day;
  RhythmVerdict verdict = RhythmVerdict::no_data;
};

// The scratch memory of the summaries: one per thread, reused from call to call, saves the
// allocations of every call after the first. Its contents mean nothing between calls.
class RhythmWorkspace {
 public:
  RhythmWorkspace() = default;

 private:
  friend class RhythmAnalysis;
  std::vector<double> t_, y_, column_, base_, peak_times_, peak_depths_, gaps_, squares_;
  std::vector<std::size_t> turns_, stack_;
  struct Extremum {
    std::size_t index;
    double prominence;
    double depth;
  };
  std::vector<Extremum> extrema_;
};

// The rhythm of one series of `values` at the output `time`s over `window`. Rows whose time or
// value is not finite are skipped; of rows recorded twice at one time the later counts. `light`
// is the first light value of each row (a row is dark when it is 0 or less) or empty when the
// run has none; lights come on at the first row that shows light after a dark one, and at the
// first row when the run starts in light. Throws std::invalid_argument when `values` or a
// non-empty `light` is not as long as `time`.
RhythmSummary summarise_rhythm(SeriesView time, SeriesView values, SeriesView light,
                               RhythmWindow window);
RhythmSummary summarise_rhythm(SeriesView time, SeriesView values, SeriesView light,
                               RhythmWindow window, RhythmWorkspace& workspace);

// A maximum of a series: its time and height, placed by the parabola through its row and the
// two beside it.
struct RhythmPeak {
  double time = 0.0;
  double value = 0.0;
};

// The maxima of one series over `window` in time order: the peaks that the summary counts and
// its period spaces, by the same rule (so wiggles and shoulders are not maxima), and none for
// a series the summary calls constant or for fewer than three finite rows. Every door that
// times a rhythm by its maxima (the phase response curve, the re-entrainment after a shift)
// takes them from here. Throws std::invalid_argument when `values` is not as long as `time`.
std::vector<RhythmPeak> rhythm_peaks(SeriesView time, SeriesView values, RhythmWindow window);
std::vector<RhythmPeak> rhythm_peaks(SeriesView time, SeriesView values, RhythmWindow window,
                                     RhythmWorkspace& workspace);

// The rhythm of every column of a run's output over rhythm_window(time, days): `values` holds
// time.size() rows of operations.size() values each, row by row (as "Data.txt"), and `light` is
// as for one series. No times give one "no data" summary a column. Throws std::invalid_argument
// on mismatched sizes or days < 1.
std::vector<RhythmSummary> summarise_rhythms(std::span<const double> time,
                                             std::span<const double> values,
                                             std::span<const int> operations, SeriesView light,
                                             int days);
std::vector<RhythmSummary> summarise_rhythms(std::span<const double> time,
                                             std::span<const double> values,
                                             std::span<const int> operations, SeriesView light,
                                             int days, RhythmWorkspace& workspace);

// The rhythm of every column of a run's results, the light being the first column of
// results.light when it has one.
std::vector<RhythmSummary> summarise_rhythms(const RunResults& results, int days);
std::vector<RhythmSummary> summarise_rhythms(const RunResults& results, int days,
                                             RhythmWorkspace& workspace);

}  // namespace pexa
