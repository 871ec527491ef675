#include "platform/ode/iteration_matrix.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/numerics/avx2_clones.hpp"

// Unrolls the loop that follows whole where its length is known when compiled (GCC; other
// compilers, which build only the fuzz targets here, take the loops as they are).
#if defined(__GNUC__) && !defined(__clang__)
#define PEXA_UNROLL _Pragma("GCC unroll 16")
#else
#define PEXA_UNROLL
#endif

namespace pexa::ode {

IterationMatrix::IterationMatrix(Stats& stats, Eigen::Index n)
    : stats_(stats),
      lu_(n, n),
      swap_(static_cast<std::size_t>(n)),
      hc_(std::numeric_limits<double>::quiet_NaN()) {}

namespace {

// The kernels, once for a size fixed when compiled (N > 0), which the compiler unrolls and
// vectorises, and once for any size (N = 0: n as given). The same operations in the same
// order either way, so both give the same bits.

// Factors the column-major n x n matrix `a` in place; lo and hi: the smallest and largest
// pivot magnitude (lo = -1 for a pivot that is not finite).
template <int N>
void factor_in_place(double* a, Eigen::Index* swap, Eigen::Index n_given, double& lo, double& hi) {
  const Eigen::Index n = N > 0 ? N : n_given;
  lo = std::numeric_limits<double>::infinity();
  hi = 0.0;
  PEXA_UNROLL
  for (Eigen::Index k = 0; k < n; ++k) {
    double* col = a + k * n;
    Eigen::Index p = k;
    double big = std::fabs(col[k]);
    for (Eigen::Index i = k + 1; i < n; ++i)
      if (std::fabs(col[i]) > big) {
        big = std::fabs(col[i]);
        p = i;
      }
    swap[k] = p;
    if (p != k)
      for (Eigen::Index j = 0; j < n; ++j) std::swap(a[k + j * n], a[p + j * n]);
    const double pivot = col[k];
    if (!std::isfinite(pivot)) lo = -1.0;
    lo = std::fmin(lo, std::fabs(pivot));
    hi = std::fmax(hi, std::fabs(pivot));
    if (pivot == 0.0) continue;  // singular: reported by the caller, nothing to eliminate with
    for (Eigen::Index i = k + 1; i < n; ++i) col[i] /= pivot;
    PEXA_UNROLL
    for (Eigen::Index j = k + 1; j < n; ++j) {
      double* cj = a + j * n;
      const double ukj = cj[k];
      PEXA_UNROLL
      for (Eigen::Index i = k + 1; i < n; ++i) cj[i] -= col[i] * ukj;
    }
  }
}

// v <- (LU)^-1 P v with the factors in `a`. At a fixed size the loops are unrolled whole,
// so that every inner loop has a known length.
template <int N>
void solve_in_place(const double* __restrict a, const Eigen::Index* __restrict swap,
                    double* __restrict v, Eigen::Index n_given) {
  const Eigen::Index n = N > 0 ? N : n_given;
  for (Eigen::Index k = 0; k < n; ++k) {
    const Eigen::Index p = swap[k];
    if (p != k) std::swap(v[k], v[p]);
  }
  PEXA_UNROLL
  for (Eigen::Index k = 0; k < n; ++k) {  // L, unit diagonal
    const double vk = v[k];
    const double* col = a + k * n;
    PEXA_UNROLL
    for (Eigen::Index i = k + 1; i < n; ++i) v[i] -= col[i] * vk;
  }
  PEXA_UNROLL
  for (Eigen::Index m = 1; m <= n; ++m) {  // U, from the last row up
    const Eigen::Index k = n - m;
    const double* col = a + k * n;
    v[k] /= col[k];
    const double vk = v[k];
    PEXA_UNROLL
    for (Eigen::Index i = 0; i < k; ++i) v[i] -= col[i] * vk;
  }
}

// The size with kernels of its own: the model's 13 states, the size of every integration
// of a run.
constexpr Eigen::Index kFixedSize = 13;

}  // namespace

namespace {

// Several blocks of n values, from v into out, solved side by side in the work `w`: each
// element goes through the operations that solve_in_place gives it, in the same order, with
// the blocks of one row next to each other, so that the factors are read once for all blocks
// and the innermost loop runs over the blocks (in vector registers, as wide as the processor
// has them).
PEXA_AVX2_CLONES
void solve_side_by_side(const double* a, const Eigen::Index* swap, Eigen::Index n,
                        Eigen::Index blocks, const double* v, double* w, double* out) {
  for (Eigen::Index b = 0; b < blocks; ++b)
    for (Eigen::Index i = 0; i < n; ++i) w[i * blocks + b] = v[b * n + i];
  for (Eigen::Index k = 0; k < n; ++k) {
    const Eigen::Index p = swap[k];
    if (p != k)
      for (Eigen::Index b = 0; b < blocks; ++b) std::swap(w[k * blocks + b], w[p * blocks + b]);
  }
  // Rows i and k of the work (i != k) do not overlap: the loops over the blocks need no check
  // of overlaps at run time.
  for (Eigen::Index k = 0; k < n; ++k) {  // L, unit diagonal
    const double* col = a + k * n;
    const double* wk = w + k * blocks;
    for (Eigen::Index i = k + 1; i < n; ++i) {
      const double l = col[i];
      double* wi = w + i * blocks;
      PEXA_IVDEP
      for (Eigen::Index b = 0; b < blocks; ++b) wi[b] -= l * wk[b];
    }
  }
  for (Eigen::Index m = 1; m <= n; ++m) {  // U, from the last row up
    const Eigen::Index k = n - m;
    const double* col = a + k * n;
    double* wk = w + k * blocks;
    for (Eigen::Index b = 0; b < blocks; ++b) wk[b] /= col[k];
    for (Eigen::Index i = 0; i < k; ++i) {
      const double u = col[i];
      double* wi = w + i * blocks;
      PEXA_IVDEP
      for (Eigen::Index b = 0; b < blocks; ++b) wi[b] -= u * wk[b];
    }
  }
  for (Eigen::Index b = 0; b < blocks; ++b)
    for (Eigen::Index i = 0; i < n; ++i) out[b * n + i] = w[i * blocks + b];
}

}  // namespace

void IterationMatrix::solve_blocks(const Vec& b, Vec& x) const {
  const Eigen::Index n = lu_.rows();
  work_.resize(static_cast<std::size_t>(x.size()));
  solve_side_by_side(lu_.data(), swap_.data(), n, x.size() / n, b.data(), work_.data(), x.data());
}

bool IterationMatrix::factor(double hc, const Mat& J) {
  const Eigen::Index n = lu_.rows();
  lu_.noalias() = -hc * J;
  lu_.diagonal().array() += 1.0;
  ++stats_.nlu;
  hc_ = hc;
  double lo = 0.0, hi = 0.0;
  if (n == kFixedSize)
    factor_in_place<kFixedSize>(lu_.data(), swap_.data(), n, lo, hi);
  else
    factor_in_place<0>(lu_.data(), swap_.data(), n, lo, hi);
  valid_ = lo > std::numeric_limits<double>::epsilon() * hi;
  return valid_;
}

void IterationMatrix::solve(const Vec& b, Vec& x) const {
  const Eigen::Index n = lu_.rows();
  if (b.size() == n) {
    x = b;
    if (n == kFixedSize)
      solve_in_place<kFixedSize>(lu_.data(), swap_.data(), x.data(), n);
    else
      solve_in_place<0>(lu_.data(), swap_.data(), x.data(), n);
  } else {
    x.resize(b.size());
    solve_blocks(b, x);
  }
  ++stats_.nsolve;
}

}  // namespace pexa::ode
