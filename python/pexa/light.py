"""Light schedules: the tables of rows (time, light value(s)) that Run.with_changes(light=...)
takes and LD.txt holds, built for the usual regimes of the field.

    from pexa import light
    ld = light.ld_cycle(days=10)                                 # 12:12, lights on at 0
    t26 = light.ld_cycle(days=20, period=26, photoperiod=8, intensity=0.5, lights_on=6)
    dd = light.darkness()
    pulsed = light.pulse(dd, onset=30, duration=0.25, intensity=1)
    jet = light.shifted_cycle(days=20, shift=6, shift_day=5)     # a 6 h advance on day 5
    light.write_ld(jet, "run/LD.txt")

A table is a step function: each row's value(s) hold from its time until the next row's, and
the last row's for ever after (the schedule does not repeat), so a periodic regime is laid out
over the days asked for: every light period that begins within them runs whole, and darkness
follows the last. Intensities may be a single number or one number per light column
(several columns for a model that reads several light values); every table built here starts
at time 0. Light periods that touch or overlap merge into one. Arguments that cannot describe
a schedule raise LightError, which names the argument.
"""

import math

import numpy as np

from . import memory
from .arguments import Error
from .atomic import check_target, write_atomically

DAY = 24.0
# What a row of a schedule takes while it is built (its light period, times and values in
# lists, the row itself): the figure its size is checked with before it is built.
ROW_BYTES = 512


class LightError(Error):
    """An argument that cannot describe a light schedule."""


def _number(name, value, positive=False, non_negative=False):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise LightError(f"{name} must be a number of hours, not {value!r}")
    value = float(value)
    if not math.isfinite(value):
        raise LightError(f"{name} must be finite, not {value!r}")
    if positive and value <= 0:
        raise LightError(f"{name} must be positive, not {value:g}")
    if non_negative and value < 0:
        raise LightError(f"{name} must not be negative, not {value:g}")
    return value


def _count(name, value, least=1):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < least:
        raise LightError(f"{name} must be a whole number of at least {least}, not {value!r}")
    return int(value)


def _values(name, value, columns=None):
    """A light value per column, from a number or a sequence of them."""
    values = np.atleast_1d(np.array(value, dtype=object))
    if values.ndim != 1 or len(values) == 0:
        raise LightError(f"{name} must be a number or one number per light column, "
                         f"not {value!r}")
    out = np.array([_number(name, v) for v in values])
    if columns is not None and len(out) not in (1, columns):
        raise LightError(f"{name} holds {len(out)} values for {columns} light columns")
    return out if columns is None or len(out) == columns else np.repeat(out, columns)


def _levels(intensity, dark):
    lit, off = _values("intensity", intensity), _values("dark", dark)
    k = max(len(lit), len(off))
    return _values("intensity", lit, k), _values("dark", off, k)


def table(rows):
    """A light table (float array of rows (time, value(s))) from any rows, checked: at least
    one row of a time and one value or more, finite, times increasing."""
    try:
        t = np.array(rows, dtype=float)
    except (TypeError, ValueError):
        raise LightError(f"a light table needs rows of numbers (time, value(s)), "
                         f"not {rows!r}") from None
    if t.ndim != 2 or t.shape[0] < 1 or t.shape[1] < 2:
        raise LightError("a light table needs one row or more of a time and a light value "
                         "or more")
    if not np.isfinite(t).all():
        raise LightError("a light table holds a value that is not finite")
    if (np.diff(t[:, 0]) <= 0).any():
        i = int(np.argmax(np.diff(t[:, 0]) <= 0)) + 2
        raise LightError(f"light table row {i}: the times must increase "
                         f"({t[i - 1, 0]:g} after {t[i - 2, 0]:g})")
    return t


def value_at(schedule, time):
    """The light value(s) in force at `time` (hours): the row at or before it, the first
    row before the schedule starts."""
    t = table(schedule)
    i = max(0, int(np.searchsorted(t[:, 0], float(time), side="right")) - 1)
    return t[i, 1:].copy()


