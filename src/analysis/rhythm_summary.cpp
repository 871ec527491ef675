#include "analysis/rhythm_summary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "analysis/series_turns.hpp"

namespace pexa {
namespace {

constexpr double kNoBase = std::numeric_limits<double>::quiet_NaN();

// Eight strands summed side by side, for 8 <= n <= 128; halves above.
double pairwise_block(const double* a, std::size_t n) {
  if (n < 8) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i];
    return sum;
  }
  if (n <= 128) {
    double r[8];
    for (std::size_t j = 0; j < 8; ++j) r[j] = a[j];
    std::size_t i = 8;
    for (; i < n - n % 8; i += 8)
      for (std::size_t j = 0; j < 8; ++j) r[j] += a[i + j];
    double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i) sum += a[i];
    return sum;
  }
  std::size_t half = n / 2;
  half -= half % 8;
  return pairwise_block(a, half) + pairwise_block(a + half, n - half);
}

double mean(std::span<const double> a) {
  return pairwise_sum(a) / static_cast<double>(a.size());
}

// The sample standard deviation (n - 1 in the denominator); a.size() >= 2. `scratch` takes the
// squared deviations.
double sample_sd(std::span<const double> a, std::vector<double>& scratch) {
  const double m = mean(a);
  scratch.clear();
  for (double v : a) scratch.push_back((v - m) * (v - m));
  return std::sqrt(pairwise_sum(scratch) / static_cast<double>(a.size() - 1));
}

// The slope of the least-squares line through (x[i], y[i]); x not all equal.
double fitted_slope(std::span<const double> x, std::span<const double> y) {
  const double xm = mean(x), ym = mean(y);
  double sxy = 0.0, sxx = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - xm) * (y[i] - ym);
    sxx += (x[i] - xm) * (x[i] - xm);
  }
  return sxy / sxx;
}

// Solves m x = v in place (x into v) by Gaussian elimination with partial pivoting: each
// column's pivot is its first entry of largest magnitude on or below the diagonal, the multipliers
// are the column scaled by the pivot's reciprocal, then the two triangles are solved forward
// and back. False when a pivot is zero.
bool solve_3x3(double (&m)[3][3], double (&v)[3]) {
  std::size_t swaps[2];
  for (std::size_t k = 0; k < 2; ++k) {
    std::size_t p = k;
    for (std::size_t r = k + 1; r < 3; ++r)
      if (std::fabs(m[r][k]) > std::fabs(m[p][k])) p = r;
    swaps[k] = p;
    if (m[p][k] == 0) return false;
    if (p != k)
      for (std::size_t c = 0; c < 3; ++c) std::swap(m[k][c], m[p][c]);
    const double inverse = 1 / m[k][k];
    for (std::size_t r = k + 1; r < 3; ++r)
      m[r][k] = std::fabs(m[k][k]) >= std::numeric_limits<double>::min() ? m[r][k] * inverse
                                                                         : m[r][k] / m[k][k];
    for (std::size_t c = k + 1; c < 3; ++c)
      for (std::size_t r = k + 1; r < 3; ++r) m[r][c] -= m[k][c] * m[r][k];
  }
  if (m[2][2] == 0) return false;
  for (std::size_t k = 0; k < 2; ++k) std::swap(v[k], v[swaps[k]]);
  for (std::size_t k = 0; k < 3; ++k)
    if (v[k] != 0)
      for (std::size_t r = k + 1; r < 3; ++r) v[r] -= v[k] * m[r][k];
  for (std::size_t k = 3; k-- > 0;)
    if (v[k] != 0) {
      v[k] /= m[k][k];
      for (std::size_t r = 0; r < k; ++r) v[r] -= v[k] * m[r][k];
    }
  return true;
}

void check_length(const char* what, std::size_t size, std::size_t rows) {
  if (size != rows)
    throw std::invalid_argument(std::string("rhythm summary: ") + what + " has " +
                                std::to_string(size) + " values for " + std::to_string(rows) +
                                " times");
}

void check_days(int days) {
  if (days < 1)
    throw std::invalid_argument("rhythm summary: days must be at least 1, not " +
                                std::to_string(days));
}

}  // namespace

