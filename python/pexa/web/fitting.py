"""The fit job: parameters of the loaded run (with a request's changes) fitted to a
measurement table, by the package's fitting (pexa.condition, pexa.read_measurements,
pexa.FitProblem, Fit.profile), with the best objective reported as each start ends.

args:
  measurements  the text of a measurement table (TSV or CSV; the package's layout or
                PEtab's), as pexa.read_measurements reads it from a file
  conditions    {name: {"light": a schedule (pexa.web.lights), "start": "states" |
                "entrained" | "free", "period": hours, "params": {number: value}}}
  fit           {number: [low, high]}; log: {number: false} for a linear search
  starts, seed  the multistart (8, 0); profile: parameter numbers whose profiles are made,
                points: their points (15); threads; max_nfev: for each search
"""

import numpy as np

import pexa

from . import encode, lights
from .fields import FieldError, blamed, known_fields, number

FIT_ARGS = ("measurements", "conditions", "fit", "log", "starts", "seed", "profile", "points",
            "threads", "max_nfev")
STARTS = ("states", "entrained", "free")
MAX_STARTS = 200
MAX_TEXT = 1 << 20


def available():
    return all(hasattr(pexa, name) for name in ("FitProblem", "condition", "read_measurements"))


def _numbered(name, value):
    if not isinstance(value, dict) or not value:
        raise FieldError(name, f"{name}: needs an object {{parameter number: ...}}")
    out = {}
    for key, v in value.items():
        try:
            out[int(key)] = v
        except ValueError:
            raise FieldError(name, f"{name}: {key!r} is not a parameter number") from None
    return out


def _bounds(args):
    bounds = {}
    for p, pair in _numbered("args.fit", args.get("fit")).items():
        if not (isinstance(pair, list) and len(pair) == 2):
            raise FieldError(f"args.fit.{p}", f"args.fit.{p}: needs [low, high], not {pair!r}")
        bounds[p] = (number(f"args.fit.{p}", pair[0]), number(f"args.fit.{p}", pair[1]))
    return bounds


def _conditions(args):
    conds = args.get("conditions")
    if not isinstance(conds, dict) or not conds:
        raise FieldError("args.conditions", "args.conditions: needs an object {name: "
                         "{light, start, period, params}} of one condition or more")
    for name, c in conds.items():
        where = f"args.conditions.{name}"
        if not isinstance(c, dict):
            raise FieldError(where, f"{where}: needs an object {{light, start, period, params}}")
        known_fields(c, ("light", "start", "period", "params"), where)
        if c.get("start", "states") not in STARTS:
            raise FieldError(f"{where}.start", f"{where}.start: one of {', '.join(STARTS)}, "
                             f"not {c.get('start')!r}")
    return conds


def check(args):
    if not available():
        raise FieldError("kind", "kind: fitting is not part of this build of pexa yet",
                         status=501)
    if not isinstance(args, dict):
        raise FieldError("args", f"args: needs an object of arguments, not {args!r}")
    known_fields(args, FIT_ARGS, "args")
    text = args.get("measurements")
    if not isinstance(text, str) or not text.strip():
        raise FieldError("args.measurements", "args.measurements: needs the text of a "
                         "measurement table")
    if len(text) > MAX_TEXT:
        raise FieldError("args.measurements", f"args.measurements: at most {MAX_TEXT} "
                         "characters on this server")
    bounds = _bounds(args)
    conds = _conditions(args)
    starts = number("args.starts", args.get("starts", 8), low=1, high=MAX_STARTS, whole=True)
    seed = number("args.seed", args.get("seed", 0), low=0, whole=True)
    points = number("args.points", args.get("points", 15), low=3, high=101, whole=True)
    profile = args.get("profile") or []
    if not isinstance(profile, list) or any(p not in bounds for p in profile):
        raise FieldError("args.profile", "args.profile: needs a list of fitted parameter "
                         f"numbers (of {', '.join(map(str, bounds))})")
    threads = (None if args.get("threads") is None
               else number("args.threads", args["threads"], low=1, high=1024, whole=True))
    options = {}
    if args.get("max_nfev") is not None:
        options["max_nfev"] = number("args.max_nfev", args["max_nfev"], low=1, whole=True)
    log = {int(k): bool(v) for k, v in (args.get("log") or {}).items()}
    return dict(text=text, bounds=bounds, conds=conds, starts=starts, seed=seed,
                points=points, profile=profile, threads=threads, options=options, log=log)


