// Every method's steps allocate nothing: the allocations of a long integration equal those
// of a short one. malloc itself is counted (Eigen's storage does not go through operator
// new), so this program stands alone, and it is skipped under the address sanitizer, which
// owns malloc there.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/ode/ode.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define PEXA_COUNTS_MALLOC 0
#else
#define PEXA_COUNTS_MALLOC 1
namespace {
long g_mallocs = 0;
}
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* malloc(std::size_t n) {
  ++g_mallocs;
  return __libc_malloc(n);
}
#endif

namespace pexa::ode {
namespace {

TEST(StepAllocation, NoMethodAllocatesPerStep) {
#if !PEXA_COUNTS_MALLOC
  GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
#else
  // Van der Pol with mu = 10: mildly stiff, with order and step changes all the way.
  Problem plain{[](double, const Vec& y, Vec& d) {
                  d[0] = y[1];
                  d[1] = 10.0 * ((1 - y[0] * y[0]) * y[1]) - y[0];
                },
                {}};
  Problem with_jac = plain;
  with_jac.jac = [](double, const Vec& y, Mat& J) {
    J << 0, 1, -20.0 * y[0] * y[1] - 1, 10.0 * (1 - y[0] * y[0]);
  };
  // With the sensitivity to mu in a second block, linear in itself (the staggered corrector
  // of the implicit methods).
  Problem blocks = with_jac;
  blocks.f = [](double, const Vec& y, Vec& d) {
    d[0] = y[1];
    d[1] = 10.0 * ((1 - y[0] * y[0]) * y[1]) - y[0];
    d[2] = y[3];
    d[3] = (-20.0 * y[0] * y[1] - 1) * y[2] + 10.0 * (1 - y[0] * y[0]) * y[3] +
           (1 - y[0] * y[0]) * y[1];
  };
  blocks.linear.first = [](double, const double* y, double* d) {
    d[0] = y[1];
    d[1] = 10.0 * ((1 - y[0] * y[0]) * y[1]) - y[0];
  };
  blocks.linear.linearise = [](double, const double* y, Mat& J, double* b) {
    J << 0, 1, -20.0 * y[0] * y[1] - 1, 10.0 * (1 - y[0] * y[0]);
    b[0] = 0.0;
    b[1] = (1 - y[0] * y[0]) * y[1];
  };
  for (const MethodInfo& info : kMethods) {
    const Method m = info.method;
    for (const Problem* p : {&plain, &with_jac, &blocks}) {
      long mallocs[2];
      long steps[2];
      for (int k = 0; k < 2; ++k) {
        Options o;
        o.RelTol = 1e-6;
        o.AbsTol = 1e-8;
        o.Refine = 2;
        o.KeepPoints = false;
        o.Breakpoints = {3.0, 7.5};
        o.OutputFcn = [](double, const Vec&, OutputEvent) {};
        Vec y0 = Vec::Constant(2, 2.0);
        if (p == &blocks) {
          o.Blocks = 2;
          y0 = Vec{{2.0, 2.0, 0.0, 0.0}};
        }
        const long before = g_mallocs;
        const Solution s = solve(m, *p, 0.0, k == 0 ? 10.0 : 100.0, y0, o);
        mallocs[k] = g_mallocs - before;
        steps[k] = s.stats.steps;
      }
      ASSERT_GT(steps[1], 5 * steps[0]) << method_name(m);
      EXPECT_EQ(mallocs[1], mallocs[0]) << method_name(m)
                                        << (p == &blocks     ? " in blocks"
                                            : p == &with_jac ? " with a Jacobian"
                                                             : " without a Jacobian")
                                        << ": " << steps[0] << " and " << steps[1] << " steps";
    }
  }
#endif
}

}  // namespace
}  // namespace pexa::ode