def first_change(light):
    """The row (from 0) of a light table (rows of a time and light value(s)) where its light
    first changes, or None when it never does (also for no table, no rows, no light
    columns)."""
    if light is None or len(light) < 2:
        return None
    values = np.asarray(light, dtype=float)[:, 1:]
    changes = np.flatnonzero((values[1:] != values[:-1]).any(axis=1))
    return int(changes[0]) + 1 if len(changes) else None


def _compact(times, values):
    """Rows (time, values) sorted, the later of rows at one time kept, rows repeating the
    value before them dropped."""
    keep_t, keep_v = [], []
    for t, v in zip(times, values):
        if keep_t and t == keep_t[-1]:
            keep_v[-1] = v
            if len(keep_v) > 1 and np.array_equal(keep_v[-1], keep_v[-2]):
                keep_t.pop(), keep_v.pop()
            continue
        if keep_v and np.array_equal(v, keep_v[-1]):
            continue
        keep_t.append(t)
        keep_v.append(v)
    return np.column_stack([np.array(keep_t), np.array(keep_v)])


def _from_intervals(intervals, lit, dark, start=0.0):
    """The schedule lit during the union of the (begin, end) intervals, dark elsewhere, from
    `start` on."""
    spans = sorted((max(a, start), b) for a, b in intervals if b > max(a, start))
    merged = []
    for a, b in spans:
        if merged and a <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], b)
        else:
            merged.append([a, b])
    times, values = [start], [dark]
    for a, b in merged:
        times += [a, b]
        values += [lit, dark]
    return _compact(times, values)


def constant(value=0.0):
    """Constant light (`value` a number or one per column); 0 is constant darkness."""
    return np.concatenate([[0.0], _values("value", value)]).reshape(1, -1)


def darkness(columns=1):
    """Constant darkness over `columns` light columns."""
    return constant([0.0] * _count("columns", columns))


def _cycle_checks(days, period, photoperiod):
    days = _number("days", days, positive=True)
    period = _number("period", period, positive=True)
    photoperiod = _number("photoperiod", photoperiod, non_negative=True)
    if photoperiod > period:
        raise LightError(f"photoperiod {photoperiod:g} h is longer than the period "
                         f"{period:g} h")
    return days * DAY, period, photoperiod


def _check_rows(what, rows, change):
    memory.check(f"{what}: a light table of {rows:.3g} rows", rows * ROW_BYTES, change)


def _light_periods(end, period, photoperiod, lights_on):
    """(begin, end) of the light periods of a cycle with lights on at lights_on + k period,
    those overlapping [0, end)."""
    first = math.floor((0.0 - lights_on) / period) - 1
    _check_rows(f"period {period:g} h over {end / DAY:g} days",
                2 * ((end - lights_on) / period - first + 1),
                "raise the period or shorten the days")
    out, k = [], first
    while lights_on + k * period < end:
        on = lights_on + k * period
        out.append((on, on + photoperiod))
        k += 1
    return out


def ld_cycle(days, period=DAY, photoperiod=DAY / 2, intensity=1.0, lights_on=0.0, dark=0.0):
    """Light/dark cycles over `days` days (of 24 h) from time 0: light `intensity` for
    `photoperiod` hours of every `period`, lights on at `lights_on` + k `period` (before
    lights_on the cycle is already under way), `dark` otherwise."""
    end, period, photoperiod = _cycle_checks(days, period, photoperiod)
    lights_on = _number("lights_on", lights_on)
    lit, off = _levels(intensity, dark)
    return _from_intervals(_light_periods(end, period, photoperiod, lights_on), lit, off)


def skeleton(days, period=DAY, photoperiod=DAY / 2, pulse=1.0, intensity=1.0, lights_on=0.0,
             dark=0.0):
    """A skeleton photoperiod: instead of the whole light period, a pulse of `pulse` hours at
    its start and one at its end, every cycle (as ld_cycle otherwise)."""
    end, period, photoperiod = _cycle_checks(days, period, photoperiod)
    pulse = _number("pulse", pulse, positive=True)
    if 2 * pulse > photoperiod:
        raise LightError(f"two pulses of {pulse:g} h do not fit in a photoperiod of "
                         f"{photoperiod:g} h")
    lights_on = _number("lights_on", lights_on)
    lit, off = _levels(intensity, dark)
    spans = []
    for a, b in _light_periods(end, period, photoperiod, lights_on):
        spans += [(a, a + pulse), (b - pulse, b)]
    return _from_intervals(spans, lit, off)


