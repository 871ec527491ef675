"""Ensembles: one run under many variations, on every core of this machine or on a cluster.

    table = pexa.ensemble(run, scan, tmax=240, days=5)
    table = pexa.ensemble(run, scan, tmax=240, client=dask_client)

The module is callable: pexa.ensemble(...) is pexa.ensemble.ensemble(...), and
`import pexa.ensemble` gives the same object.

`scan` is a DataFrame with one row per variation and columns named
`P<k>` or `P(k)` (parameter k), `y<k>` or `y(k)` (initial state k), `solver`, the number
settings (`relt`, `abst`, `refine`, `maxStep`, `NMax`), and `light` (a light table of rows (time, value(s)) per variation, as
`Run.with_changes(light=...)` takes it); an empty cell (NaN, None) keeps the base run's value.
The result has one row per (variation, output column).
"""

import math
import os
import re
import sys
import threading
import types

import numpy as np
import pandas as pd

from . import _core, _ensemble, memory
from .arguments import Error, light_table, real_number, whole_number
from .atomic import check_folder
from .rhythm import summary_days
from .run import Run, load_run, sensitivity_request

# The library's names: the settings a scan may vary (its numbers), the solvers, the counters.
SETTINGS = tuple(k for k in _core.SETTINGS if k not in _core.TEXT_SETTINGS)
SOLVERS = _core.SOLVERS
STATS = _core.COUNTERS
# A parameter or a state column: P50 or P(50), y1 or y(1) (as Result.to_pandas names them).
_NUMBERED = re.compile(r"([Py])(?:([1-9][0-9]*)|\(([1-9][0-9]*)\))$")


def numbered_column(name):
    """("P", k) for a parameter column, ("y", k) for a state column, else None."""
    m = _NUMBERED.match(str(name).strip())
    return (m.group(1), int(m.group(2) or m.group(3))) if m else None


class ScanError(Error):
    """A scan the ensemble cannot run: names the column (and the row) at fault."""


class Scan:
    """A scan table checked against a base run and cut into the columns the runner takes."""

    def __init__(self, frame, n_params, n_states):
        if not isinstance(frame, pd.DataFrame):
            raise ScanError("the scan must be a pandas DataFrame, one row per variation")
        names = [str(name) for name in frame.columns]
        for j, name in enumerate(names):
            if name in names[:j]:
                raise ScanError(f"column {name}: the scan names it twice; each column appears "
                                f"once")
        self.frame = frame
        self.n = len(frame)
        self.param_numbers, self.state_numbers = [], []
        pcols, scols = [], []
        self.settings, self.solvers, self.lights = {}, [], []
        for name in frame.columns:
            text = str(name)
            numbered = numbered_column(text)
            if numbered:
                kind, k = numbered
                size, what = (n_params, "parameter") if kind == "P" else (n_states, "state")
                if k > size:
                    raise ScanError(f"column {text}: {what} number {k} is outside 1..{size}")
                numbers = self.param_numbers if kind == "P" else self.state_numbers
                if k in numbers:
                    raise ScanError(f"column {text}: {what} {k} has a column already")
                numbers.append(k)
                (pcols if kind == "P" else scols).append(self._numbers(name))
            elif text in SETTINGS:
                self.settings[text] = self._numbers(text).reshape(-1, 1)
            elif text == "solver":
                self.solvers = [self._solver(i, v) for i, v in enumerate(frame[name])]
            elif text == "light":
                self.lights = [self._light(i, v) for i, v in enumerate(frame[name])]
            else:
                raise ScanError(f"unknown column {text!r}: the columns are P<k> or P(k), y<k> "
                                f"or y(k), solver, {', '.join(SETTINGS)}, light")
        self.param_values = np.column_stack(pcols) if pcols else np.empty((self.n, 0))
        self.state_values = np.column_stack(scols) if scols else np.empty((self.n, 0))

    def _numbers(self, name):
        col = self.frame[name]
        # True and False, and complex numbers, would pass as 1, 0 and their real parts.
        if col.dtype.kind in "bc":
            raise ScanError(f"column {name}: needs real numbers, not values of type {col.dtype}")
        if col.dtype.kind == "O":
            for i, v in enumerate(col):
                if isinstance(v, (bool, np.bool_, complex, np.complexfloating)):
                    raise ScanError(f"column {name}, row {i + 1}: {v!r} is not a real number")
        try:
            values = pd.to_numeric(col, errors="raise").to_numpy(dtype=float)
        except (ValueError, TypeError):
            for i, v in enumerate(col):
                try:
                    float(v)
                except (ValueError, TypeError):
                    raise ScanError(f"column {name}, row {i + 1}: {v!r} is not a number") from None
            raise
        return values

    def _solver(self, i, value):
        if value is None or (isinstance(value, float) and math.isnan(value)) or value == "":
            return None
        if value not in SOLVERS:
            raise ScanError(f"column solver, row {i + 1}: unknown solver {value!r}; the "
                            f"solvers are {', '.join(SOLVERS)}")
        return str(value)

    @staticmethod
    def _light(i, value):
        if value is None or (isinstance(value, float) and math.isnan(value)):
            return None
        try:
            table = np.array(value, dtype=float)
        except (ValueError, TypeError):
            table = None
        if table is None or table.ndim != 2 or table.shape[0] < 1 or table.shape[1] < 2:
            raise ScanError(f"column light, row {i + 1}: needs a table of rows (time, light "
                            f"value(s)), not {value!r}")
        try:
            return np.ascontiguousarray(light_table(f"column light, row {i + 1}", table))
        except Error as e:
            raise ScanError(str(e)) from None

    def part(self, lo, hi):
        """The runner's arguments for the variations lo .. hi-1."""
        return dict(n=hi - lo, param_numbers=self.param_numbers,
                    param_values=self.param_values[lo:hi], state_numbers=self.state_numbers,
                    state_values=self.state_values[lo:hi],
                    settings={k: v[lo:hi] for k, v in self.settings.items()},
                    solvers=self.solvers[lo:hi], lights=self.lights[lo:hi])


