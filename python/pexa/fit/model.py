"""The model's side of each measurement row: its value at given parameters and, when asked,
its derivative with respect to the fitted parameters.

The rows of one condition are taken together: one simulation gives all of its time courses,
one entrained or free-running cycle all of its phases, amplitudes and its period, one phase
response curve per pulse all of its phase shifts.

Derivatives are exact where an exact form exists: time courses from the trajectory
sensitivities (chained, when the condition starts on a cycle, with how the cycle's start moves),
periods from the adjoint period sensitivities, phases and amplitudes from the cycle's periodic
sensitivities. Phase shifts to pulses are measured on long runs (as pexa.prc measures them)
and have no such form: their derivatives are central differences of whole phase response
curves, at relative steps of PRC_STEP.
"""

import numpy as np

from ..arguments import Error
from ..cycle import entrained_cycle, free_running_cycle
from ..operations import state_index
from ..result import column_names
from .measurements import parse_observable

# The relative step of the central differences of phase shifts.
PRC_STEP = 1e-2
# Two times closer than this (relative) are one sampling time.
_SAME_TIME = 1e-9


class ConditionRows:
    """The measurement rows of one condition, grouped by what gives their model values, and
    checked against the condition.

    rows       the table's row numbers (0-based) of this condition
    course     (row, column index, time) of each time course row
    period     rows of the free-running period
    phase, amplitude   column index -> rows
    prc        (operation, duration, intensity) -> [(row, CT)]
    """

    def __init__(self, name, cond, frame, rows, where):
        self.name, self.cond = name, cond
        self.rows = list(rows)
        self.course, self.period = [], []
        self.phase, self.amplitude, self.prc = {}, {}, {}
        names = column_names(cond.run.operations)
        ops = cond.run.operations

        def column(i, obs, state=False):
            if obs.column not in names:
                raise where(i, "observable", f"condition {name!r}: its run has no output "
                            f"column {obs.column!r} (its columns are {', '.join(names)})")
            k = names.index(obs.column)
            if state and state_index(ops[k]) is None:
                raise where(i, "observable", f"{obs.name}: a cycle's maxima are timed on a "
                            f"state; column {obs.column!r} is a rate term")
            return k

        for i in self.rows:
            obs = parse_observable(frame.at[i, "observable"])
            t = frame.at[i, "time"]
            if obs.kind == "course":
                k = column(i, obs)
                if t < 0:
                    raise where(i, "time", f"{t:g} h is before the run's start (0)")
                if cond.tmax is not None and t > cond.tmax:
                    raise where(i, "time", f"{t:g} h is beyond the run of condition {name!r} "
                                f"(tmax {cond.tmax:g} h)")
                self.course.append((i, k, float(t)))
            elif obs.kind == "period":
                if not cond.constant:
                    raise where(i, "observable", f"condition {name!r} is not constant (its "
                                "light changes, or a parameter perturbation acts): a "
                                "free-running period is measured in constant conditions")
                self.period.append(i)
            elif obs.kind == "phase":
                k = column(i, obs, state=True)
                if cond.period is None or cond.lights_on() is None:
                    raise where(i, "observable", f"condition {name!r}: a phase of entrainment "
                                "needs a light schedule that repeats, with lights-on")
                self.phase.setdefault(k, []).append(i)
            elif obs.kind == "amplitude":
                k = column(i, obs, state=True)
                if cond.period is None and not cond.constant:
                    raise where(i, "observable", f"condition {name!r}: an amplitude is "
                                "measured on a cycle: an entrained one (a light schedule that "
                                "repeats) or a free-running one (constant conditions)")
                self.amplitude.setdefault(k, []).append(i)
            else:
                k = column(i, obs)
                if not cond.constant or cond.run.light[0, 1:].any():
                    raise where(i, "observable", f"condition {name!r}: phase shifts to pulses "
                                "are measured in constant darkness")
                if not 0 <= t < 24:
                    raise where(i, "time", f"a circadian time lies in [0, 24), not {t:g}")
                key = (ops[k], float(frame.at[i, "pulse_duration"]),
                       float(frame.at[i, "pulse_intensity"]))
                self.prc.setdefault(key, []).append((i, float(t)))
        if self.course and cond.run.state_perturbations:
            times = [s.time for s in cond.run.state_perturbations]
            if times != sorted(times):
                raise Error(f"condition {name!r}: its state perturbations must be in time order "
                            "for its time courses to be sampled")

    @property
    def entrained(self):
        """Whether its rows need the entrained cycle."""
        return self.cond.start == "entrained" or bool(self.phase) or (
            bool(self.amplitude) and not self.cond.constant)

    @property
    def free(self):
        """Whether its rows need the free-running cycle."""
        return self.cond.start == "free" or bool(self.period) or (
            bool(self.amplitude) and self.cond.constant)


