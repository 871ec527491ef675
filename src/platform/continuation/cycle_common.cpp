#include "platform/continuation/cycle_common.hpp"

#include <algorithm>
#include <cmath>

#include "pexa/error.hpp"

namespace pexa::continuation {

void classify_multipliers(const dynamics::Multipliers& mu, Point& p) {
  std::array<double, kCrossings> nearest;
  nearest.fill(INFINITY);
  p.unstable.fill(0);
  p.tests.fill(0);
  for (std::size_t k = 0; k < mu.values.size(); ++k) {
    if (mu.trivial && *mu.trivial == k) continue;
    const std::complex<double> z = mu.values[k];
    const double r = std::abs(z);
    const bool complex = std::fabs(z.imag()) > kComplexMultiplier * r;
    const Crossing c = complex ? Crossing::complex : z.real() < 0 ? Crossing::flip : Crossing::real;
    const auto i = std::size_t(c);
    if (r > 1) ++p.unstable[i];
    // Nearest the circle on a logarithmic scale: 2 is as near as 1/2.
    const double distance = std::fabs(std::log(r));
    if (distance < nearest[i]) nearest[i] = distance, p.tests[i] = r - 1;
  }
}

std::optional<dynamics::Shot> try_shoot(dynamics::System& system, const Vec& y0, double period,
                                        const dynamics::ShootingOptions& options) {
  try {
    return dynamics::shoot(system, y0, 0.0, period, options);
  } catch (const Interrupted&) {
    throw;
  } catch (const Error&) {
  } catch (const ode::IntegrationError&) {
  }
  return std::nullopt;
}

std::optional<dynamics::Shot> refine(dynamics::System& system, const Vec& y0, double period,
                                     dynamics::ShootingOptions options, const Mat& chord) {
  for (const bool with_chord : {true, false}) {
    options.chord = with_chord ? &chord : nullptr;
    if (std::optional<dynamics::Shot> shot = try_shoot(system, y0, period, options)) return shot;
  }
  return std::nullopt;
}

std::optional<PreciseOrbit> precise_orbit(dynamics::System& system, const Vec& start, double period,
                                          bool autonomous, const dynamics::Accuracy& accuracy) {
  try {
    const dynamics::FlowWithSensitivity fl =
        dynamics::flow_with_sensitivity(system, start, 0.0, period, accuracy);
    return PreciseOrbit{dynamics::multipliers(fl.Phi, autonomous),
                        dynamics::integrate(system, start, 0.0, period, accuracy)};
  } catch (const Interrupted&) {
    throw;
  } catch (const Error&) {
  } catch (const ode::IntegrationError&) {
  }
  return std::nullopt;
}

dynamics::Hyperplane plane_in_units(const Vec& normal, const Vec& base, const Vec& units) {
  return {normal.cwiseQuotient(units), base.cwiseProduct(units)};
}

SpecialKind cycle_crossing_kind(Crossing c) {
  switch (c) {
    case Crossing::flip:
      return SpecialKind::period_doubling;
    case Crossing::complex:
      return SpecialKind::torus;
    default:
      return SpecialKind::branch_point;
  }
}

bvp::Options step_options(const CycleSettings& settings, const dynamics::System& system,
                          std::size_t guess_points) {
  bvp::Options o;
  o.RelTol = settings.tolerance;
  o.AbsTol = 1e-3 * settings.tolerance;
  o.NMax = settings.max_mesh;
  o.Cancel = system.cancel();
  // A step's mesh is its last one adapted: merged once at most, so that merging and splitting
  // do not undo each other from pass to pass.
  o.MergingPasses = 1;
  // A step whose mesh must grow by half (or be halved: Newton failed on it) went too far: a
  // shorter one is cheaper.
  if (guess_points > 0)
    o.NMax = std::min<Eigen::Index>(o.NMax, 3 * Eigen::Index(guess_points) / 2 + 16);
  return o;
}

Vec parabola_predictor(const Vec& ua, const Vec& uz, const Vec& uy, double h, const Vec& linear) {
  const double sz = -(ua - uz).norm(), sy = sz - (uz - uy).norm();
  if (!(sz < 0 && sy < sz)) return linear;
  return ((h - sz) * (h - sy) / (sz * sy)) * ua + (h * (h - sy) / (sz * (sz - sy))) * uz +
         (h * (h - sz) / (sy * (sy - sz))) * uy;
}

std::vector<Eigen::Index> strided(Eigen::Index count, Eigen::Index points) {
  const Eigen::Index stride = (count + points - 1) / points;
  std::vector<Eigen::Index> keep;
  for (Eigen::Index k = 0; k + 1 < count; k += stride) keep.push_back(k);
  keep.push_back(count - 1);
  return keep;
}

double amplitude_of(const Mat& y) {
  return y.cols() ? (y.rowwise().maxCoeff() - y.rowwise().minCoeff()).maxCoeff() : 0.0;
}

}  // namespace pexa::continuation
