#include "platform/continuation/scaled_pieces.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pexa/error.hpp"

namespace pexa::continuation {

void ScaledPieces::refresh(const dynamics::ForcedFamily& family) {
  family.pieces(b_, db_);
  if (b_.size() < 2 || db_.size() != b_.size())
    throw Error("a forcing needs at least one piece of its period");
  for (std::size_t k = 0; k + 1 < b_.size(); ++k)
    if (!(b_[k + 1] > b_[k])) throw Error("the pieces of a forcing's period must have length");
  db2_.assign(b_.size(), 0.0);
  if (family.has_second()) family.second_dbounds(db2_);
  parameter_ = family.parameter();
  second_ = family.second();
}

void ScaledPieces::follow(const dynamics::ForcedFamily& family) {
  if (count() == 0 || family.parameter() != parameter_ || family.second() != second_)
    refresh(family);
}

std::size_t ScaledPieces::piece(double s) const {
  const double k = std::floor(s);
  return std::size_t(std::clamp(k, 0.0, double(count() - 1)));
}

double ScaledPieces::ddur(std::size_t k, int which) const {
  const std::vector<double>& d = which == 0 ? db_ : db2_;
  return d[k + 1] - d[k];
}

double ScaledPieces::time(double s) const {
  const std::size_t k = piece(s);
  const double t = b_[k] + (s - double(k)) * duration(k);
  if (k + 1 == count()) return std::min(t, b_[k + 1]);
  return std::min(t, std::nextafter(b_[k + 1], -std::numeric_limits<double>::infinity()));
}

double ScaledPieces::dtime(double s, int which) const {
  const std::size_t k = piece(s);
  const std::vector<double>& d = which == 0 ? db_ : db2_;
  return d[k] + (s - double(k)) * ddur(k, which);
}

std::vector<double> ScaledPieces::breakpoints() const {
  std::vector<double> out;
  for (std::size_t k = 1; k < count(); ++k) out.push_back(double(k));
  return out;
}

void ScaledPieces::scale(const std::vector<double>& t, const Mat& y, std::vector<double>& x,
                         Mat& ys) const {
  x.clear();
  std::vector<Eigen::Index> keep;
  std::size_t k = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    while (k + 1 < count() && t[i] >= b_[k + 1]) ++k;
    const double s = double(k) + (t[i] - b_[k]) / duration(k);
    if (!x.empty() && !(s > x.back())) continue;
    x.push_back(s);
    keep.push_back(Eigen::Index(i));
  }
  if (x.size() < 2) throw Error("a trajectory over one period needs at least two times");
  x.back() = double(count());
  ys.resize(y.rows(), Eigen::Index(keep.size()));
  for (std::size_t i = 0; i < keep.size(); ++i) ys.col(Eigen::Index(i)) = y.col(keep[i]);
}

}  // namespace pexa::continuation