class Evaluation:
    """Model values (unscaled) of some rows, their derivatives (rows by fitted parameters) or
    None, and notes on what went wrong (a lost cycle, a failed run), condition -> texts."""

    def __init__(self, n, k, derivatives):
        self.values = np.full(n, np.nan)
        self.jacobian = np.zeros((n, k)) if derivatives else None
        self.notes = {}

    def note(self, condition, text):
        self.notes.setdefault(condition, []).append(text)

    def all_notes(self):
        return [f"condition {c!r}: {t}" for c, texts in self.notes.items() for t in texts]


def _sample_rows(t, times):
    """The index of the last row at each of `times` in the output times t."""
    idx = np.searchsorted(t, np.asarray(times) * (1 + _SAME_TIME) + _SAME_TIME,
                          side="right") - 1
    if (idx < 0).any() or (np.abs(t[idx] - times) > _SAME_TIME * np.maximum(1, times)).any():
        raise Error("the run's output does not hold a row at every sampling time")
    return idx


def _sampled_run(run, start, times):
    """run from `start` with a row at each of `times`: a state perturbation adding 0 there
    ends a segment of the integration at that time."""
    inner = sorted({t for t in times if t > 0} - {max(times)})
    marks = [(1, t, 0.0, "+") for t in inner]
    # In time order, the run's own first at a time they share (sorted keeps the order).
    merged = sorted(list(run.state_perturbations) + marks, key=lambda s: s[1])
    changes = {"state_perturbations": merged}
    if start is not None:
        changes["states"] = start
    return run.with_changes(**changes)


def _trajectory(run, tmax, sensitivities):
    """The run's Result, with the trajectory sensitivities asked for."""
    if not sensitivities:
        return run.simulate(tmax)
    return run.simulate(tmax, sensitivities=sensitivities)


def _courses(ev, index, rows, run, start, start_motion, params, derivatives):
    """The time course rows from `start` (None: the run's states); start_motion: d start / dp
    (13 x k) when the start is a cycle's."""
    times = np.array([t for _, _, t in rows.course])
    sampled = _sampled_run(run, start, list(times))
    tmax = float(times.max())
    asked = []
    if derivatives:
        asked = list(params) + ([f"y{j}" for j in range(1, 14)] if start_motion is not None
                                else [])
    res = _trajectory(sampled, tmax, asked)
    at = _sample_rows(np.asarray(res.t), times)
    cols = np.array([k for _, k, _ in rows.course])
    pos = [index[i] for i, _, _ in rows.course]
    ev.values[pos] = res.data[at, cols]
    if derivatives:
        s = np.asarray(res.sensitivities)[at, cols, :]  # (rows, asked)
        d = s[:, :len(params)]
        if start_motion is not None:
            d = d + s[:, len(params):] @ start_motion
        ev.jacobian[pos, :] = d


def _prc_shifts(run, key, cts, threads):
    from ..experiments.prc import prc
    op, duration, intensity = key
    curve = prc(run, duration=duration, intensity=intensity, phases=list(cts), marker=op,
                threads=threads)
    return curve.table["shift_h"].to_numpy(dtype=float), [m for m in curve.table["message"] if m]


def _prc(ev, index, rows, run, threads):
    for key, items in rows.prc.items():
        pos = [index[i] for i, _ in items]
        shifts, messages = _prc_shifts(run, key, [ct for _, ct in items], threads)
        ev.values[pos] = shifts
        for m in dict.fromkeys(messages):
            ev.note(rows.name, m)


def prc_step(value):
    """The step of the central differences of phase shifts at a parameter's value."""
    return PRC_STEP * abs(value) if value else PRC_STEP


def moved_prc(rows, params, values, c, sign, threads=None):
    """The phase shifts of a condition's pulses, per pulse, with fitted parameter c moved by
    sign times its step: one side of a central difference (NaN where the cycle is lost)."""
    moved = list(values)
    moved[c] += sign * prc_step(values[c])
    run = rows.cond.run.with_changes(params=dict(zip(params, moved)))
    out = {}
    for key, items in rows.prc.items():
        try:
            out[key] = _prc_shifts(run, key, [ct for _, ct in items], threads)[0]
        except Error:
            out[key] = np.full(len(items), np.nan)
    return out


