#pragma once
// The parameter vector in force at time t: the base values with every parameter perturbation
// active at t applied on top, in list order. An entry is active from `on` (inclusive) to `off`
// (exclusive); with `off` before `on` it never ends.

#include "state/run_state.hpp"

namespace pexa {

// Fills `rs.P` (reused; no allocation once it has reached its size) from `rs.PARAM_VALS` and
// `rs.PARAM_PET`, finding the entries in force through `rs.param_cursor`: a lookup costs the
// entries in force and those whose start or end lies between t and the last lookup's time. Raises
// pexa::Error for an active entry whose parameter number lies outside the vector (an 'a' entry
// beyond the end lengthens it with zeros instead). Without any perturbation, once P holds the
// base, it returns at once, without a call.
void param_lookup(RunState& rs, double t);
inline void param_t(RunState& rs, double t) {
  const ParamPerturbationCursor& c = rs.param_cursor;
  if (rs.PARAM_PET.empty() && c.built && c.entries == 0 && c.touched.empty() &&
      rs.P_from_base == rs.PARAM_VALS.data() && rs.P.size() == rs.PARAM_VALS.size())
    return;
  param_lookup(rs, t);
}

// How the value of parameter `k` (1-based) in force at t moves with its base value: the
// derivative of P(k) at t with respect to PARAM_VALS(k). The entries of `k` in force at t act
// in list order: an 'a' entry sets it (0), an 'f' entry multiplies it by its size, any other
// adds (1). Reads the entries in force from `rs.param_cursor`, so param_t(rs, t) must have
// been the last lookup.
double param_slope(const RunState& rs, double t, int k);

}  // namespace pexa
