"""What the server serves, free of HTTP: the loaded run, runs made with a request's changes,
the cycle, the kept runs and the background jobs, each a call of the package's public
functions, so that the page and a script calling them get the same numbers."""

import os
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

from .. import light as lightlib
from .. import rhythm
from ..arguments import Error
from ..cycle import entrained_cycle, free_running_cycle
from ..operations import describe
from ..run import load_run
from . import encode, fitting, kinds, lights
from .changes import changed_run, listed
from .fields import FieldError, blamed, choice, known_fields, number
from .jobs import JobManager
from .runs import KeptRun, RunStore

CHANGES = ("params", "states", "settings", "light")
FOUND = "Limit cycle found successfully!"


class Workbench:
    """The server's state and calls for one run folder.

    max_tmax   the longest run it makes (hours either way)
    max_rows   the most rows a response holds (longer runs come reduced)
    """

    def __init__(self, folder, model=None, max_tmax=100_000.0, max_rows=500_000,
                 default_rows=50_000, workers=4, kept_jobs=32, kept_runs=200,
                 cache_bytes=512 << 20):
        self.folder = Path(folder)
        self.base = load_run(self.folder, model)
        self.max_tmax, self.max_rows, self.default_rows = max_tmax, max_rows, default_rows
        self.runs = RunStore(kept_runs, cache_bytes)
        self.jobs = JobManager(workers, kept_jobs)
        # Runs and cycles asked for by the page, beside the jobs' own threads.
        self.pool = ThreadPoolExecutor(max_workers=workers, thread_name_prefix="pexa-call")

    def close(self):
        self.jobs.close()
        self.pool.shutdown(wait=True, cancel_futures=True)

    # The loaded run
    def inputs(self):
        b = self.base
        result_names = _column_names(b)
        return {
            "folder": str(self.folder), "model": b.model, "settings": b.settings,
            "operations": list(b.operations), "columns": result_names,
            "params": encode.floats(b.params), "states": encode.floats(b.states),
            "light": None if b.light is None else encode.floats(b.light),
            "temperature": None if b.temperature is None else encode.floats(b.temperature),
            "param_perturbations": [list(p) for p in b.param_perturbations],
            "state_perturbations": [list(s) for s in b.state_perturbations],
            "lights": {k: encode.value_map(lights.arguments(k)) for k in lights.KINDS
                       if k not in ("loaded", "table", "pulses")},
            "limits": {"max_tmax": self.max_tmax, "max_rows": self.max_rows,
                       "default_rows": self.default_rows, "kept_jobs": self.jobs.kept,
                       "kept_runs": self.runs.kept, "max_runs": kinds.MAX_RUNS},
            "kinds": list(kinds.KINDS) + ["fit"],
            "fit": fitting.available(),
        }

    # Runs
    def _tmax(self, value, name="tmax"):
        if isinstance(value, (int, float)) and not isinstance(value, bool) \
                and abs(value) > self.max_tmax:
            raise FieldError(name, f"{name}: at most {self.max_tmax:g} h on this server, "
                             f"not {value:g}")
        return value

    def simulate(self, body):
        known_fields(body, CHANGES + ("tmax", "days", "max_rows", "encoding", "name"))
        tmax = self._tmax(body.get("tmax", 240.0))
        # Unless told, five days or all the run holds when fewer (rhythm.summarise's rule).
        days = body.get("days")
        if days is not None:
            days = number("days", days, low=1, high=kinds.MAX_DAYS, whole=True)
        max_rows = number("max_rows", body.get("max_rows", self.default_rows), low=100,
                          high=self.max_rows, whole=True)
        encoding = choice("encoding", body.get("encoding", "json"), encode.ENCODINGS)
        name = self.runs.check_name(body.get("name"))
        sized = tmax if isinstance(tmax, (int, float)) else 0.0
        run, spec = changed_run(self.base, body, sized)
        try:
            result = run.simulate(tmax)
            days = rhythm.summary_days(days, rhythm.span(result.t))
            summary = encode.rhythm(rhythm.summarise(result, days))
        except Error as e:
            raise blamed(e) from None
        kept = KeptRun(name, run, float(tmax), days, listed(self.base, run, spec), summary,
                       result.stats, result.message, len(result.t))
        self.runs.add(kept, result)
        return {**kept.view(), **self._view(result, run), **rows(result, None, max_rows,
                                                                encoding)}

    def _view(self, result, run):
        return {"columns": result.column_names(), "operations": list(result.operations),
                "schedule": None if run.light is None else encode.floats(run.light)}

    def kept_runs(self):
        return [k.view() for k in self.runs.all()]

    def window(self, name, query):
        """Rows of a kept run between `from` and `to` (hours), at most max_rows of them."""
        known_fields(query, ("from", "to", "max_rows", "encoding", "token"), "query")
        kept = self.runs.get(name)
        span = [number(f"query.{k}", _float(query, k)) if k in query else None
                for k in ("from", "to")]
        max_rows = number("query.max_rows", _float(query, "max_rows", self.default_rows),
                          low=100, high=self.max_rows, whole=True)
        encoding = choice("query.encoding", query.get("encoding", "json"), encode.ENCODINGS)
        result = self.runs.result(name)
        return {"name": kept.name, **self._view(result, kept.run),
                **rows(result, span, max_rows, encoding)}

    def files(self, name, folder):
        """The kept run's result files as the command line writes them, zipped into folder;
        returns the zip's path."""
        result = self.runs.result(name)
        out = Path(folder) / "results.zip"
        with tempfile.TemporaryDirectory(prefix="pexa-web-") as tmp:
            result.save(tmp)
            with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
                for f in sorted(os.listdir(tmp)):
                    z.write(os.path.join(tmp, f), f)
        return out

    def csv(self, name, folder):
        """The kept run's results as one CSV file in folder (Result.to_pandas)."""
        out = Path(folder) / "results.csv"
        self.runs.result(name).to_pandas().to_csv(out)
        return out

    # The cycle
    def cycle(self, body):
        known_fields(body, CHANGES + ("marker", "points"))
        points = number("points", body.get("points", 96), low=2, high=10_000, whole=True)
        marker = number("marker", body.get("marker", 1), low=1, high=13, whole=True)
        period = lights.period_of(body.get("light"))
        run, spec = changed_run(self.base, body, (SETTLE + 1) * (period or 24.0))
        run = run.with_changes(param_perturbations=[], state_perturbations=[])
        return {"free": _attempt(lambda: self._free(run, spec, points)),
                "entrained": (None if period is None else
                              _attempt(lambda: self._entrained(run, spec, period, marker)))}

    def _free(self, run, spec, points):
        constant = spec is not None and spec.get("kind") in ("constant", "darkness")
        if not constant:
            columns = 1 if run.light is None else run.light.shape[1] - 1
            run = run.with_changes(light=lightlib.darkness(columns))
        cycle = free_running_cycle(run)
        response = cycle.phase_response(points)
        return {"light": lights.describe(spec) if constant else "constant darkness",
                "period": cycle.period, "collocation_period": cycle.collocation_period,
                "mesh_points": cycle.mesh_points, "residual": cycle.residual,
                "start": encode.floats(cycle.start),
                "multipliers": encode.value(list(cycle.multipliers)),
                "floquet": encode.value_map(cycle.floquet),
                "sensitivities": encode.table(cycle.period_sensitivities()),
                "phase_response": {"phase_h": encode.floats(response.index.to_numpy()),
                                   "CT": encode.floats(response["CT"]),
                                   "light_response": encode.floats(response["light_response"])}}

    def _entrained(self, run, spec, period, marker):
        """The cycle the schedule entrains: seeded by the cycle after SETTLE cycles from the
        run's initial states, found by the limit-cycle search and refined; and how the
        marker's maximum moves with each parameter."""
        states = run.with_changes(operations=STATE_OPERATIONS)
        settled = states.simulate(SETTLE * period)
        states = states.with_changes(states=settled.data[-1])
        day = states.simulate(period)
        search = states.with_changes(settings={"solver": "bvp4c",
                                               "NMax": run.settings.get("NMax", 2000)})
        found = search.simulate(period, seed=day)
        if found.message != FOUND:
            raise Error(f"the limit-cycle search: {found.message}")
        cycle = entrained_cycle(states, found)
        at = cycle.time_of_maximum(column=marker)  # the state's column of STATE_OPERATIONS
        return {"light": lights.describe(spec), "period": cycle.period,
                "start_time": cycle.start_time, "marker": f"y({marker})",
                "time_of_maximum": at,
                "phase_h": (cycle.start_time + at - lights.lights_on(spec)) % period,
                "multipliers": encode.value(list(cycle.multipliers)),
                "floquet": encode.value_map(cycle.floquet),
                "phase_sensitivities": encode.table(cycle.phase_sensitivities(column=marker))}

    # Jobs
    def submit(self, body):
        known_fields(body, CHANGES + ("kind", "args"))
        kind, args = body.get("kind"), body.get("args", {})
        tmax = args.get("tmax", 240.0) if isinstance(args, dict) else 240.0
        sized = tmax if isinstance(tmax, (int, float)) and abs(tmax) <= self.max_tmax else 0.0
        run, _ = changed_run(self.base, body, sized)
        work = kinds.work_of(kind, run, args, self.max_tmax)
        return self.jobs.submit(kind, args, work).view()