double pairwise_sum(std::span<const double> a) {
  return pairwise_block(a.data(), a.size());
}

std::optional<double> last_lights_on(SeriesView time, SeriesView light, double until) {
  const auto dark = [&](std::size_t i) { return light[i] <= 0.0; };
  for (std::size_t i = light.size(); i-- > 0;) {
    const bool on = i == 0 ? !dark(0) : dark(i - 1) && !dark(i);
    if (on && time[i] <= until) return time[i];
  }
  return std::nullopt;
}

// The merging of plateaus and the noting of turns, row by row, into the workspace's arrays,
// which hold room for every row (and a turn more). A value on the stack, so that its state
// stays in registers while a column is read.
class RhythmAnalysis::SeriesReader {
 public:
  SeriesReader(double* t, double* y, std::size_t* turns) : t_(t), y_(y), turns_(turns) {}

  // The next row kept, inside the window or not.
  void add_row(double at, double v, bool inside) {
    if (inside) {
      ++range_.rows;
      range_.low = std::min(range_.low, v);
      range_.high = std::max(range_.high, v);
      range_.largest = std::max(range_.largest, std::fabs(v));
    }
    if (in_plateau_ && v == level_) {
      last_ = at;
      return;
    }
    if (in_plateau_) add_point((first_ + last_) / 2, level_);
    in_plateau_ = true;
    first_ = last_ = at;
    level_ = v;
  }

  // After the last row: the merged points.
  std::size_t finish() {
    if (in_plateau_) add_point((first_ + last_) / 2, level_);
    if (m_ > 1) turns_[k_++] = m_ - 1;
    return m_;
  }
  const WindowRange& range() const { return range_; }
  std::size_t turns() const { return k_; }

 private:
  // The turn test keeps the last point and whether the series rose into it in registers.
  void add_point(double at, double v) {
    t_[m_] = at;
    y_[m_] = v;
    const bool up = v > last_point_;
    if (m_ >= 2) {
      if (up != rising_) turns_[k_++] = m_ - 1;
    } else if (m_ == 0) {
      turns_[k_++] = 0;
    }
    rising_ = up;
    last_point_ = v;
    ++m_;
  }

  double* t_;
  double* y_;
  std::size_t* turns_;
  WindowRange range_{0, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 0.0};
  std::size_t m_ = 0, k_ = 0;
  double last_point_ = 0.0;  // y_[m_ - 1]
  bool rising_ = false;      // y_[m_ - 1] > y_[m_ - 2]
  // The plateau being merged: its first and last time and its value.
  bool in_plateau_ = false;
  double first_ = 0.0, last_ = 0.0, level_ = 0.0;
};

RhythmTimeline rhythm_timeline(SeriesView time, RhythmWindow window) {
  RhythmTimeline line{time, window, true, true, false, 0, 0};
  const std::size_t n = time.size();
  for (std::size_t i = 0; i < n && line.ordered; ++i) {
    line.ordered = std::isfinite(time[i]) && (i == 0 || time[i - 1] <= time[i]);
    line.distinct = line.distinct && (i == 0 || time[i - 1] < time[i]);
  }
  if (!line.ordered) return line;
  // A point's time is the middle of its rows' times, (t + t) / 2 for a row alone: t itself
  // but where t + t overflows.
  line.clean = line.distinct && time.stride() == 1 && n > 0 &&
               std::max(std::fabs(time[0]), std::fabs(time[n - 1])) < 1e300;
  // The first row at or after the start, the first after the end.
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (time[mid] < window.start ? lo = mid + 1 : hi = mid);
  }
  line.inside_begin = lo;
  hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (time[mid] <= window.end ? lo = mid + 1 : hi = mid);
  }
  line.inside_end = lo;
  return line;
}

// Every row a point of its own (distinct times, no two values in a row equal, all finite):
// the points are the rows themselves, their times and values read where they stand, and a
// contiguous column read in one tight pass. False, with nothing kept, for a column that is
// not so.
bool RhythmAnalysis::read_clean(const RhythmTimeline& line, SeriesView values,
                                const WindowRange* known, WindowRange& range) {
  const std::size_t n = line.time.size();
  const double* v = values.data();  // contiguous: summarise() gathers a strided column
  std::size_t turns = 0;
  if (!clean_turns(v, n, ws_.turns_.data(), turns)) return false;
  if (known)
    range = *known;
  else if (!window_range(line, v, range))
    return false;
  t_ = line.time.data();
  y_ = v;
  rows_ = n;
  turn_count_ = turns;
  return true;
}