def run_sizes(packed):
    """The numbers of parameters and of states of a packed run."""
    return _ensemble.sizes(packed)


# What a row of the ensemble's table takes beyond its scan values: the summary's figures, the
# counters, the final value, its message and verdict, counted twice (the runner's arrays and
# the table made of them).
TABLE_ROW_BYTES = 2 * 8 * 24


def check_table_size(n, columns, scan_columns):
    """Refuses a scan whose table (one row per variation and output column) would take more
    than a call may (pexa.memory), saying how big a table it would make."""
    rows = n * columns
    memory.check(f"the scan of {n} variations: a table of {rows} rows ({n} x {columns} output "
                 f"columns)", rows * (TABLE_ROW_BYTES + 16 * scan_columns),
                 "split the scan into parts, or ask for fewer output operations")


def packed_inputs(run, model=None):
    """The base run as bytes: from a loaded (or changed) Run, or from a run folder's path
    (read as load_run reads it; nothing is consumed)."""
    if isinstance(run, (bytes, bytearray)):
        return bytes(run)
    if isinstance(run, (str, os.PathLike)):
        run = load_run(run, model)
    if isinstance(run, Run):
        return _core.inputs_bytes(run._inputs())
    raise ScanError(f"run: needs a pexa.Run or a run folder, not {run!r}")


def _run_part(packed, part, tmax, days, threads, progress, trajectories, chunk_runs, first,
              sens=((), ())):
    return _ensemble.run(packed, tmax=tmax, days=days, threads=threads, progress=progress,
                         trajectories=os.fspath(trajectories) if trajectories else "",
                         chunk_runs=chunk_runs, first_index=first,
                         sensitivity_params=list(sens[0]), sensitivity_states=list(sens[1]),
                         **part)


# A worker process runs one chunk at a time, on all of its threads: the chunks that its
# other threads have taken wait here rather than share the cores with it.
_worker_lock = threading.Lock()


def _run_chunk(packed, part, tmax, days, trajectories, chunk_runs, first, sens=((), ())):
    from distributed import get_worker
    try:
        threads = get_worker().state.nthreads
    except AttributeError:
        threads = get_worker().nthreads
    _ensemble.keep_run_memory()
    with _worker_lock:
        return _run_part(packed, part, tmax, days, threads, None, trajectories, chunk_runs, first,
                         sens)


