"""The kinds of background job: the experiments and the ensemble of pexa on the loaded run
with a request's changes, each called as a script calls it, and its result as JSON.

Each kind checks its request (the names of its arguments and the server's bounds on their
size) when the job is made; the library checks the values when the job runs, and a value it
refuses fails the job with the library's message on the argument (`args.phases`).
"""

import numpy as np
import pandas as pd

from .. import actogram, entrainment_map, ensemble, jetlag, prc
from .. import light as light_builders
from . import encode
from .fields import FieldError, blamed, known_fields, number

# The server's bounds on the size of a job, so that its memory is bounded before it starts.
MAX_RUNS = 5000
MAX_DAYS = 2000
MAX_TABLE_ROWS = 100_000


def _threads(args):
    if args.get("threads") is None:
        return None
    return number("args.threads", args["threads"], low=1, high=1024, whole=True)


def _call(fn, run, args, names, **extra):
    """fn(run, **args) with the library's errors placed on the argument they name."""
    try:
        return fn(run, **{k: v for k, v in args.items() if k != "threads"}, **extra)
    except FieldError:
        raise
    except ValueError as e:  # pexa.Error and its kin
        raise blamed(e, "run", "args", names) from None


def _count(args, name, low=1, high=MAX_RUNS):
    value = args.get(name)
    if isinstance(value, dict):  # {from, to, count}: an even grid
        known_fields(value, ("from", "to", "count"), f"args.{name}")
        n = number(f"args.{name}.count", value.get("count"), low=low, high=high, whole=True)
        lo = number(f"args.{name}.from", value.get("from"))
        hi = number(f"args.{name}.to", value.get("to"))
        args[name] = np.linspace(lo, hi, n)
        return n
    if isinstance(value, list):
        if len(value) > high:
            raise FieldError(f"args.{name}", f"args.{name}: at most {high} values on this "
                             f"server, not {len(value)}")
        return max(1, len(value))
    return 1


PRC_ARGS = ("duration", "intensity", "phases", "marker", "cycles", "reference", "settings",
            "threads")
ENTRAIN_ARGS = ("periods", "photoperiods", "intensities", "days", "marker", "tolerance",
                "settings", "threads")
JETLAG_ARGS = ("shifts", "shift_day", "days_after", "period", "photoperiod", "intensity",
               "marker", "tolerance", "settings", "threads")
ACTOGRAM_ARGS = ("column", "tmax", "bin_hours", "threshold")
ENSEMBLE_ARGS = ("scan", "tmax", "days", "threads")


def check_prc(args, max_tmax):
    phases = args.get("phases", 24)
    if isinstance(phases, (int, float)) and not isinstance(phases, bool) and phases > MAX_RUNS:
        raise FieldError("args.phases", f"args.phases: at most {MAX_RUNS} on this server, "
                         f"not {phases:g}")
    _count(args, "phases")


def run_prc(run, args, report):
    # A curve is measured in constant conditions: a run whose light changes (the loaded
    # light/dark cycle, unless the job's light says otherwise) is measured in darkness, and
    # the summary says so.
    note = ""
    if light_builders.first_change(run.light) is not None:
        run = run.with_changes(light=light_builders.darkness())
        note = " (in constant darkness: the run's light schedule changes)"
    curve = _call(prc, run, args, PRC_ARGS, threads=_threads(args), progress=report)
    return {"table": encode.table(curve.table), "period": curve.period,
            "reference": curve.reference, "type": curve.type,
            "mean_slope": encode.value(curve.mean_slope), "type_sure": curve.type_sure,
            "summary": curve.summary() + note}


def check_entrainment(args, max_tmax):
    cases = 1
    for name in ("periods", "photoperiods", "intensities"):
        cases *= _count(args, name)
    if cases > MAX_RUNS:
        raise FieldError("args.periods", f"args.periods: the map holds {cases} cases, at most "
                         f"{MAX_RUNS} on this server")
    _days(args, "days")


def run_entrainment(run, args, report):
    emap = _call(entrainment_map, run, args, ENTRAIN_ARGS, threads=_threads(args),
                 progress=report)
    grid = emap.phase_grid()
    return {"table": encode.table(emap.table), "axis": emap.axis, "summary": emap.summary(),
            "grid": {"axis": emap.axis, "values": encode.value(list(grid.index)),
                     "periods": encode.value(list(grid.columns)),
                     "phase": encode.floats(grid.to_numpy())}}


