"""Phase response curves to light pulses.

    import pexa
    curve = pexa.prc(pexa.load_run("examples/demo-dd"), duration=1, intensity=1, phases=24)
    curve.table        # one row per pulse: CT, phase_h, onset_h, shift_h, period_after_h, ...
    curve.type         # 1 (weak resetting) or 0 (strong resetting)
    curve.draw("prc.png")

The clock free-runs in the run's constant light (constant darkness for a run whose LD.txt is
"0 0"; a light schedule that changes is refused) from a point of its own cycle (the
free-running cycle of the run's parameters under that light, started at a maximum of y(1)),
so the unpulsed control has no transients. Pulses start at phases spread over one cycle from
the reference column's maximum in the control's second cycle; circadian time is that phase
scaled to 24 h (CT 0 at the reference maximum). A pulse replaces the constant light while it
lasts. The shift is the mean of control minus pulsed marker maxima over the control's maxima
number `cycles[0]` to `cycles[1]` after the pulse has ended, each pulsed maximum paired with
the control's nearest one (shifts lie within half a cycle); advances are positive. The control
and every pulsed run are one ensemble.
"""

import math

import numpy as np
import pandas as pd

from ..arguments import Error, positive_number
from ..cycle import free_running_cycle
from ..light import constant, first_change, pulse as pulse_on
from .light_ensemble import check_runs, run_lights
from .marker import marker_operation, maxima, wrap

CT_HOURS = 24.0


def curve_type(phase, shift, period):
    """The resetting type of a curve sampled at phases (hours over one cycle): (type, mean
    slope, sure): the mean slope is the shift's net change around the cycle over the period,
    each step between neighbouring phases taken within half a cycle; about 0 for type 1,
    about -1 for type 0. Not sure when a step exceeds a quarter of a cycle: there the
    phases are too sparse to tell which way the shift went."""
    phase, shift = np.asarray(phase, dtype=float), np.asarray(shift, dtype=float)
    ok = np.isfinite(shift)
    order = np.argsort(phase[ok], kind="stable")
    phase, shift = phase[ok][order], shift[ok][order]
    if len(shift) < 2:
        return None, math.nan, False
    steps = wrap(np.diff(np.append(shift, shift[0])), period)
    slope = float(steps.sum() / period)
    return (0 if slope < -0.5 else 1), slope, bool(np.abs(steps).max() <= period / 4)


class PhaseResponseCurve:
    """The result of prc(): the table, the curve's type, and its figure.

    table   one row per pulse: CT, phase_h (hours after the reference maximum), onset_h (the
            pulse's start in the runs' time), shift_h (advances positive), period_after_h
            (spacing of the pulsed maxima measured), linear_shift_h (the cycle's infinitesimal
            light response at the pulse's middle times its dose), message ('' on success)
    period  the free-running period (h); reference  the control's reference maximum (h)
    marker, reference_marker   the operations whose maxima measure the shift and set CT 0
    background   the constant light the clock runs in between the pulses (0: darkness)
    type, mean_slope   the resetting type (1 or 0) and the mean slope of the shift
    type_sure          False when neighbouring phases are too far apart to tell the type
    """

    def __init__(self, table, period, reference, duration, intensity, marker,
                 reference_marker=None, background=0.0):
        self.table = table
        self.period, self.reference = period, reference
        self.duration, self.intensity, self.marker = duration, intensity, marker
        # CT 0 is a maximum of this output; the clock runs in this constant light between
        # the pulses.
        self.reference_marker = marker if reference_marker is None else reference_marker
        self.background = background
        self.type, self.mean_slope, self.type_sure = curve_type(table["phase_h"],
                                                                table["shift_h"], period)

    def __repr__(self):
        return (f"<pexa.PhaseResponseCurve {len(self.table)} phases, type {self.type}, "
                f"shifts {self.table['shift_h'].min():+.3f} to "
                f"{self.table['shift_h'].max():+.3f} h>")

    def summary(self):
        t = self.table
        return (f"{len(t)} pulses of {self.duration:g} h at light {self.intensity:g}; "
                f"free-running period {self.period:.4f} h; shifts {t['shift_h'].min():+.3f} "
                f"h (delay) to {t['shift_h'].max():+.3f} h (advance); type {self.type} "
                f"(mean slope {self.mean_slope:+.2f}"
                f"{'' if self.type_sure else '; too few phases near a jump to be sure'})")

    def draw(self, path):
        from ..plot.study_figures import draw_prc
        return draw_prc(self, path)


def _cycle_maximum(cycle, op):
    """Hours from the cycle's start (a maximum of y(1)) to the maximum of output `op` on it."""
    if op == 1:
        return 0.0
    res = cycle.result
    column = list(res.operations).index(op)
    t, y = np.asarray(res.t), np.asarray(res.data[:, column])
    keep = t < t[0] + cycle.period  # the closing point repeats the first
    t, y = t[keep] - t[0], y[keep]
    tt = np.concatenate([t - cycle.period, t, t + cycle.period])
    at, _ = maxima(tt, np.tile(y, 3))
    inside = at[(at >= 0) & (at < cycle.period)]
    if len(inside) == 0:
        raise Error(f"output {op} has no maximum on the free-running cycle")
    return float(inside[np.argmax(np.interp(inside, tt, np.tile(y, 3)))])