bool RhythmAnalysis::window_range(const RhythmTimeline& line, const double* v, WindowRange& range) {
  range = {line.inside_end - line.inside_begin, std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), 0.0};
  return stretch_range(v, line.inside_begin, line.inside_end, range.low, range.high, range.largest);
}

RhythmAnalysis::WindowRange RhythmAnalysis::read_series(const RhythmTimeline& line,
                                                        SeriesView values,
                                                        const WindowRange* known) {
  const SeriesView time = line.time;
  const std::size_t n = time.size();
  if (ws_.t_.size() < n) {
    ws_.t_.resize(n);
    ws_.y_.resize(n);
  }
  if (ws_.turns_.size() < n + 1) ws_.turns_.resize(n + 1);
  const auto reader = [&] {
    t_ = ws_.t_.data();
    y_ = ws_.y_.data();
    return SeriesReader(ws_.t_.data(), ws_.y_.data(), ws_.turns_.data());
  };
  const auto done = [&](SeriesReader& r) {
    rows_ = r.finish();
    turn_count_ = r.turns();
    return r.range();
  };

  WindowRange range;
  if (line.clean && read_clean(line, values, known, range)) return range;

  if (line.ordered) {
    // Rows in time order are read in three stretches, each without a test of the time. A row
    // is superseded when the next row has the same time (and a finite value: a value that is
    // not finite sends the column to the reading below).
    SeriesReader r = reader();
    const std::size_t ts = time.stride(), vs = values.stride();
    const auto stretch = [&]<bool kDistinct>(std::size_t from, std::size_t to, bool inside) {
      const double* at = time.data() + from * ts;
      const double* v = values.data() + from * vs;
      for (std::size_t i = from; i < to; ++i, at += ts, v += vs) {
        if (!std::isfinite(*v)) return false;
        if (!kDistinct && i + 1 < n && at[ts] == *at) continue;
        r.add_row(*at, *v, inside);
      }
      return true;
    };
    const auto all = [&]<bool kDistinct>() {
      return stretch.template operator()<kDistinct>(0, line.inside_begin, false) &&
             stretch.template operator()<kDistinct>(line.inside_begin, line.inside_end, true) &&
             stretch.template operator()<kDistinct>(line.inside_end, n, false);
    };
    if (line.distinct ? all.template operator()<true>() : all.template operator()<false>())
      return done(r);
  }

  SeriesReader r = reader();
  const RhythmWindow window = line.window;
  const auto add = [&](double at, double v) {
    r.add_row(at, v, at >= window.start && at <= window.end);
  };
  // The last finite row is held back until a later time shows it was not recorded twice.
  bool held = false;
  double held_t = 0.0, held_y = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double at = time[i], v = values[i];
    if (!std::isfinite(at) || !std::isfinite(v)) continue;
    if (held && at == held_t) {
      held_y = v;  // a row recorded twice at one time: the later counts
      continue;
    }
    if (held) add(held_t, held_y);
    held = true;
    held_t = at;
    held_y = v;
  }
  if (held) add(held_t, held_y);
  return done(r);
}