def shifted_cycle(days, shift, shift_day, period=DAY, photoperiod=DAY / 2, intensity=1.0,
                  lights_on=0.0, dark=0.0):
    """A light/dark cycle shifted by `shift` hours (positive: an advance, lights on earlier;
    negative: a delay) from day `shift_day` on (days count from 0). The shift is made in the
    night before the first lights-on of that day: an advance shortens that night, a delay
    lengthens it (a shift longer than the night joins two light periods)."""
    end, period, photoperiod = _cycle_checks(days, period, photoperiod)
    shift, lights_on = _number("shift", shift), _number("lights_on", lights_on)
    day = _number("shift_day", shift_day, non_negative=True)
    if day * DAY >= end:
        raise LightError(f"shift_day {day:g} is not within the {end / DAY:g} days")
    lit, off = _levels(intensity, dark)
    old = _light_periods(end, period, photoperiod, lights_on)
    first_on = next(a for a, _ in old if a >= day * DAY)
    # An advance takes effect at the lights-off before that lights-on, a delay at it.
    switch = first_on - (period - photoperiod) if shift > 0 else first_on
    spans = [(a, min(b, switch)) for a, b in old if a < switch]
    spans += [(max(a, switch), b)
              for a, b in _light_periods(end, period, photoperiod, lights_on - shift)
              if b > switch]
    return _from_intervals(spans, lit, off)


def shift_work(days, nights=3, off=2, night_hours=(20.0, 8.0), day_hours=(7.0, 23.0),
               intensity=1.0, dark=0.0):
    """Rotating shift work: `nights` days on night shifts, then `off` days off, repeated over
    `days` days. On a night-shift day the lights are on from night_hours[0] to
    night_hours[1] (clock hours; an end at or before the start is on the next day); on a day
    off from day_hours[0] to day_hours[1]. Periods that run into each other merge."""
    days = _number("days", days, positive=True)
    nights, off = _count("nights", nights, 0), _count("off", off, 0)
    if nights + off == 0:
        raise LightError("nights and off days cannot both be 0")
    lit, dim = _levels(intensity, dark)
    spans = []
    for name, hours in (("night_hours", night_hours), ("day_hours", day_hours)):
        if len(tuple(hours)) != 2:
            raise LightError(f"{name} must be (start, end) in clock hours, not {hours!r}")
        for h in hours:
            if not 0 <= _number(name, h) <= DAY:
                raise LightError(f"{name} must be clock hours from 0 to 24, not {hours!r}")
    _check_rows(f"days {days:g}", 2 * math.ceil(days), "shorten the days")
    for d in range(math.ceil(days)):
        a, b = night_hours if d % (nights + off) < nights else day_hours
        a, b = float(a), float(b)
        if b <= a:
            b += DAY
        spans.append((d * DAY + a, d * DAY + b))
    return _from_intervals([(a, min(b, days * DAY)) for a, b in spans if a < days * DAY],
                           lit, dim)


def pulses(base, pulse_list):
    """`base` (any light table) with each pulse (onset, duration, intensity) laid over it:
    the light is `intensity` (a number or one per column) from onset for duration hours and
    the base's again afterwards. Pulses may not overlap."""
    t = table(base)
    k = t.shape[1] - 1
    items = []
    for i, p in enumerate(pulse_list, 1):
        try:
            onset, duration, intensity = p
        except (TypeError, ValueError):
            raise LightError(f"pulse {i} must be (onset, duration, intensity), "
                             f"not {p!r}") from None
        onset = _number(f"pulse {i} onset", onset)
        duration = _number(f"pulse {i} duration", duration, positive=True)
        items.append((onset, duration, _values(f"pulse {i} intensity", intensity, k), i))
    items.sort(key=lambda p: p[0])
    for (a, d, _, i), (b, _, _, j) in zip(items, items[1:]):
        if b < a + d:
            raise LightError(f"pulses {i} and {j} overlap ({a:g} h for {d:g} h, and {b:g} h)")
    times, values = list(t[:, 0]), list(t[:, 1:])
    for onset, duration, level, _ in items:
        stop = onset + duration
        after = value_at(np.column_stack([times, values]), stop)
        keep = [(s, v) for s, v in zip(times, values) if not onset <= s <= stop]
        keep += [(onset, level), (stop, after)]
        keep.sort(key=lambda r: r[0])
        times, values = [r[0] for r in keep], [r[1] for r in keep]
    return _compact(times, values)


