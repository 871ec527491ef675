"""A summary of the rhythm of each output column over the last whole days of a run.

The numbers come from the library's one rhythm summary (period, spread, peaks, phase,
trough, peak, amplitude change per day, verdict); this module hands it a Result's arrays and
names the columns. Peaks are the local maxima of a column placed by the parabola through
their rows; wiggles at the level of the six written decimals and shoulders beside a peak
more than four times as prominent do not count. The period is the mean spacing of
successive peaks; the change of amplitude from peak to peak, as a factor per day, tells a
damped rhythm from a sustained one.
"""

from dataclasses import dataclass

import numpy as np

from . import _core
from .arguments import Error, library_call, whole_number
from .operations import describe

DAY = 24.0
DEFAULT_DAYS = 5  # the days a summary looks at unless told


def whole_days(hours):
    """The whole days of a run of `hours` (as the library counts them)."""
    return int(np.floor(hours / DAY + 1e-9)) if np.isfinite(hours) and hours > 0 else 0


def summary_days(days, hours, what="days"):
    """The days a summary of a run of `hours` looks at: `days`, a whole number of at least 1
    and at most the run's whole days (a run shorter than a day: 1, the whole run); or, for
    None, five days or all the run's whole days when it holds fewer."""
    held = max(1, whole_days(hours))
    if days is None:
        return min(DEFAULT_DAYS, held)
    days = _days(days, what)
    if days > held:
        raise Error(f"{what}: the window of {days} days is longer than the run, which holds "
                    f"{held} whole day{'s' if held > 1 else ''} ({hours:g} h); give {held} "
                    f"or fewer")
    return days


@dataclass
class Rhythm:
    column: int
    op: int
    output: str
    peaks: int = 0
    period: float = None
    period_sd: float = None
    phase: float = None
    trough: float = None
    peak: float = None
    amplitude_per_day: float = None
    verdict: str = "no data"


def _floats(values):
    return np.ascontiguousarray(values, dtype=float)


def _days(days, what="days"):
    days = whole_number(what, days)
    if days < 1:
        raise Error(f"{what}: the summary looks at one day or more, not {days}")
    return days


def span(time):
    """The hours from the first of `time` to the last (0 for none): what summary_days takes."""
    return float(time[-1] - time[0]) if len(time) else 0.0


def analysis_window(time, days=DEFAULT_DAYS):
    """(start, end): the last `days` whole days of the run, counted from its first time, or
    all its whole days when it holds fewer (the library's window; summarise refuses a
    `days` longer than the run)."""
    return library_call(_core.rhythm_window, _floats(time), _days(days))


def summarise(run, days=None):
    """One Rhythm per output column of a Result (from a simulation or a result folder), over
    its last `days` whole days: five, or all it holds when fewer, unless told; a window longer
    than the run is refused."""
    days = summary_days(days, span(run.t))
    rows = library_call(_core.summarise_rhythms, _floats(run.t), _floats(run.data),
                        list(run.operations),
                        None if run.light is None else _floats(run.light), days)
    return [Rhythm(output=describe(r["op"]), **r) for r in rows]


def summarise_series(time, values, window, light=None):
    """The Rhythm of one series over window (start, end) in hours; light: the light value of
    each row (a row is dark at 0 or less), or None."""
    light = None if light is None else _floats(light).reshape(len(light), -1)
    r = _core.summarise_series(_floats(time), _floats(values), light, *map(float, window))
    return Rhythm(output="", **r)