// A side of a peak reaches to the nearest higher point; its base is the lowest point there.
// A side that runs into the end of the data before any higher point is cut short by the end of
// the run, so it is trusted only when the other side runs out too (the highest peak of all).
// The prominence is measured from the higher base, the depth from the lower.
//
// The series is monotonic between its turns, so the nearest higher turn bounds the same lowest
// point as the nearest higher row, and only the turns are visited: one sweep each way with a
// stack of the turns not yet overtaken, each holding the lowest value between it and the turn
// below it on the stack.
void RhythmAnalysis::main_extrema(double sign, double span) {
  const double* const y = y_;
  const auto& turns = ws_.turns_;
  const std::size_t n = turn_count_;
  const auto s = [&](std::size_t p) { return sign * y[turns[p]]; };
  auto& right_base = ws_.base_;
  right_base.assign(2 * n, kNoBase);
  double* const low = right_base.data() + n;  // lowest value from a stacked turn to the next
  auto& stack = ws_.stack_;

  stack.clear();
  for (std::size_t p = n; p-- > 0;) {
    double lowest = s(p);
    while (!stack.empty() && s(stack.back()) <= s(p)) {
      lowest = std::min(lowest, low[stack.back()]);
      stack.pop_back();
    }
    if (!stack.empty()) right_base[p] = lowest;
    low[p] = lowest;
    stack.push_back(p);
  }

  double bottom = 0.0;
  for (std::size_t p = 0; p < n; ++p) bottom = p == 0 ? s(0) : std::min(bottom, s(p));
  const double least = std::max(kRhythmResolution, 1e-3 * span);
  auto& found = ws_.extrema_;
  found.clear();
  stack.clear();
  for (std::size_t p = 0; p < n; ++p) {
    double lowest = s(p);
    while (!stack.empty() && s(stack.back()) <= s(p)) {
      lowest = std::min(lowest, low[stack.back()]);
      stack.pop_back();
    }
    const bool left_closed = !stack.empty();
    low[p] = lowest;
    stack.push_back(p);
    // A peak: an inner turn above both neighbours (between two ends, a turn is above or below).
    if (p == 0 || p + 1 == n || !(s(p) > s(p - 1))) continue;
    const double right = right_base[p];
    const bool right_closed = !std::isnan(right);
    double high_base, low_base;
    if (left_closed && right_closed) {
      high_base = std::max(lowest, right);
      low_base = std::min(lowest, right);
    } else if (left_closed || right_closed) {
      high_base = low_base = left_closed ? lowest : right;
    } else {
      high_base = low_base = bottom;
    }
    const double prominence = s(p) - high_base;
    if (prominence > least) found.push_back({turns[p], prominence, s(p) - low_base});
  }

  // A shoulder: a neighbour stands more than four times as prominent.
  std::size_t kept = 0;
  double before = 0.0;  // the prominence of the candidate before this one
  for (std::size_t k = 0; k < found.size(); ++k) {
    const Extremum c = found[k];
    double near = k > 0 ? before : 0.0;
    if (k + 1 < found.size()) near = std::max(near, found[k + 1].prominence);
    before = c.prominence;
    if (c.prominence * 4 >= near) found[kept++] = c;
  }
  found.resize(kept);
}

RhythmAnalysis::Vertex RhythmAnalysis::vertex(std::size_t i, double sign) const {
  const double* const t = t_;
  const double* const y = y_;
  // The parabola a x^2 + b x + c in hours x from t[i] through the row and its two neighbours.
  const double h0 = t[i - 1] - t[i], h1 = 0.0, h2 = t[i + 1] - t[i];
  double m[3][3] = {{h0 * h0, h0, 1.0}, {h1 * h1, h1, 1.0}, {h2 * h2, h2, 1.0}};
  double abc[3] = {y[i - 1], y[i], y[i + 1]};
  if (!solve_3x3(m, abc)) return {t[i], y[i]};
  const double a = abc[0], b = abc[1], c = abc[2];
  if (sign * a >= 0) return {t[i], y[i]};
  const double x = std::clamp(-b / (2 * a), h0, h2);
  return {t[i] + x, a * x * x + b * x + c};
}

double RhythmAnalysis::varying_span(const WindowRange& range) {
  if (range.rows < 3) return 0.0;
  const double span = range.high - range.low;
  return span <= kRhythmResolution + 1e-4 * range.largest ? 0.0 : span;
}

template <class F>
void RhythmAnalysis::for_each_peak(RhythmWindow window, F f) const {
  for (const Extremum& c : ws_.extrema_) {
    const double at = t_[c.index];
    if (at >= window.start && at <= window.end) f(c, vertex(c.index, 1.0));
  }
}