def prc_derivatives(rows, index, ev, values, c, up, down):
    """Column c of the phase shifts' rows from the two sides of their central difference."""
    h = prc_step(values[c])
    for key, items in rows.prc.items():
        ev.jacobian[[index[i] for i, _ in items], c] = (up[key] - down[key]) / (2 * h)


def _cycle_rows(ev, index, phase, amplitude, period, motion, derivatives, lights_on):
    """The phases (hours from lights-on to the maximum) and amplitudes (maximum minus minimum)
    of the columns of `phase` and `amplitude` (index -> rows) on a cycle of `period` hours,
    from its CycleDerivatives `motion` over the maxima of both and the minima of the latter,
    in that order."""
    tops = dict(zip(list(phase) + list(amplitude), motion.maxima))
    lows = dict(zip(amplitude, motion.minima))
    for k, items in phase.items():
        pos = [index[i] for i in items]
        ev.values[pos] = (tops[k]["time"] - lights_on) % period
        if derivatives:
            ev.jacobian[pos, :] = tops[k]["dtime_dp"]
    for k, items in amplitude.items():
        top, low = tops[k], lows[k]
        pos = [index[i] for i in items]
        ev.values[pos] = top["value"] - low["value"]
        if derivatives:
            ev.jacobian[pos, :] = top["dvalue_dp"] - low["dvalue_dp"]


def _on_cycle(cycle, params, phase, amplitude, starts_here, derivatives):
    """The CycleDerivatives of `cycle` that the rows need: the maxima of the columns of
    `phase` and `amplitude`, the minima of the latter, with the derivatives when asked for;
    None when nothing of it is needed."""
    maxima = [k + 1 for k in list(phase) + list(amplitude)]
    if not maxima and not (starts_here and derivatives):
        return None
    return cycle.derivatives(list(params) if derivatives else [], maxima,
                             [k + 1 for k in amplitude])


def evaluate_condition(rows, index, ev, params, values, derivatives, threads=None):
    """Fills the rows of one condition into `ev` (`index`: table row -> position in ev) at the
    fitted parameters `params` = `values`, with their derivatives when asked for (but for
    the phase shifts' differences: moved_prc, prc_derivatives). A failure of the condition's
    runs or cycles leaves its rows NaN with a note, never an exception."""
    cond = rows.cond
    run = cond.run.with_changes(params=dict(zip(params, values)))
    try:
        start, start_motion = None, None
        if rows.entrained:
            cyc = entrained_cycle(run, period=cond.period)
            if not cyc.floquet["stable"]:
                raise Error(f"the cycle of period {cond.period:g} h does not attract: no "
                            "stable entrainment")
            amplitude = {} if cond.constant else rows.amplitude
            motion = _on_cycle(cyc, params, rows.phase, amplitude, cond.start == "entrained",
                               derivatives)
            if rows.phase or amplitude:
                _cycle_rows(ev, index, rows.phase, amplitude, cyc.period, motion, derivatives,
                            cond.lights_on())
            if cond.start == "entrained":
                start = cyc.start
                start_motion = motion.start if derivatives else None
        if rows.free:
            cyc = free_running_cycle(run, marker=cond.marker_state)
            amplitude = rows.amplitude if cond.constant else {}
            motion = _on_cycle(cyc, params, {}, amplitude, cond.start == "free", derivatives)
            if amplitude:
                _cycle_rows(ev, index, {}, amplitude, cyc.period, motion, derivatives, None)
            if cond.start == "free":
                start = cyc.start
                start_motion = motion.start if derivatives else None
            if rows.period:
                pos = [index[i] for i in rows.period]
                ev.values[pos] = cyc.period
                if derivatives:
                    sens = cyc.period_sensitivities().set_index("param")["dT_dp"]
                    ev.jacobian[pos, :] = sens.loc[list(params)].to_numpy()
        if rows.course:
            _courses(ev, index, rows, run, start, start_motion, params, derivatives)
        if rows.prc:
            _prc(ev, index, rows, run, threads)
    except Error as e:
        pos = [index[i] for i in rows.rows]
        ev.values[pos] = np.nan
        if ev.jacobian is not None:
            ev.jacobian[pos, :] = 0
        ev.note(rows.name, str(e))


def course_run(cond, params, values, tmax):
    """The Result of a condition's time course from its start up to tmax hours, at the fitted
    parameters: what the sampled rows of each of its columns are points of."""
    run = cond.run.with_changes(params=dict(zip(params, values)))
    start = None
    if cond.start == "entrained":
        start = entrained_cycle(run, period=cond.period).start
    elif cond.start == "free":
        start = free_running_cycle(run, marker=cond.marker_state).start
    return (run if start is None else run.with_changes(states=start)).simulate(tmax)
