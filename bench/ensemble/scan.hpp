#pragma once
// What the ensemble benchmarks share: the scan of parameter 50 they run, and the process's
// processor time.

#include <time.h>

#include <cstddef>
#include <vector>

#include "pexa/ensemble.hpp"

namespace bench {

// `runs` variations of the base's parameter 50, from half to twice its value.
inline std::vector<pexa::Variation> scan(const pexa::RunInputs& base, std::size_t runs) {
  std::vector<pexa::Variation> v(runs);
  const double p50 = base.params.at(49);
  for (std::size_t k = 0; k < runs; ++k)
    v[k].params = {{50, p50 * (0.5 + 1.5 * double(k) / double(runs > 1 ? runs - 1 : 1))}};
  return v;
}

// The process's processor time so far (every thread's), in seconds.
inline double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

}  // namespace bench
