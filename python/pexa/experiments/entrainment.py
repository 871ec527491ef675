"""Entrainment maps: which light/dark cycles the clock follows, and at which phase.

    import numpy as np, pexa
    emap = pexa.entrainment_map(pexa.load_run("examples/demo"),
                                periods=np.linspace(20, 28, 17), photoperiods=np.linspace(4, 20, 9))
    emap.table       # one row per cycle: period_h, photoperiod_h, intensity, entrained, ...
    emap.draw("entrainment.png")

Each case runs the run's clock (its parameters and initial states) for `days` days under a
light/dark cycle of the case's period, photoperiod and intensity, lights on at 0. Over the
last whole days (at least four cycles of the longest period) the marker's maxima give its
period and their spread; the rhythm is entrained when its period is the cycle's within
`tolerance` hours and the spread of its peak spacing is within `tolerance` too (a steady
phase). The phase of entrainment is the hours from the last lights-on to the last maximum.
The whole grid is one ensemble.
"""

import math

import numpy as np
import pandas as pd

from ..arguments import Error, positive_number
from ..light import ld_cycle
from .light_ensemble import check_runs, run_lights
from .marker import marker_operation


def _axis(name, values):
    try:
        a = np.array(values, dtype=float).reshape(-1)
    except (TypeError, ValueError):
        raise Error(f"{name}: needs a number or a list of numbers, not {values!r}") from None
    if len(a) == 0 or not np.isfinite(a).all():
        raise Error(f"{name}: needs finite numbers, not {values!r}")
    return a


class EntrainmentMap:
    """The result of entrainment_map().

    table   one row per case: period_h, photoperiod_h, intensity, entrained (bool),
            marker_period_h, spacing_sd_h, phase_h (to lights-on; empty when not entrained),
            message ('' on success)
    axis    the name of the second axis of the map: 'photoperiod_h' or 'intensity'
    marker  the operation whose maxima time the rhythm
    """

    def __init__(self, table, axis, tolerance, marker=None):
        self.table, self.axis, self.tolerance = table, axis, tolerance
        self.marker = marker

    def __repr__(self):
        return (f"<pexa.EntrainmentMap {len(self.table)} cycles, "
                f"{int(self.table['entrained'].sum())} entrained>")

    def phase_grid(self):
        """The phase of entrainment as a DataFrame: a row per value of the second axis, a
        column per period; NaN where the rhythm is not entrained."""
        return self.table.pivot(index=self.axis, columns="period_h", values="phase_h")

    def summary(self):
        t = self.table
        inside = t[t["entrained"]]
        span = (f"periods {inside['period_h'].min():g} to {inside['period_h'].max():g} h"
                if len(inside) else "no period")
        return f"{len(inside)} of {len(t)} cycles entrain the rhythm ({span})"

    def draw(self, path):
        from ..plot.study_figures import draw_entrainment
        return draw_entrainment(self, path)


def entrainment_map(run, periods=np.linspace(20, 28, 17), photoperiods=np.linspace(4, 20, 9),
                    intensities=1.0, days=30, marker=1, tolerance=0.05, settings=None,
                    threads=None, client=None, progress=None):
    """The entrainment of `run`'s clock by light/dark cycles over the grid of `periods` (h)
    and `photoperiods` (h) or `intensities` (one of them a single number), each case run for
    `days` days; marker: the output whose maxima time the rhythm (operation number or column
    name). One ensemble on `threads` (None: all cores) or a Dask `client`; progress: a
    function progress(done, total) of the runs (see pexa.ensemble). Returns an
    EntrainmentMap."""
    marker_op = marker_operation(run, marker)
    periods = _axis("periods", periods)
    photoperiods = _axis("photoperiods", photoperiods)
    intensities = _axis("intensities", intensities)
    if len(photoperiods) > 1 and len(intensities) > 1:
        raise Error("photoperiods and intensities: one of them must be a single number (the "
                    "map has two axes)")
    if (periods <= 0).any():
        raise Error("periods: must be positive")
    if (photoperiods < 0).any() or photoperiods.max() > periods.min():
        raise Error(f"photoperiods: must lie between 0 and the shortest period "
                    f"({periods.min():g} h)")
    for name, value in (("days", days), ("tolerance", tolerance)):
        positive_number(name, value)
    window = max(5, math.ceil(4 * periods.max() / 24) + 1)
    if window >= days:
        raise Error(f"days: the runs must be longer than the {window} days summarised at "
                    f"their end, not {days!r}")
    axis = "intensity" if len(intensities) > 1 else "photoperiod_h"
    check_runs(f"periods, photoperiods, intensities: {len(periods)} x {len(photoperiods)} x "
               f"{len(intensities)} light/dark cycles", len(periods) * len(photoperiods)
               * len(intensities), 2 * (days * 24.0 / periods.min() + 2),
               "ask for fewer periods, photoperiods or intensities, or longer periods")
    cases = [(T, p, i) for p in photoperiods for i in intensities for T in periods]
    lights = [ld_cycle(days, period=T, photoperiod=p, intensity=i) for T, p, i in cases]
    base = run.with_changes(operations=[marker_op])
    runs = run_lights(base, lights, days * 24.0, days=window, threads=threads, client=client,
                      keep_series=False, settings=settings, progress=progress)
    s = runs.summary
    rows = []
    for k, (T, p, i) in enumerate(cases):
        period, sd = s.at[k, "period"], s.at[k, "period_sd"]
        ok = (not runs.messages[k] and np.isfinite(period) and np.isfinite(sd)
              and abs(period - T) <= tolerance and sd <= tolerance)
        phase = s.at[k, "phase"] if ok else math.nan
        rows.append(dict(period_h=T, photoperiod_h=p, intensity=i, entrained=bool(ok),
                         marker_period_h=period, spacing_sd_h=sd,
                         phase_h=float(phase) % T if np.isfinite(phase) else math.nan,
                         message=runs.messages[k]))
    return EntrainmentMap(pd.DataFrame(rows), axis, tolerance, marker_op)
