"""Re-entrainment after a shift of the light/dark cycle (jet lag).

    import pexa
    lag = pexa.jetlag(pexa.load_run("examples/demo"), shifts=[-12, -6, 6, 12])
    lag.daily      # per shift and day after it: the marker's phase to the new lights-on
    lag.shifts     # per shift: the days until the phase stays near its steady value
    lag.draw("jetlag.png")

The run's clock (its parameters and initial states) is entrained for `shift_day` days to a
light/dark cycle (period, photoperiod, intensity, lights on at 0), then the cycle is shifted
by each of `shifts` hours (positive: an advance, lights on earlier; see
pexa.light.shifted_cycle) and followed for `days_after` days. Day d after the shift is the
cycle that starts at the d-th new lights-on (d = 0 the first); its phase is the hours from
that lights-on to the marker's first maximum in the cycle. The steady phase is that of the
unshifted control, and the days to re-entrain are the first day from which every phase stays
within `tolerance` hours of it (0 when the shift changes nothing; empty when that never
happens in the days followed). All shifts and the control are one ensemble.
"""

import math

import numpy as np
import pandas as pd

from ..arguments import Error, positive_number
from ..light import DAY, shifted_cycle
from .light_ensemble import check_runs, least_rows, run_lights
from .marker import marker_operation, maxima, wrap


def default_shifts():
    """Delays and advances of 1 to 12 hours."""
    return [float(h) for h in range(-12, 13) if h != 0]


class JetLag:
    """The result of jetlag().

    daily    one row per (shift_h, day): new_lights_on_h, phase_h (NaN: no maximum that
             cycle), deviation_h (from the steady phase, within half a cycle)
    shifts   one row per shift: shift_h, days_to_reentrain (NaN: not within the days
             followed), final_phase_h, message
    table    the daily rows with the days_to_reentrain of their shift
    steady_phase_h   the entrained phase of the control
    marker   the operation whose maxima time the rhythm
    """

    def __init__(self, daily, shifts, steady_phase, tolerance, period, marker=None):
        self.daily, self.shifts, self.marker = daily, shifts, marker
        self.steady_phase_h, self.tolerance, self.period = steady_phase, tolerance, period
        self.table = (daily.merge(shifts[["shift_h", "days_to_reentrain"]], on="shift_h")
                      if len(daily) else daily)

    def __repr__(self):
        return f"<pexa.JetLag {len(self.shifts)} shifts>"

    def summary(self):
        s = self.shifts
        parts = [f"{h:+g} h: {'-' if not np.isfinite(d) else int(d)}"
                 for h, d in zip(s["shift_h"], s["days_to_reentrain"])]
        return (f"steady phase {self.steady_phase_h:.2f} h after lights-on; days to "
                f"re-entrain within {self.tolerance:g} h: " + ", ".join(parts))

    def draw(self, path):
        from ..plot.study_figures import draw_jetlag
        return draw_jetlag(self, path)


def _daily_phases(peaks, lights_on, period, days):
    """Per day d, the hours from lights_on + d period to the first maximum before the next."""
    out = np.full(days, math.nan)
    for d in range(days):
        start = lights_on + d * period
        inside = peaks[(peaks >= start) & (peaks < start + period)]
        if len(inside):
            out[d] = inside[0] - start
    return out


def _reentrain_days(deviation, tolerance):
    bad = np.flatnonzero(~(np.abs(deviation) <= tolerance))
    if len(bad) == 0:
        return 0
    return math.nan if bad[-1] == len(deviation) - 1 else int(bad[-1] + 1)


def jetlag(run, shifts=None, shift_day=10, days_after=20, period=DAY, photoperiod=DAY / 2,
           intensity=1.0, marker=1, tolerance=0.5, settings=None, threads=None, client=None,
           scratch=None, progress=None):
    """Re-entrainment of `run`'s clock after shifts of its light/dark cycle by each of `shifts`
    hours (default: delays and advances of 1 to 12 h) on day `shift_day`, followed for
    `days_after` days; marker: the output whose maxima time the rhythm. One ensemble on
    `threads` (None: all cores) or a Dask `client`; scratch: a folder for the marker's
    trajectories that the workers can write (see light_ensemble.run_lights); progress: a
    function progress(done, total) of the runs (see pexa.ensemble). Returns a JetLag."""
    marker_op = marker_operation(run, marker)
    positive_number("period", period, "hours")
    shifts = default_shifts() if shifts is None else shifts
    try:
        shifts = [float(h) for h in shifts]
    except (TypeError, ValueError):
        raise Error(f"shifts: needs a list of hours, not {shifts!r}") from None
    if not shifts or not all(math.isfinite(h) and abs(h) <= period for h in shifts):
        raise Error(f"shifts: needs one or more shifts of at most one period ({period:g} h)")
    for name, value in (("shift_day", shift_day), ("days_after", days_after)):
        if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < 1:
            raise Error(f"{name}: needs a whole number of days of at least 1, not {value!r}")
    if not (isinstance(tolerance, (int, float)) and math.isfinite(tolerance) and tolerance > 0):
        raise Error(f"tolerance: needs a positive number of hours, not {tolerance!r}")
    total = shift_day + days_after + 1
    check_runs(f"shifts, shift_day, days_after: {len(shifts)} shifts over {total} days",
               len(shifts) + 1, 2 * (total * DAY / period + 2),
               "ask for fewer shifts or fewer days",
               least_rows(run, total * DAY))
    everything = [0.0] + shifts
    lights = [shifted_cycle(total, h, shift_day, period=period, photoperiod=photoperiod,
                            intensity=intensity) for h in everything]
    base = run.with_changes(operations=[marker_op])
    runs = run_lights(base, lights, total * DAY, threads=threads, client=client,
                      settings=settings, scratch=scratch, progress=progress)
    if runs.messages[0]:
        raise Error(f"the unshifted control run failed: {runs.messages[0]}")
    # The first lights-on at or after the shift day (where the shift is made) and the
    # cycles after it that the days followed hold.
    first_on = math.ceil(shift_day * DAY / period - 1e-9) * period
    cycles = int(((shift_day + days_after) * DAY - first_on) // period)
    control = _daily_phases(maxima(*runs.series[0])[0], first_on, period, cycles)
    if not np.isfinite(control[-3:]).all():
        raise Error("the unshifted control shows no maximum of the marker in each of its "
                    "last cycles: no steady phase to re-entrain to")
    steady = float(np.median(control[-3:]))
    daily, per_shift = [], []
    for h, series, msg in zip(everything[1:], runs.series[1:], runs.messages[1:]):
        if msg:
            per_shift.append(dict(shift_h=h, days_to_reentrain=math.nan, final_phase_h=math.nan,
                                message=msg))
            continue
        new_on = first_on - h
        phases = _daily_phases(maxima(*series)[0], new_on, period, cycles)
        deviation = wrap(phases - steady, period)
        for d in range(cycles):
            daily.append(dict(shift_h=h, day=d, new_lights_on_h=new_on + d * period,
                              phase_h=phases[d], deviation_h=deviation[d]))
        per_shift.append(dict(shift_h=h, days_to_reentrain=_reentrain_days(deviation, tolerance),
                            final_phase_h=phases[-1], message=""))
    return JetLag(pd.DataFrame(daily), pd.DataFrame(per_shift), steady, float(tolerance),
                  float(period), marker_op)
