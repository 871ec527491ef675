"""The cycle itself: the free-running cycle under constant inputs, and the cycle a light
schedule entrains, with their periods, stability, sensitivities and phase responses.

    import pexa
    dd = pexa.load_run("examples/demo-dd")
    cycle = pexa.free_running_cycle(dd)
    cycle.period                        # hours
    cycle.multipliers                   # the 13 Floquet multipliers, largest modulus first
    cycle.floquet                       # stable, the largest other multiplier, relaxation
    cycle.period_sensitivities()        # DataFrame, largest first
    cycle.phase_response()              # DataFrame: phase (h) -> light response, Z1 ... Z13

    ld = pexa.load_run("examples/demo")
    day = ld.simulate(24)
    lc = ld.with_changes(settings={"solver": "bvp4c"}).simulate(24, seed=day)
    entrained = pexa.entrained_cycle(ld, lc)
    entrained.phase_sensitivities("y(1)")     # how the maximum of y(1) moves
    pexa.entrained_cycle(ld, period=24)       # the same cycle, found by a run that settles

    cycle.derivatives([50, 56], maxima=[1])   # how start, period, extrema move with P50, P56
"""

import numpy as np
import pandas as pd

from . import _core
from .arguments import Error, frozen, library_call, positive_number
from .operations import marker_operation, marker_state
from .result import Result

STATES = tuple(f"y({k})" for k in range(1, 14))


class _Floquet:
    def _floquet_fields(self, f):
        self.multipliers = frozen(f["multipliers"], complex)
        self.floquet = {k: f[k] for k in ("trivial_distance", "largest_nontrivial",
                                           "largest_modulus", "stable", "relaxation_hours")}


class CycleDerivatives:
    """How a cycle moves with chosen parameters (see FreeRunningCycle.derivatives).

    params    the parameter numbers asked for
    start     (13, len(params)): d start / d p, the start staying at t = 0 of the cycle
    period    (len(params),): dT/dp, hours per unit (zeros for an entrained cycle)
    maxima, minima   per column asked for: {"time", "value", "dtime_dp", "dvalue_dp"}, the
              time in hours from the cycle's start and the derivatives per unit of each
              parameter (an extremum at a switch of the light stays there: dtime_dp 0)
    """

    def __init__(self, params, fields):
        self.params = tuple(params)
        self.start, self.period = fields["start"], fields["period"]
        for key in ("maxima", "minima"):
            f = fields[key]
            setattr(self, key, [{"time": float(f["time"][i]), "value": float(f["value"][i]),
                                 "dtime_dp": f["dtime_dp"][i], "dvalue_dp": f["dvalue_dp"][i]}
                                for i in range(len(f["time"]))])


def _derivatives(core, params, maxima, minima):
    params = [_whole("params", p) for p in params]
    maxima, minima = [_column(c) for c in maxima], [_column(c) for c in minima]
    return CycleDerivatives(params, core.derivatives(params, maxima, minima))


class FreeRunningCycle(_Floquet):
    """The free-running cycle of a run's constant inputs (see free_running_cycle).

    period               hours, refined by shooting at a tight tolerance
    collocation_period   the period as the collocation found it
    mesh_points, residual  the collocation's mesh and its largest interval residual
    marker               the state whose maximum is t = 0, as "y(k)"
    start                the 13 states at t = 0, a maximum of the marker state
    multipliers          the 13 Floquet multipliers (eigenvalues of the monodromy matrix, a
                         read-only complex array), largest modulus first: the trivial one,
                         about 1, and the others, each the factor by which a deviation along
                         its mode changes per cycle (a negative one flips side every cycle)
    floquet              trivial_distance (|mu - 1| of the trivial one, a self-check),
                         largest_nontrivial (the other multiplier of largest modulus, its sign
                         kept: a float, or a complex number for a complex pair),
                         largest_modulus (its modulus), stable (largest_modulus < 1),
                         relaxation_hours (T / -ln largest_modulus, of the slowest mode)
    result               the cycle on the collocation mesh as a Result (the run's columns)
    """

    def __init__(self, core, run, marker=1):
        self._core = core
        self.marker = f"y({marker})"
        self.period = core.period()
        self.collocation_period = core.collocation_period()
        self.mesh_points = core.mesh_points()
        self.residual = core.residual()
        self.start = np.asarray(core.start())
        self.start.setflags(write=False)
        self._floquet_fields(core.floquet())
        self.result = Result.from_library(core.result(), run.model, None)

    def __repr__(self):
        return (f"<pexa.FreeRunningCycle period {self.period:.6f} h, "
                f"largest other multiplier {self.floquet['largest_nontrivial']:.4g}>")

    def period_sensitivities(self):
        """One row per parameter, largest |normalised| first: param, value, dT_dp (hours per
        unit), normalised ((p / T) dT/dp)."""
        return pd.DataFrame(self._core.period_sensitivities())

    def phase_response(self, points=96):
        """The infinitesimal phase response over one cycle at `points` equal steps: indexed
        by phase in hours from the cycle's start, columns CT (circadian time, the cycle
        scaled to 24 h), light_response (hours of phase per unit of light per hour;
        advances positive) and Z1 ... Z13 (hours per unit of each state)."""
        if not isinstance(points, (int, np.integer)) or isinstance(points, bool) or points < 2:
            raise Error(f"points: needs a whole number of at least 2, not {points!r}")
        pr = self._core.phase_response(int(points))
        frame = pd.DataFrame(pr["Z"], columns=[f"Z{k}" for k in range(1, 14)])
        frame.insert(0, "light_response", pr["light_response"])
        frame.insert(0, "CT", 24.0 * pr["time"] / self.period)
        frame.index = pd.Index(pr["time"], name="phase_h")
        frame.attrs["normalisation_error"] = pr["normalisation_error"]
        return frame

    def derivatives(self, params, maxima=(), minima=()):
        """How the start (kept at the marker's maximum), the period, the maxima of the states
        in result columns `maxima` and the minima of those in `minima` move with the
        parameters `params` (numbers from 1): a CycleDerivatives."""
        return _derivatives(self._core, params, maxima, minima)