def check_jetlag(args, max_tmax):
    _count(args, "shifts", high=200)
    _days(args, "shift_day")
    _days(args, "days_after")


def run_jetlag(run, args, report):
    lag = _call(jetlag, run, args, JETLAG_ARGS, threads=_threads(args), progress=report)
    return {"daily": encode.table(lag.daily), "shifts": encode.table(lag.shifts),
            "steady_phase_h": lag.steady_phase_h, "summary": lag.summary()}


def check_actogram(args, max_tmax):
    _tmax(args, max_tmax)


def run_actogram(run, args, report):
    report(0, 1)
    act = _call(actogram, run, args, ACTOGRAM_ARGS)
    report(1, 1)
    return {"values": encode.floats(act.values), "light": encode.floats(act.light),
            "active": act.active.astype(int).tolist(), "threshold": act.threshold,
            "name": act.name, "start": act.start, "bin_hours": act.bin_hours,
            "summary": act.summary()}


def check_ensemble(args, max_tmax):
    scan = args.get("scan")
    if not isinstance(scan, dict) or not scan:
        raise FieldError("args.scan", "args.scan: needs an object {column: [values, ...]} "
                         "(columns P<k>, y<k>, solver, relt, abst, maxStep, refine)")
    lengths = {len(v) if isinstance(v, list) else -1 for v in scan.values()}
    if -1 in lengths or len(lengths) != 1:
        raise FieldError("args.scan", "args.scan: every column needs a list of values, all "
                         "of one length")
    n = lengths.pop()
    if n > MAX_RUNS:
        raise FieldError("args.scan", f"args.scan: at most {MAX_RUNS} variations on this "
                         f"server, not {n}")
    _tmax(args, max_tmax)
    args["scan"] = pd.DataFrame({k: pd.Series(v, dtype=object if k == "solver" else None)
                                 for k, v in scan.items()})


def run_ensemble(run, args, report):
    frame = args["scan"]
    table = _call(lambda r, **kw: ensemble(r, frame, **kw), run,
                  {k: v for k, v in args.items() if k != "scan"}, ENSEMBLE_ARGS,
                  threads=_threads(args), progress=report)
    failed = int((table.drop_duplicates("variation")["message"] != "").sum())
    return {"table": encode.table(table, MAX_TABLE_ROWS), "variations": len(frame),
            "summary": f"{len(frame)} runs, {failed} failed"}


def _days(args, name):
    if name in args and isinstance(args[name], (int, float)) and not isinstance(args[name], bool):
        number(f"args.{name}", args[name], high=MAX_DAYS)


def _tmax(args, max_tmax):
    if "tmax" in args:
        tmax = args["tmax"]
        if isinstance(tmax, (int, float)) and not isinstance(tmax, bool) \
                and abs(tmax) > max_tmax:
            raise FieldError("args.tmax", f"args.tmax: at most {max_tmax:g} h on this server, "
                             f"not {tmax:g}")


KINDS = {"prc": (PRC_ARGS, check_prc, run_prc),
         "entrainment": (ENTRAIN_ARGS, check_entrainment, run_entrainment),
         "jetlag": (JETLAG_ARGS, check_jetlag, run_jetlag),
         "actogram": (ACTOGRAM_ARGS, check_actogram, run_actogram),
         "ensemble": (ENSEMBLE_ARGS, check_ensemble, run_ensemble)}


def work_of(kind, run, args, max_tmax):
    """The work of a job of `kind` on `run`, its arguments checked: work(report) -> result."""
    if kind == "fit":
        from . import fitting
        return fitting.work_of(run, args)
    if kind not in KINDS:
        raise FieldError("kind", f"kind: one of {', '.join(list(KINDS) + ['fit'])}, "
                         f"not {kind!r}")
    if not isinstance(args, dict):
        raise FieldError("args", f"args: needs an object of arguments, not {args!r}")
    names, check, call = KINDS[kind]
    known_fields(args, names, "args")
    args = dict(args)
    _threads(args)
    check(args, max_tmax)
    return lambda report: call(run, args, report)
