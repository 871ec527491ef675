#pragma once
// How a cycle moves with chosen parameters: its start, its period and the times and values of
// the maxima and minima of its states, from the forward sensitivities over one period made
// periodic.
//
// Along the cycle the state moves with p by d(t) = Phi(t) d0 + S(t), with Phi' = J Phi and
// S' = J S + df/dp from Phi(t0) = I, S(t0) = 0. The periodic start d0 comes from one
// factorisation over all parameters: for a cycle entrained by an input of fixed period,
// (I - M) d0 = S(t0 + T), M = Phi(t0 + T); for a free-running cycle, whose period moves too and
// whose start stays at a maximum of the marker m, the bordered system
//   [ M - I     f(y0) ] [ d0    ]   [ -S(t0 + T)       ]
//   [ J_m(y0)   0     ] [ dT/dp ] = [ -df_m/dp at y0   ].
// At an extremum t* of y_j, y_j'(t*) = 0 moves by (J d + df/dp)_j, so t* moves by that over
// -(J f)_j, and the value moves by d_j(t*) alone. An extremum at a switch of the light (where
// y_j' jumps across 0) stays there: its time does not move, its value by d_j.

#include <vector>

#include "cycle/cycle_maximum.hpp"
#include "pexa/cycle.hpp"

namespace pexa::cycle {

struct CycleOrbit {
  double t0 = 0, period = 0;
  Vec start;
  // Free-running: the state (0-based) whose maximum anchors the start, the period free;
  // negative for a cycle of fixed period.
  Eigen::Index marker = -1;
};

struct ExtremumRequest {
  Eigen::Index state;  // 0-based
  Extremum kind;
};

struct CycleMotion {
  Mat start;                           // n x params
  Vec period;                          // params (zeros for a fixed period)
  std::vector<CycleExtremum> extrema;  // in the order of the requests; times from t0
};

// The state (0-based) of result column `column` (1-based) of a cycle reporting `operations`:
// pexa::Error when there is no such column or its operation is not a state.
Eigen::Index state_of_column(const std::vector<int>& operations, int column);

CycleMotion cycle_motion(InputsModel& model, const CycleOrbit& orbit,
                         const std::vector<Eigen::Index>& params,
                         const std::vector<ExtremumRequest>& extrema, const OrbitAccuracy& acc);

// The public form of the cycle's motion with parameters `params` (1-based), with the maxima of
// the states of result columns `maxima` and the minima of those of `minima` (columns of a cycle
// reporting `operations`). pexa::Error naming a parameter outside the model's, then a column
// that is not a state's.
CycleDerivatives cycle_derivatives(InputsModel model, const CycleOrbit& orbit,
                                   const std::vector<int>& operations,
                                   const std::vector<int>& params, const std::vector<int>& maxima,
                                   const std::vector<int>& minima, const OrbitAccuracy& acc);

}  // namespace pexa::cycle
