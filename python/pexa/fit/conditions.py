"""The conditions of a fit: the runs whose outputs the measurements were taken from, and where
each run's time courses start.

    ld = pexa.condition(run.with_changes(light=pexa.light.ld_cycle(days=4)), start="entrained")
    dd = pexa.condition(run.with_changes(light=pexa.light.darkness()), start="free")

start="states": time courses from the run's own initial states at time 0.
start="entrained": from the cycle the run's light schedule entrains (its first `period` hours
    repeated; the period found from the schedule unless given), at time 0 of the schedule:
    the animals are entrained when sampling starts.
start="free": from the free-running cycle of a constant condition, time 0 at the maximum of
    the marker.
"""

from pathlib import Path

from ..arguments import Error, positive_number
from ..light import first_change, lights_on, period_of
from ..operations import marker_operation, marker_state, state_index
from ..run import Run, load_run

STARTS = ("states", "entrained", "free")


def _constant_light(run):
    return run.light is not None and len(run.light) > 0 and first_change(run.light) is None


class Condition:
    """One condition of a fit (see condition()).

    run      the Run (its schedules, settings and parameter values)
    start    "states", "entrained" or "free"
    period   the period (h) of the cycle its light schedule entrains, or None when the
             schedule does not repeat (and none was given)
    marker   the operation whose maximum is time 0 of a free-running start, and CT 0
    tmax     the last hour that its time courses may be sampled at (None: no bound)
    constant True when its light is one value and no parameter perturbation acts: what a
             free-running period or cycle is measured in
    """

    def __init__(self, run, start, period, marker, tmax):
        self.run, self.start, self.period = run, start, period
        self.marker, self.tmax = marker, tmax
        self.constant = _constant_light(run) and not run.param_perturbations

    def __repr__(self):
        period = f", period {self.period:g} h" if self.period else ""
        return f"<pexa.Condition {self.run.model} from {self.start}{period}>"

    @property
    def marker_state(self):
        return state_index(self.marker)

    def lights_on(self):
        """The hour of lights-on within the entraining period, or None."""
        return None if self.period is None else lights_on(self.run.light, self.period)


def _marker_op(run, marker):
    op = marker_operation(run, marker)
    marker_state(op)  # a cycle's start is timed by a state's maximum
    return op


def condition(run, start="states", period=None, marker=1, tmax=None):
    """A condition of a fit: `run` (a pexa.Run, or a run folder's path) whose time courses
    start at its states (start="states"), on the cycle its light schedule entrains
    ("entrained"; `period` the schedule's period, found from the schedule when None) or on
    its free-running cycle ("free", constant conditions only; time 0 at the maximum of
    `marker`, an operation number or column name). tmax: the last hour its time courses may
    be sampled at (None: no bound)."""
    if isinstance(run, (str, Path)):
        run = load_run(run)
    if not isinstance(run, Run):
        raise Error(f"run: needs a pexa.Run or a run folder, not {run!r}")
    if start not in STARTS:
        raise Error(f"start: needs one of {', '.join(STARTS)}, not {start!r}")
    for name, value in (("period", period), ("tmax", tmax)):
        if value is not None:
            positive_number(name, value, "hours")
    if run.light is None or len(run.light) == 0:
        raise Error("run: the model needs a light schedule (for constant darkness "
                    "pexa.light.darkness())")
    marker = _marker_op(run, marker)
    if period is None and not _constant_light(run):
        period = period_of(run.light)
    if start == "entrained" and period is None:
        raise Error("period: the light schedule does not repeat within its table; give the "
                    "period of the cycle it entrains (or lay the schedule out over more "
                    "days)")
    cond = Condition(run, start, None if period is None else float(period), marker,
                     None if tmax is None else float(tmax))
    if start == "entrained" and _constant_light(run):
        raise Error("start: a constant light schedule entrains no cycle; start a constant "
                    "condition at its states or on its free-running cycle (start='free')")
    if start == "free" and not cond.constant:
        raise Error("start: a free-running start needs constant conditions (one light value "
                    "and no parameter perturbation)")
    return cond