def _merge(parts):
    """The runner's results of consecutive parts as one."""
    if len(parts) == 1:
        return parts[0]
    out = {"operations": parts[0]["operations"]}
    for key in ("status", "rows", "final_time", "final", "stats", "final_sensitivities"):
        out[key] = np.concatenate([p[key] for p in parts])
    out["message"] = [m for p in parts for m in p["message"]]
    for key in parts[0]:
        if key.startswith("rhythm_"):
            if key == "rhythm_verdict":
                out[key] = [v for p in parts for v in p[key]]
            else:
                out[key] = np.concatenate([p[key] for p in parts])
    return out


def _table(scan, res, sensitivities=None):
    """One row per (variation, output column); with sensitivities (their names and the
    order to put the runner's quantities in), a column dfinal_d<name> for each."""
    ops = np.asarray(res["operations"])
    cols, n = len(ops), scan.n
    rows = {
        "variation": np.repeat(scan.frame.index.to_numpy(), cols),
    }
    for name in scan.frame.columns:
        rows[str(name)] = np.repeat(scan.frame[name].to_numpy(), cols)
    rows["column"] = np.tile(np.arange(1, cols + 1), n)
    rows["operation"] = np.tile(ops, n)
    for key in res:
        if key.startswith("rhythm_"):
            rows[key[len("rhythm_"):]] = np.asarray(res[key], dtype=(
                object if key == "rhythm_verdict" else None)).reshape(n * cols)
    rows["final"] = np.asarray(res["final"]).reshape(n * cols)
    rows["final_time"] = np.repeat(res["final_time"], cols)
    if sensitivities is not None:
        names, order = sensitivities
        final = np.asarray(res["final_sensitivities"]).reshape(n * cols, len(names))
        for j, name in enumerate(names):
            rows[f"dfinal_d{name}"] = final[:, order[j]]
    stats = np.asarray(res["stats"])
    for k, name in enumerate(STATS):
        rows[name] = np.repeat(stats[:, k], cols)
    rows["message"] = np.repeat(np.asarray(res["message"], dtype=object), cols)
    return pd.DataFrame(rows)


class _Bar:
    """A tqdm bar of runs done, when asked for or when stderr is a terminal."""

    def __init__(self, progress, total):
        self.bar = None
        self.callback = progress if callable(progress) else None
        show = progress if progress is not None and not callable(progress) else None
        if show is None:
            show = self.callback is None and sys.stderr.isatty()
        if show:
            from tqdm import tqdm
            self.bar = tqdm(total=total, unit="run", file=sys.stderr)

    def __call__(self, done, total):
        if self.bar is not None:
            self.bar.update(done - self.bar.n)
        if self.callback is not None:
            self.callback(done, total)

    def close(self):
        if self.bar is not None:
            self.bar.close()


