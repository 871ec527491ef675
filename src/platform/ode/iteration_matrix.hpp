#pragma once
// The iteration matrix of the implicit methods, I - hc J, and its LU factors. Storage is
// sized once; factoring and solving allocate nothing.
//
// The factorization is the plain right-looking one with partial pivoting (the first largest
// entry of the column), done in place: at the sizes of these problems a library's blocked
// kernels cost more in their set-up than the arithmetic itself.

#include <vector>

#include "platform/ode/context.hpp"

namespace pexa::ode {

class IterationMatrix {
 public:
  IterationMatrix(Stats& stats, Eigen::Index n);

  // Forms I - hc J and factors it. Returns false when the matrix is singular to working
  // precision (a zero, tiny or non-finite pivot); the factors are then unusable.
  bool factor(double hc, const Mat& J);
  // x = (I - hc J)^-1 b. `x` and `b` must be different vectors. A b of several blocks of the
  // matrix's size is solved block by block: the block-diagonal matrix with I - hc J on its
  // diagonal.
  void solve(const Vec& b, Vec& x) const;

  // The hc of the current factors; NaN when there are none.
  double hc() const { return hc_; }
  bool valid() const { return valid_; }
  void invalidate() { valid_ = false; }

 private:
  void solve_blocks(const Vec& b, Vec& x) const;

  Stats& stats_;
  Mat lu_;                          // L below the diagonal (unit diagonal implied), U on and above
  std::vector<Eigen::Index> swap_;  // row k was swapped with row swap_[k] at step k
  double hc_;
  bool valid_ = false;
  mutable std::vector<double> work_;  // the blocks side by side (solve_blocks); sized once
};

}  // namespace pexa::ode