def pulse(base, onset, duration, intensity=1.0):
    """`base` with one pulse of light `intensity` from `onset` for `duration` hours."""
    return pulses(base, [(onset, duration, intensity)])


def repeated_pulses(base, first, duration, every, count, intensity=1.0):
    """`base` with `count` pulses of `duration` hours, the first at `first`, one every
    `every` hours."""
    count = _count("count", count)
    _check_rows(f"count {count}", 2 * count, "ask for fewer pulses")
    every = _number("every", every, positive=True)
    first = _number("first", first)
    return pulses(base, [(first + i * every, duration, intensity) for i in range(count)])


def to_ld_text(schedule):
    """The schedule as the text of LD.txt: a line per row, the time and the light value(s)."""
    t = table(schedule)
    return "".join(" ".join(repr(float(x)) for x in row) + "\n" for row in t)


def write_ld(schedule, path):
    """Writes the schedule as LD.txt at `path`, put in place whole."""
    check_target(path)
    text = to_ld_text(schedule)

    def write(tmp):
        with open(tmp, "w") as f:
            f.write(text)

    write_atomically(path, write)


def _switches(t):
    """The rows of a table where the light changes (the first row included), as (times,
    values)."""
    c = _compact(list(t[:, 0]), list(t[:, 1:]))
    return c[:, 0], c[:, 1:]


def period_of(schedule, tolerance=1e-9):
    """The period (hours) of a schedule that repeats, or None: the shortest P such that every
    change of the light recurs P hours later or is the recurrence of one P hours earlier,
    and the first two changes recur, so that one light and one dark interval at least are
    seen twice. The first
    row counts as a change or as the start of the table, whichever repeats. A constant
    schedule, or one that does not repeat within its table, has none."""
    times, values = _switches(table(schedule))
    end = times[-1]

    def at(time):
        i = int(np.searchsorted(times, time + tolerance, side="right")) - 1
        return values[max(i, 0)]

    def recurs(s, v, period):  # a change at s, of values v, P hours later
        return np.array_equal(at(s + period), v) and np.any(np.abs(times - s - period)
                                                            <= tolerance)

    def repeats(first, period):
        # Every change recurs a period later, or is the recurrence of one a period earlier.
        return np.array_equal(at(times[0] + period), values[0]) and all(
            (recurs(s, v, period) if s + period <= end + tolerance else
             s - period >= times[first] - tolerance and recurs(s - period, v, period))
            for s, v in zip(times[first:], values[first:]))

    found = []
    for first in (0, 1):
        for k in range(first + 2, len(times)):
            period = times[k] - times[first]
            if np.array_equal(values[k], values[first]) and \
                    times[first + 1] + period <= end + tolerance and repeats(first, period):
                found.append(float(period))
                break
    return min(found) if found else None


def lights_on(schedule, period):
    """The hour within [0, period) at which the first light column of a schedule repeating
    every `period` hours rises from its lowest value (the first such rise of the period), or
    None for a schedule that does not change within its first period."""
    period = _number("period", period, positive=True)
    t = table(schedule)
    times = list(t[:, 0])
    start = value_at(t, 0.0)[0]
    pattern = [(0.0, start)] + [(float(s), float(v)) for s, v in zip(times, t[:, 1])
                                if 0 < s < period]
    low = min(v for _, v in pattern)
    previous = pattern[-1][1]  # the light just before the period wraps round to 0
    for s, v in pattern:
        if previous == low and v > low:
            return s
        previous = v
    return None