# Cycles of the schedule run before the cycle that seeds the limit-cycle search.
SETTLE = 10
# The operations of the 13 states, in order: the limit-cycle search's columns.
STATE_OPERATIONS = list(range(1, 11)) + [31, 35, 39]


def _attempt(call):
    """call()'s value, or {"error": {field, message}} when the library refuses."""
    try:
        return call()
    except Error as e:
        f = blamed(e)
        return {"error": {"field": f.field, "message": str(f)}}


def _float(query, key, default=None):
    text = query.get(key)
    if text is None:
        return default
    try:
        return float(text)
    except ValueError:
        return text


def _column_names(run):
    return [describe(op) for op in run.operations]


def rows(result, span, max_rows, encoding):
    """The rows of result within span (from, to; None: the whole run), reduced to at most
    max_rows that keep each column's extremes."""
    t, data = result.t, result.data
    lo, hi = 0, len(t)
    if span is not None and len(t):
        first, last = (t[0] if span[0] is None else span[0]), (t[-1] if span[1] is None
                                                                else span[1])
        first, last = min(first, last), max(first, last)
        ordered = t[-1] >= t[0]
        key = t if ordered else -t
        a, b = (first, last) if ordered else (-last, -first)
        lo = max(0, int(np.searchsorted(key, a, side="left")) - 1)
        hi = min(len(t), int(np.searchsorted(key, b, side="right")) + 1)
    pick = encode.extremes(data[lo:hi], max_rows)
    tt, dd = (t[lo:hi], data[lo:hi]) if pick is None else (t[lo:hi][pick], data[lo:hi][pick])
    out = encode.series(tt, dd, encoding)
    out["reduced"] = None if pick is None else {"rows": hi - lo, "kept": len(pick)}
    return out