class EntrainedCycle(_Floquet):
    """The cycle a light schedule entrains, from a limit-cycle search (see entrained_cycle).

    period, start_time, start  the cycle's span, first time and states there
    multipliers, floquet       as for FreeRunningCycle (no trivial multiplier: NaN)
    """

    def __init__(self, core, columns):
        self._core = core
        self._columns = columns  # what holds its columns' operations: a Result or the Run
        self.period = core.period()
        self.start_time = core.start_time()
        self.start = np.asarray(core.start())
        self.start.setflags(write=False)
        self._floquet_fields(core.floquet())

    def __repr__(self):
        return f"<pexa.EntrainedCycle period {self.period:g} h from {self.start_time:g} h>"

    def _marker_column(self, marker, column):
        """The 1-based column of the limit cycle's results that `marker` names (an output
        column: its operation number or name); `column`, the former spelling, numbers the
        column itself."""
        if column is not None:
            return _column(column)
        op = marker_operation(self._columns, marker)
        marker_state(op)  # the time of a maximum is that of a state
        return list(self._columns.operations).index(op) + 1

    def time_of_maximum(self, marker=1, column=None):
        """Hours from start_time to the maximum of the output column `marker` (a state: its
        operation number or name, e.g. 1 or "y(1)"); `column=` numbers the column instead."""
        return library_call(self._core.time_of_maximum, self._marker_column(marker, column))

    def phase_sensitivities(self, marker=1, column=None):
        """How the maximum of the output column `marker` moves: one row per parameter,
        largest first: param, value, dt_dp (hours per unit), per_relative_change (hours per
        relative change of the parameter). It costs about as much as 13 + 71 integrations
        of one period (the forward sensitivities of every parameter)."""
        return pd.DataFrame(library_call(self._core.phase_sensitivities,
                                         self._marker_column(marker, column)))

    def derivatives(self, params, maxima=(), minima=()):
        """How the start, the maxima of the states in result columns `maxima` and the minima
        of those in `minima` move with the parameters `params` (numbers from 1): a
        CycleDerivatives."""
        return _derivatives(self._core, params, maxima, minima)


def _whole(name, value):
    if not isinstance(value, (int, np.integer)) or isinstance(value, bool):
        raise Error(f"{name}: needs a whole number (1 for the first), not {value!r}")
    return int(value)


def _column(column):
    return _whole("column", column)


def free_running_cycle(run, days=10, marker=1, tolerance=1e-3, max_points=5000):
    """The free-running cycle of `run` (a pexa.Run whose light is constant and whose parameter
    perturbations are not in force during the seed run): seeded by a run of `days` days whose
    last whole cycle is cut at two maxima of `marker` (a state, by its operation number or
    its name as Result.to_pandas names it: 1 or "y(1)", 31 or "y(11)"), solved by
    collocation with the period as an unknown (residual `tolerance`, at most `max_points`
    mesh points) and refined by shooting. Raises pexa.Error when there is no such cycle."""
    for name, value in (("days", days), ("tolerance", tolerance)):
        positive_number(name, value)
    inputs = run._inputs()
    state = marker_state(marker)
    core = library_call(_core.free_running_cycle, inputs, float(days), state,
                        float(tolerance), int(max_points))
    return FreeRunningCycle(core, run, state)


def entrained_cycle(run, result=None, period=None, periods=100):
    """The cycle that `run`'s light schedule entrains: from `result`, the Result of its
    limit-cycle search (solver bvp4c: the 13 states over one period of the schedule), or,
    without it, the cycle of the schedule's first `period` hours repeated (None: the period
    the schedule repeats with, pexa.light.period_of), found by a run from the run's states
    (of at most `periods` periods: it stops once a period returns every state within 1e-3)
    and refined by Newton's method, starting at time 0."""
    if result is None:
        from .light import period_of
        if period is None:
            period = None if run.light is None else period_of(run.light)
            if period is None:
                raise Error("period: the light schedule does not repeat within its table; "
                            "give the period of the cycle it entrains")
        for name, value in (("period", period), ("periods", periods)):
            positive_number(name, value)
        # Its columns are those of the run's operations.
        return EntrainedCycle(library_call(_core.entrained_cycle_of_period, run._inputs(),
                                           float(period), float(periods)), run)
    if not isinstance(result, Result):
        raise Error(f"result: needs the pexa.Result of a limit-cycle search, not "
                    f"{type(result).__name__}")
    core = library_call(_core.entrained_cycle, run._inputs(),
                        np.ascontiguousarray(result.t, dtype=float), list(result.operations),
                        np.ascontiguousarray(result.data, dtype=float))
    return EntrainedCycle(core, result)