void RhythmAnalysis::peaks(const RhythmTimeline& timeline, SeriesView values,
                           std::vector<RhythmPeak>& out) {
  check_length("the series", values.size(), timeline.time.size());
  out.clear();
  const double span = varying_span(read_series(timeline, values, nullptr));
  if (span == 0.0) return;
  main_extrema(1.0, span);
  for_each_peak(timeline.window, [&](const Extremum&, Vertex v) {
    out.push_back({v.time, v.value});
  });
}

RhythmSummary RhythmAnalysis::summarise(const RhythmTimeline& timeline, SeriesView values,
                                        SeriesView light) {
  const SeriesView time = timeline.time;
  const RhythmWindow window = timeline.window;
  check_length("the series", values.size(), time.size());
  if (!light.empty()) check_length("the light", light.size(), time.size());
  RhythmSummary r;
  // A column of a table, where the times are distinct: gathered first, so that it is read as
  // a contiguous one.
  if (timeline.distinct && values.stride() != 1) {
    const std::size_t n = values.size(), stride = values.stride();
    ws_.column_.resize(n);
    const double* from = values.data();
    double* to = ws_.column_.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4, from += 4 * stride) {
      to[i] = from[0];
      to[i + 1] = from[stride];
      to[i + 2] = from[2 * stride];
      to[i + 3] = from[3 * stride];
    }
    for (; i < n; ++i, from += stride) to[i] = *from;
    values = SeriesView(ws_.column_);
  }
  // Distinct times and finite values in the window: the range tells a column without a rhythm
  // to look for (too few rows, a constant) before the column is read.
  WindowRange early;
  const bool known =
      timeline.distinct && values.stride() == 1 && window_range(timeline, values.data(), early);
  if (known && varying_span(early) == 0.0) {
    if (early.rows < 3) return r;
    r.trough = early.low;
    r.peak = early.high;
    r.verdict = RhythmVerdict::constant;
    return r;
  }
  const WindowRange range = read_series(timeline, values, known ? &early : nullptr);
  if (range.rows < 3) return r;
  r.trough = range.low;
  r.peak = range.high;
  const double span = varying_span(range);
  if (span == 0.0) {
    r.verdict = RhythmVerdict::constant;
    return r;
  }

  const auto inside = [&](double at) { return at >= window.start && at <= window.end; };
  main_extrema(-1.0, span);
  bool any_trough = false;
  double deepest = 0.0;
  for (const Extremum& c : ws_.extrema_) {
    if (!inside(t_[c.index])) continue;
    const double v = vertex(c.index, -1.0).value;
    deepest = any_trough ? std::min(deepest, v) : v;
    any_trough = true;
  }
  if (any_trough) r.trough = deepest;

  main_extrema(1.0, span);
  auto& times = ws_.peak_times_;
  auto& depths = ws_.peak_depths_;
  times.clear();
  depths.clear();
  double highest = 0.0;
  for_each_peak(window, [&](const Extremum& c, Vertex v) {
    highest = times.empty() ? v.value : std::max(highest, v.value);
    times.push_back(v.time);
    depths.push_back(std::log(c.depth));
  });
  if (!times.empty()) r.peak = highest;
  r.peaks = static_cast<int>(times.size());
  if (times.size() < 2) {
    r.verdict = RhythmVerdict::no_rhythm;
    return r;
  }

  auto& gaps = ws_.gaps_;
  gaps.clear();
  for (std::size_t k = 1; k < times.size(); ++k) gaps.push_back(times[k] - times[k - 1]);
  r.period = mean(gaps);
  if (gaps.size() > 1) r.period_sd = sample_sd(gaps, ws_.squares_);
  if (!light.empty()) r.phase = last_lights_on(time, light, times.back());
  if (r.phase) *r.phase = times.back() - *r.phase;
  const double factor = std::exp(fitted_slope(times, depths) * kRhythmDay);
  r.amplitude_per_day = factor;
  if (factor < 1 - kRhythmDrift)
    r.verdict = RhythmVerdict::damped;
  else if (factor > 1 + kRhythmDrift)
    r.verdict = RhythmVerdict::growing;
  else
    r.verdict = RhythmVerdict::sustained;
  return r;
}

