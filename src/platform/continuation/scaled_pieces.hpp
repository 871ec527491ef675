#pragma once
// One period of a forcing in piecewise scaled time: piece k of the period, [b_k, b_k+1], is
// s in [k, k + 1] with t = b_k + (s - k) d_k, d_k = b_k+1 - b_k. The pieces' ends are then
// fixed breakpoints s = 1 ... K - 1 of the collocation mesh however the parameters move them
// in time, and y' = d_k f(t, y) on each. Inside a piece the forcing is smooth: f is evaluated
// strictly inside, at a time that never rounds onto the next piece's switch.

#include <cstddef>
#include <vector>

#include "platform/dynamics/system.hpp"

namespace pexa::continuation {

using namespace numerics::types;

class ScaledPieces {
 public:
  // The family's pieces now (and their derivatives with respect to both parameters).
  void refresh(const dynamics::ForcedFamily& family);
  // The same, only when the family's parameters are not those the pieces were made at (the
  // family may have been moved by whoever else holds it, a shooting's Newton for one).
  void follow(const dynamics::ForcedFamily& family);

  std::size_t count() const { return b_.empty() ? 0 : b_.size() - 1; }
  // The piece of s (a piece's end belongs to it; s = k to piece k).
  std::size_t piece(double s) const;
  double duration(std::size_t k) const { return b_[k + 1] - b_[k]; }
  double ddur(std::size_t k, int which) const;
  // The time of s in its piece, strictly before the piece's end.
  double time(double s) const;
  // d t(s) / d parameter `which` (0 the first, 1 the second) at fixed s.
  double dtime(double s, int which) const;
  // The inner breakpoints 1 ... K - 1.
  std::vector<double> breakpoints() const;
  // A trajectory over one period in time (t from 0 to P) in scaled time: x strictly increasing
  // from 0 to K, y its states.
  void scale(const std::vector<double>& t, const Mat& y, std::vector<double>& x, Mat& ys) const;

 private:
  std::vector<double> b_, db_, db2_;
  double parameter_ = 0, second_ = 0;
};

}  // namespace pexa::continuation