def _phases(phases):
    if isinstance(phases, (bool, np.bool_)):
        raise Error(f"phases: needs a count or a list of circadian times, not {phases!r}")
    if isinstance(phases, (int, np.integer)):
        if phases < 1:
            raise Error(f"phases: needs at least 1 phase, not {phases}")
        check_runs(f"phases: {phases} pulses", phases + 1, 8, "ask for fewer phases")
        return np.arange(phases) * CT_HOURS / phases
    try:
        ct = np.array(phases, dtype=float).reshape(-1)
    except (TypeError, ValueError):
        raise Error(f"phases: needs a count or a list of circadian times, "
                    f"not {phases!r}") from None
    if len(ct) == 0 or not np.isfinite(ct).all() or (ct < 0).any() or (ct >= CT_HOURS).any():
        raise Error("phases: circadian times must lie in [0, 24)")
    return ct


def _cycles(cycles):
    try:
        first, last = (int(c) for c in cycles)
    except (TypeError, ValueError):
        raise Error(f"cycles: needs (first, last) maxima after the pulse, not {cycles!r}") \
            from None
    if not 1 <= first <= last:
        raise Error(f"cycles: needs 1 <= first <= last, not {cycles!r}")
    return first, last


def _constant_light(run):
    """The light value(s) of a run whose light schedule does not change."""
    light = run.light
    if light is None or light.ndim != 2 or light.shape[0] == 0 or light.shape[1] < 2:
        raise Error("run: a phase response curve needs the run's constant light (or "
                    "darkness: light=pexa.light.darkness()); the run has no light values")
    change = first_change(light)
    if change is not None:
        raise Error(f"run: the light schedule changes at {light[change, 0]:g} h; a "
                    f"phase response curve is measured in constant light or darkness "
                    f"(with_changes(light=pexa.light.darkness()) or pexa.light.constant(...))")
    return light[0, 1:]


def _shift(control, peaks, end, first, last, period):
    """(shift, spacing, message) of a pulsed run's maxima `peaks` against the control's: the
    mean of control minus nearest pulsed maximum over the control's maxima number first to
    last after the pulse's end, and the mean spacing of those pulsed maxima."""
    wanted = control[control > end][first - 1:last]
    if len(wanted) < last - first + 1:
        return math.nan, math.nan, "the control run is too short for the maxima asked for"
    if len(peaks) == 0:
        return math.nan, math.nan, "the pulsed run shows no maximum"
    nearest = peaks[np.abs(peaks[None, :] - wanted[:, None]).argmin(axis=1)]
    diffs = wanted - nearest
    if np.any(np.abs(diffs) > period / 2 + 1e-9):
        return math.nan, math.nan, "the pulsed run shows no maximum near the control's"
    spacing = float(np.mean(np.diff(nearest))) if len(nearest) > 1 else math.nan
    return float(np.mean(diffs)), spacing, ""


def prc(run, duration=1.0, intensity=1.0, phases=24, marker=1, cycles=(5, 10), reference=None,
        settings=None, threads=None, client=None, scratch=None, progress=None):
    """The phase response curve of `run`'s clock to light pulses of `duration` hours at
    `intensity`, at `phases` (a count spread over one cycle, or a list of circadian times),
    measured on the maxima of output `marker` (an operation number or column name); CT 0 at
    the maxima of `reference` (the marker unless named). settings: {key: value} for every run
    (e.g. tighter tolerances). The clock runs in the run's constant light (a schedule that
    changes is refused), the pulses laid over it; its perturbations are left out. One
    ensemble on `threads` (None:
    all cores) or a Dask `client`; scratch: a folder for the marker's trajectories that the
    workers can write (see light_ensemble.run_lights); progress: a function progress(done,
    total) of the runs (see pexa.ensemble). Returns a PhaseResponseCurve."""
    marker_op = marker_operation(run, marker)
    reference_op = marker_op if reference is None else marker_operation(run, reference)
    for name, value in (("duration", duration), ("intensity", intensity)):
        positive_number(name, value)
    ct = _phases(phases)
    first, last = _cycles(cycles)
    level = _constant_light(run)
    steady = run.with_changes(light=constant(level), param_perturbations=[],
                              state_perturbations=[])
    if settings:
        steady = steady.with_changes(settings=settings)
    cycle = free_running_cycle(steady)
    period = cycle.period
    base = steady.with_changes(states=cycle.start, operations=[marker_op])

    # Pulses start one cycle in, at the reference maximum of the second cycle + phase.
    reference_time = _cycle_maximum(cycle, reference_op) + period
    onsets = reference_time + ct * period / CT_HOURS
    lights = [constant(level)] + [pulse_on(constant(level), float(t), float(duration),
                                           float(intensity)) for t in onsets]
    horizon = reference_time + (last + 2) * period + duration
    runs = run_lights(base, lights, horizon, threads=threads, client=client, scratch=scratch,
                      progress=progress)
    if runs.messages[0]:
        raise Error(f"the unpulsed control run failed: {runs.messages[0]}")
    control, _ = maxima(*runs.series[0])

    response = cycle.phase_response(960)
    lr_phase = np.append(response.index.to_numpy(), period)
    lr = np.append(response["light_response"].to_numpy(), response["light_response"].iloc[0])

    rows = []
    for k, t_on in enumerate(onsets):
        shift, after, msg = math.nan, math.nan, runs.messages[k + 1]
        if not msg:
            shift, after, msg = _shift(control, maxima(*runs.series[k + 1])[0],
                                       t_on + duration, first, last, period)
        middle = (t_on + duration / 2) % period
        # The pulse adds intensity - level to the light the clock sees while it lasts.
        linear = float(np.interp(middle, lr_phase, lr)) * (intensity - level[0]) * duration
        rows.append(dict(CT=float(ct[k]), phase_h=float(t_on - reference_time),
                         onset_h=float(t_on), shift_h=shift, period_after_h=after,
                         linear_shift_h=linear, message=msg))
    table = pd.DataFrame(rows)
    return PhaseResponseCurve(table, period, reference_time, float(duration), float(intensity),
                              marker_op, reference_op, float(level[0]))