def ensemble(run, scan, tmax, days=None, threads=None, client=None, progress=None,
             trajectories=None, chunk_runs=None, sensitivities=None):
    """Runs `run` under every row of `scan` up to `tmax` hours.

    run: a loaded run (pexa.load_run, Run.with_changes) or a run folder's path.
    tmax: hours, more than 0: every run goes from 0 to tmax.
    days: the rhythm is summarised over the last `days` whole days of each run (None: five,
        or all the runs hold when fewer; more than the runs hold is refused).
    threads: worker threads of this machine (None: all cores); unused with `client`.
    client: a dask.distributed Client; the scan is cut into chunks of `chunk_runs` runs
        (None: see cluster_chunk_runs), each one task running the pool on its worker with
        that worker's threads.
    progress: True or False for a progress bar (None: when stderr is a terminal), or a
        callable progress(done, total).
    trajectories: a folder for the full trajectories, one numpy archive per chunk of
        `chunk_runs` runs (on a cluster: a folder every worker can write to).
    sensitivities: quantities as run.simulate takes them ([50, "y1"]); each run keeps the
        sensitivities of its last row, in the columns dfinal_dP(50), dfinal_dy(1), ...
    Returns a DataFrame, one row per (variation, output column): the variation's index
    and its values, the column and its operation, the rhythm summary, the final value,
    the counters and the message ('' on success).
    """
    tmax = real_number("tmax", tmax, finite=True)
    if not tmax > 0:
        raise Error(f"tmax: an ensemble runs each variation from 0 to tmax hours, more than "
                    f"0, not {tmax:g}")
    days = summary_days(days, tmax)
    if threads is not None and whole_number("threads", threads) < 1:
        raise Error(f"threads: needs one or more, not {threads}")
    if chunk_runs is not None and whole_number("chunk_runs", chunk_runs) < 1:
        raise Error(f"chunk_runs: needs one or more, not {chunk_runs}")
    if trajectories:
        check_folder(trajectories, "trajectories")
    packed = packed_inputs(run)
    n_params, n_states = run_sizes(packed)
    s = scan if isinstance(scan, Scan) else Scan(scan, n_params, n_states)
    sens, names = ((), ()), None
    if sensitivities is not None:
        params, states, order = sensitivity_request(sensitivities)
        for k in params:
            if not 1 <= k <= n_params:
                raise Error(f"sensitivities: parameter number {k} is outside 1..{n_params}")
        for k in states:
            if not 1 <= k <= 13:
                raise Error(f"sensitivities: state number {k} is outside 1..13")
        library = [f"P({k})" for k in params] + [f"y({k})" for k in states]
        order = order or list(range(len(library)))
        sens, names = (params, states), ([library[i] for i in order], order)
    check_table_size(s.n, _ensemble.columns(packed), len(s.frame.columns))
    bar = _Bar(progress, s.n)
    try:
        if client is None or s.n == 0:
            size = chunk_runs or 100
            res = _run_part(packed, s.part(0, s.n), tmax, days, int(threads or 0), bar,
                            trajectories, size, 0, sens)
        else:
            if trajectories:  # the workers' working folders are not the caller's
                trajectories = os.path.abspath(os.fspath(trajectories))
            res = _on_cluster(client, packed, s, tmax, days, bar, trajectories,
                              chunk_runs or cluster_chunk_runs(client, s.n), sens)
    finally:
        bar.close()
    return _table(s, res, names)


def cluster_chunk_runs(client, n):
    """Runs per task: about sixteen tasks per worker, so that the last ones leave little
    of a worker idle, and at least sixteen runs per thread, so that a task's pool is kept
    busy to its end and a task's start is a small part of it."""
    threads = list(client.nthreads().values()) or [1]
    per_thread = 16 * max(threads)
    return max(1, min(1000, max(per_thread, -(-n // (16 * len(threads))))))


def _on_cluster(client, packed, scan, tmax, days, bar, trajectories, size, sens=((), ())):
    from distributed import as_completed
    from dask.base import tokenize
    token = tokenize(packed, tmax, days, scan.frame, trajectories, size, sens)
    [base] = client.scatter([packed], broadcast=True, hash=False)
    bounds = [(lo, min(scan.n, lo + size)) for lo in range(0, scan.n, size)]
    futures = [client.submit(_run_chunk, base, scan.part(lo, hi), tmax, days, trajectories,
                             size, lo, sens, key=f"pexa-ensemble-{token}-{lo}", pure=False)
               for lo, hi in bounds]
    runs = {f.key: hi - lo for f, (lo, hi) in zip(futures, bounds)}
    done, parts = 0, {}
    try:
        for f in as_completed(futures):
            try:
                parts[f.key] = f.result()  # raises a chunk's error here
            except ImportError as e:
                raise Error(f"the cluster's workers cannot import the package ({e}): install "
                            f"pexa where they run, or start them with its folder in "
                            f"PYTHONPATH") from None
            except MemoryError:
                raise Error("a worker of the cluster ran out of memory: give it fewer runs "
                            "at once (chunk_runs) or more memory") from None
            done += runs[f.key]
            bar(done, scan.n)
    except BaseException:
        client.cancel(futures)  # an error or an interrupt: the other chunks stop too
        raise
    finally:
        for f in futures:
            f.release()
    return _merge([parts[f.key] for f in futures])


class _CallableModule(types.ModuleType):
    """The module pexa.ensemble, which a call runs as ensemble()."""

    def __call__(self, *args, **kwargs):
        return ensemble(*args, **kwargs)


sys.modules[__name__].__class__ = _CallableModule
