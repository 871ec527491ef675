"""Measurement tables: what was measured, in which condition, when, and how precisely.

One row per data point, with the columns
    condition     the name of a condition of the fit
    observable    an output column named as Result.to_pandas names it (y(1), ...; also y1),
                  for a time course value at `time`; `period` for the free-running period
                  of a constant condition; `phase:<column>` for the hours from lights-on to
                  that column's maximum on the entrained cycle; `amplitude:<column>` for its
                  peak minus trough on the entrained (in constant conditions the
                  free-running) cycle; `prc:<column>` for the phase shift (hours, advances
                  positive) of that marker after a light pulse at circadian time `time`
                  (as pexa.prc), the pulse in `pulse_duration` (h) and `pulse_intensity`
    time          hours (the sampling time, or the CT of a pulse); empty otherwise
    measurement   the value
    sigma         its standard deviation (> 0)
    scale         optional: rows sharing a scale name are relative data, the model's values
                  multiplied by one factor per name, the best one for the weighted least
                  squares (time courses and amplitudes only)
PEtab's measurement table (observableId, simulationConditionId, time, measurement,
noiseParameters, and observableParameters for the scale) is read and written too; there the
observables are identifiers (y1, phase_y1, ...) and a feature's time is inf.
"""

import io
import math
import re
from pathlib import Path

import numpy as np
import pandas as pd

from ..arguments import Error
from ..atomic import write_csv
from ..input_file import read_text

COLUMNS = ("condition", "observable", "time", "measurement", "sigma", "scale",
           "pulse_duration", "pulse_intensity")
REQUIRED = ("condition", "observable", "measurement", "sigma")
PETAB = {"simulationConditionId": "condition", "observableId": "observable", "time": "time",
         "measurement": "measurement", "noiseParameters": "sigma",
         "observableParameters": "scale"}
FEATURES = ("phase", "amplitude", "prc")
_FEATURE = re.compile(r"^(phase|amplitude|prc)[:_](.+)$")
_STATE_ID = re.compile(r"^y([1-9][0-9]*)$")


class MeasurementError(Error):
    """A measurement table that cannot be used: names the row and the column."""


class Observable:
    """What a row measures: kind ("course", "period", "phase", "amplitude", "prc") and the
    output column's name (None for a period)."""

    def __init__(self, kind, column):
        self.kind, self.column = kind, column

    def __eq__(self, other):
        return (self.kind, self.column) == (other.kind, other.column)

    def __hash__(self):
        return hash((self.kind, self.column))

    def __repr__(self):
        return self.name

    @property
    def name(self):
        if self.kind == "course":
            return self.column
        return "period" if self.kind == "period" else f"{self.kind}:{self.column}"

    @property
    def identifier(self):
        """The observable as a PEtab identifier: y1, phase_y1, ... (others unchanged)."""
        column = self.column
        m = column and re.match(r"^y\(([0-9]+)\)$", column)
        if m:
            column = f"y{m.group(1)}"
        if self.kind == "course":
            return column
        return "period" if self.kind == "period" else f"{self.kind}_{column}"


def _column_name(text):
    m = _STATE_ID.match(text)
    return f"y({m.group(1)})" if m else text


def parse_observable(text):
    """The Observable an observable's text names."""
    text = text.strip()
    if text == "period":
        return Observable("period", None)
    m = _FEATURE.match(text)
    if m:
        return Observable(m.group(1), _column_name(m.group(2).strip()))
    return Observable("course", _column_name(text))


class _Where:
    """Names a cell of a table: its file (or 'measurements'), row and column."""

    def __init__(self, source, header_lines):
        self.source, self.header_lines = source, header_lines

    def __call__(self, i, column, text):
        place = (f"line {i + 1 + self.header_lines}" if self.header_lines else f"row {i + 1}")
        return MeasurementError(f"{self.source}, {place}, column {column}: {text}")


def _is_empty(v):
    return v is None or (isinstance(v, float) and math.isnan(v)) or \
        (isinstance(v, str) and v.strip() == "")


def _numbers(frame, column, where, required=False):
    out = np.full(len(frame), np.nan)
    if column not in frame.columns:
        return out
    for i, v in enumerate(frame[column]):
        if _is_empty(v):
            if required:
                raise where(i, column, "the value is missing")
            continue
        try:
            out[i] = float(v)
        except (TypeError, ValueError):
            raise where(i, column, f"{v!r} is not a number") from None
    return out


def _texts(frame, column, where, required=False):
    if column not in frame.columns:
        return [""] * len(frame)
    out = []
    for i, v in enumerate(frame[column]):
        if _is_empty(v):
            if required:
                raise where(i, column, "the value is missing")
            out.append("")
        else:
            out.append(str(v).strip())
    return out