RhythmWindow rhythm_window(std::span<const double> time, int days) {
  check_days(days);
  if (time.empty()) return {};
  const double t0 = time.front(), t1 = time.back();
  const double whole = std::floor((t1 - t0) / kRhythmDay + 1e-9);
  if (whole == 0 || !std::isfinite(whole)) return {t0, t1};
  const double n = std::min(static_cast<double>(days), whole);
  return {t0 + kRhythmDay * (whole - n), t0 + kRhythmDay * whole};
}

std::string_view verdict_text(RhythmVerdict verdict) {
  switch (verdict) {
    case RhythmVerdict::no_data:
      return "no data";
    case RhythmVerdict::constant:
      return "constant";
    case RhythmVerdict::no_rhythm:
      return "no rhythm";
    case RhythmVerdict::sustained:
      return "sustained";
    case RhythmVerdict::damped:
      return "damped";
    case RhythmVerdict::growing:
      return "growing";
  }
  return "no data";
}

RhythmSummary summarise_rhythm(SeriesView time, SeriesView values, SeriesView light,
                               RhythmWindow window, RhythmWorkspace& workspace) {
  return RhythmAnalysis(workspace).summarise(rhythm_timeline(time, window), values, light);
}

RhythmSummary summarise_rhythm(SeriesView time, SeriesView values, SeriesView light,
                               RhythmWindow window) {
  RhythmWorkspace workspace;
  return summarise_rhythm(time, values, light, window, workspace);
}

std::vector<RhythmPeak> rhythm_peaks(SeriesView time, SeriesView values, RhythmWindow window,
                                     RhythmWorkspace& workspace) {
  std::vector<RhythmPeak> out;
  RhythmAnalysis(workspace).peaks(rhythm_timeline(time, window), values, out);
  return out;
}

std::vector<RhythmPeak> rhythm_peaks(SeriesView time, SeriesView values, RhythmWindow window) {
  RhythmWorkspace workspace;
  return rhythm_peaks(time, values, window, workspace);
}

std::vector<RhythmSummary> summarise_columns(std::span<const double> time,
                                             std::span<const SeriesView> columns,
                                             std::span<const int> operations, SeriesView light,
                                             int days, RhythmWorkspace& workspace) {
  check_days(days);
  std::vector<RhythmSummary> out;
  out.reserve(columns.size());
  const RhythmTimeline timeline = rhythm_timeline(time, rhythm_window(time, days));
  RhythmAnalysis analysis(workspace);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    RhythmSummary r;
    if (!time.empty()) r = analysis.summarise(timeline, columns[k], light);
    r.column = static_cast<int>(k + 1);
    r.op = operations[k];
    out.push_back(r);
  }
  return out;
}

std::vector<RhythmSummary> summarise_rhythms(std::span<const double> time,
                                             std::span<const double> values,
                                             std::span<const int> operations, SeriesView light,
                                             int days, RhythmWorkspace& workspace) {
  check_days(days);
  const std::size_t cols = operations.size();
  if (values.size() != time.size() * cols)
    throw std::invalid_argument("rhythm summary: " + std::to_string(values.size()) +
                                " values are not " + std::to_string(time.size()) + " rows of " +
                                std::to_string(cols) + " columns");
  std::vector<SeriesView> columns;
  columns.reserve(cols);
  for (std::size_t k = 0; k < cols; ++k) columns.emplace_back(values.data() + k, time.size(), cols);
  return summarise_columns(time, columns, operations, light, days, workspace);
}

std::vector<RhythmSummary> summarise_rhythms(std::span<const double> time,
                                             std::span<const double> values,
                                             std::span<const int> operations, SeriesView light,
                                             int days) {
  RhythmWorkspace workspace;
  return summarise_rhythms(time, values, operations, light, days, workspace);
}

std::vector<RhythmSummary> summarise_rhythms(const RunResults& results, int days,
                                             RhythmWorkspace& workspace) {
  SeriesView light;
  if (results.light && results.light->cols() > 0)
    light = SeriesView(results.light->data().data(), results.light->rows(), results.light->cols());
  return summarise_rhythms(results.time, results.data.data(), results.operations, light, days,
                           workspace);
}

std::vector<RhythmSummary> summarise_rhythms(const RunResults& results, int days) {
  RhythmWorkspace workspace;
  return summarise_rhythms(results, days, workspace);
}

}  // namespace pexa