def _read(text):
    """The measurement table of `text`, tab-separated when its first line holds a tab, else
    comma-separated, read as pexa.read_measurements reads a file (a byte-order mark at its
    start dropped)."""
    from ..fit.measurements import measurements_of_text

    sep = "\t" if "\t" in text.split("\n", 1)[0] else ","
    try:
        return measurements_of_text(text.removeprefix("\ufeff"), "the measurement table", sep)
    except ValueError as e:
        raise FieldError("args.measurements", str(e)) from None


def _condition(run, name, spec, tmax):
    where = f"args.conditions.{name}"
    try:
        if spec.get("params"):
            run = run.with_changes(params={int(k): v for k, v in spec["params"].items()})
        light = spec.get("light")
        if light is not None and light.get("kind") != "loaded":
            run = run.with_changes(light=lights.build(light, run.light, tmax, f"{where}.light"))
        return pexa.condition(run, start=spec.get("start", "states"),
                              period=spec.get("period"))
    except FieldError:
        raise
    except ValueError as e:
        raise blamed(e, where, where, ("start", "period", "run", "marker")) from None


def work_of(run, args):
    """The work of a fit job on `run`, its arguments checked."""
    a = check(args)

    def work(report):
        table = _read(a["text"])
        times = np.asarray(table["time"], dtype=float) if "time" in table else np.zeros(1)
        tmax = float(np.nanmax(times)) + 48.0 if np.isfinite(times).any() else 240.0
        conds = {name: _condition(run, name, spec, tmax) for name, spec in a["conds"].items()}
        try:
            problem = pexa.FitProblem(conds, table, fit=a["bounds"],
                                      **({"log": a["log"]} if a["log"] else {}))
        except ValueError as e:
            raise blamed(e, "args.measurements", "args", FIT_ARGS) from None
        total = a["starts"] + len(a["profile"])
        history = []

        def progress(done, _total, best):
            # Called as each search ends, and now and then meanwhile (a cancel stops it).
            if done > len(history):
                history.extend([float(best)] * (done - len(history)))
            report(done, total, stage="starts", objective=list(history))

        report(0, total, stage="starts", objective=[])
        fit = problem.fit(starts=a["starts"], seed=a["seed"], threads=a["threads"],
                          progress=progress, **a["options"])
        profiles = {}
        for k, p in enumerate(a["profile"]):
            report(a["starts"] + k, total, stage=f"profile of P({p})", objective=list(history))
            prof = fit.profile(p, points=a["points"], threads=a["threads"])
            profiles[str(p)] = {"table": encode.table(prof.table),
                                "interval": encode.value(list(prof.interval)),
                                "optimum": prof.optimum, "threshold": prof.threshold}
        # What was done, beside the job's state "done" on the page: "8 starts, 1 profile".
        done = [f"{k} {word}{'' if k == 1 else 's'}" for k, word in
                ((a["starts"], "start"), (len(a["profile"]), "profile")) if k]
        report(total, total, stage=", ".join(done), objective=list(history))
        return {"best": {str(p): v for p, v in fit.best.items()}, "objective": fit.objective,
                "starts": encode.table(fit.table), "residuals": encode.table(fit.residuals),
                "profiles": profiles, "history": history,
                "summary": f"objective {fit.objective:.6g} after {a['starts']} starts: "
                           + ", ".join(f"P({p}) = {v:.6g}" for p, v in fit.best.items())}
    return work
