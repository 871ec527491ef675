#pragma once
// The one error norm of the numerical core: a weighted max-norm in which 1 means "as large
// as the tolerance allows".

#include <Eigen/Dense>

namespace pexa::numerics {

// max_i |err_i| / max(rtol * max(|y_i|, |ynew_i|), atol); a NaN anywhere makes it infinite,
// so that a test "<= 1" fails.
double error_norm(const Eigen::Ref<const Eigen::VectorXd>& err,
                  const Eigen::Ref<const Eigen::VectorXd>& y,
                  const Eigen::Ref<const Eigen::VectorXd>& ynew, double rtol, double atol);

// The norm of a state in blocks of `block` components (block > 0; the length a multiple of
// it): a problem's states, then quantities that move with them, component s of each block
// belonging to state s. The first block is weighed as above. A component of a later block is
// weighed against the larger of its own size and its state's: its scale is
// max(rtol * max(|y_i|, |ynew_i|, |y_s|, |ynew_s|), atol), so that a quantity that passes
// through zero, or is small beside its state, is held to the accuracy of the state rather than
// to atol. With one block it is the norm above, bit for bit.
double error_norm(const Eigen::Ref<const Eigen::VectorXd>& err,
                  const Eigen::Ref<const Eigen::VectorXd>& y,
                  const Eigen::Ref<const Eigen::VectorXd>& ynew, double rtol, double atol,
                  Eigen::Index block);

}  // namespace pexa::numerics