def normalise(frame, source="measurements", header_lines=0):
    """A measurement table checked cell by cell and laid out in COLUMNS (texts '' and
    numbers NaN where empty), from our layout or PEtab's."""
    if not isinstance(frame, pd.DataFrame):
        raise MeasurementError(f"{source}: needs a DataFrame of measurements, not "
                               f"{type(frame).__name__}")
    where = _Where(source, header_lines)
    frame = frame.reset_index(drop=True)
    petab = "observableId" in frame.columns or "simulationConditionId" in frame.columns
    if petab:
        names = {k: v for k, v in PETAB.items()}
        if "preequilibrationConditionId" in frame.columns:
            for i, v in enumerate(frame["preequilibrationConditionId"]):
                if not _is_empty(v):
                    raise where(i, "preequilibrationConditionId",
                                "pre-equilibration is not taken; start the condition on its "
                                "entrained or free-running cycle instead")
        frame = frame.rename(columns=names)
    missing = [c for c in REQUIRED if c not in frame.columns]
    if missing:
        inverse = {v: k for k, v in PETAB.items()}
        shown = [inverse[c] if petab else c for c in missing]
        raise MeasurementError(f"{source}: no column {', '.join(shown)} (the columns are "
                               f"{', '.join(map(str, frame.columns))})")
    out = pd.DataFrame({
        "condition": _texts(frame, "condition", where, required=True),
        "observable": _texts(frame, "observable", where, required=True),
        "time": _numbers(frame, "time", where),
        "measurement": _numbers(frame, "measurement", where, required=True),
        "sigma": _numbers(frame, "sigma", where, required=True),
        "scale": _texts(frame, "scale", where),
        "pulse_duration": _numbers(frame, "pulse_duration", where),
        "pulse_intensity": _numbers(frame, "pulse_intensity", where),
    })
    for i, row in enumerate(out.itertuples(index=False)):
        obs = parse_observable(row.observable)
        if not math.isfinite(row.measurement):
            raise where(i, "measurement", f"{row.measurement!r} is not a finite number")
        if not (math.isfinite(row.sigma) and row.sigma > 0):
            raise where(i, "noiseParameters" if petab else "sigma",
                        f"the standard deviation must be a positive number, not {row.sigma!r}")
        if obs.kind in ("course", "prc"):
            if not math.isfinite(row.time):
                what = "a time course" if obs.kind == "course" else "a phase shift"
                raise where(i, "time", f"{what} needs a finite time, not {row.time!r}")
        elif not math.isnan(row.time) and not (petab and math.isinf(row.time)):
            raise where(i, "time", f"{obs.name} is a feature of a cycle: leave the time empty")
        if obs.kind == "prc":
            for c in ("pulse_duration", "pulse_intensity"):
                v = getattr(row, c)
                if not (math.isfinite(v) and v > 0):
                    raise where(i, c, f"a phase shift needs the pulse's {c.split('_')[1]}, a "
                                f"positive number, not {v!r}")
        if row.scale and obs.kind not in ("course", "amplitude"):
            raise where(i, "observableParameters" if petab else "scale",
                        f"a scale applies to time courses and amplitudes, not to {obs.name}")
        out.at[i, "observable"] = obs.name
    out.loc[[parse_observable(o).kind not in ("course", "prc") for o in out["observable"]],
            "time"] = np.nan
    return out


def _separator(path):
    return "," if Path(path).suffix.lower() == ".csv" else "\t"


def read_measurements(path):
    """The measurement table of a TSV (or, for a name ending in .csv, CSV) file, in our
    layout or PEtab's, checked (pexa.Error naming the line and column of a bad cell)."""
    text = read_text(path, "measurements")
    return measurements_of_text(text, str(Path(path)), _separator(path))


def measurements_of_text(text, source, sep="\t"):
    """The measurement table of `text`, the content of a file with separator `sep`, checked
    as read_measurements checks a file; `source` names the text in errors."""
    try:
        frame = pd.read_csv(io.StringIO(text), sep=sep, dtype=str,
                            keep_default_na=False, skip_blank_lines=True)
    except pd.errors.EmptyDataError:
        raise MeasurementError(f"{source}: the file is empty") from None
    except (pd.errors.ParserError, UnicodeDecodeError) as e:
        raise MeasurementError(f"{source}: not a table: {e}") from None
    if len(frame) == 0:
        raise MeasurementError(f"{source}: the table holds no measurement")
    out = normalise(frame, source, header_lines=1)
    out.attrs = {"source": source, "header_lines": 1}  # for the problem's own checks
    return out


def petab_table(frame):
    """A normalised measurement table in PEtab's layout (features at time inf; the pulse's
    columns kept beside)."""
    out = pd.DataFrame({
        "observableId": [parse_observable(o).identifier for o in frame["observable"]],
        "simulationConditionId": frame["condition"],
        "time": frame["time"].fillna(np.inf),
        "measurement": frame["measurement"],
        "noiseParameters": frame["sigma"],
    })
    if (frame["scale"] != "").any():
        out["observableParameters"] = frame["scale"]
    for c in ("pulse_duration", "pulse_intensity"):
        if frame[c].notna().any():
            out[c] = frame[c]
    return out


def write_measurements(frame, path, layout="pexa"):
    """Writes a measurement table (checked first) to `path`, tab-separated (comma-separated for
    a name ending in .csv), in our layout or PEtab's (layout="petab"), put in place whole."""
    if layout not in ("pexa", "petab"):
        raise Error(f"layout: needs 'pexa' or 'petab', not {layout!r}")
    table = normalise(frame)
    if layout == "petab":
        table = petab_table(table)
    write_csv(table, path, "path", sep=_separator(path), index=False)
