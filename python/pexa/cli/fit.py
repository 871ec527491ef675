"""Fit parameters of the model to a measurement table over run folders, write the best values,
every start, the residuals and the figures.

  pexa-fit MEASUREMENTS --condition NAME=FOLDER[:entrained[:PERIOD]|:free] ...
           --fit N:LOW:HIGH[:linear] ... [--starts 20] [--seed 0] [--threads N]
           [--profile N ...] [--points 21] [--scheduler tcp://HOST:PORT] --out DIR
"""

import argparse
import math
import os
import sys

import pexa
from pexa.atomic import check_folder, check_targets, png_writer, write_together
from pexa.scheduler import client_of

OUTPUTS = ("best.csv", "starts.csv", "residuals.csv", "fit.png")


class BadInput(Exception):
    """Options or tables that cannot make a problem: exit 2, nothing written."""


def _condition(text):
    name, sep, rest = text.partition("=")
    if not sep or not name or not rest:
        raise argparse.ArgumentTypeError(f"{text!r}: needs NAME=FOLDER[:entrained|:free]")
    folder, start, period = rest, "states", None
    parts = rest.split(":")
    if len(parts) > 1 and parts[1] in ("entrained", "free", "states"):
        folder, start = parts[0], parts[1]
        if len(parts) == 3 and start == "entrained":
            try:
                period = float(parts[2])
            except ValueError:
                raise argparse.ArgumentTypeError(f"{text!r}: the period {parts[2]!r} is not "
                                                 "a number") from None
        elif len(parts) > 2:
            raise argparse.ArgumentTypeError(f"{text!r}: needs NAME=FOLDER[:entrained[:PERIOD]"
                                             "|:free]")
    return name, folder, start, period


def _fit(text):
    parts = text.split(":")
    if len(parts) not in (3, 4) or (len(parts) == 4 and parts[3] not in ("linear", "log")):
        raise argparse.ArgumentTypeError(f"{text!r}: needs N:LOW:HIGH[:linear]")
    try:
        n = int(parts[0])
        lo, hi = float(parts[1]), float(parts[2])
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r}: N is a parameter number, LOW and HIGH "
                                         "numbers") from None
    if not (math.isfinite(lo) and math.isfinite(hi) and lo < hi):
        raise argparse.ArgumentTypeError(f"{text!r}: needs finite bounds with LOW < HIGH")
    return n, lo, hi, len(parts) == 4 and parts[3] == "linear"


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} must be at least 1")
    return value


def parser():
    ap = argparse.ArgumentParser(
        prog="pexa-fit",
        description="Fit parameters of the model to MEASUREMENTS (a TSV or CSV table, ours "
                    "or PEtab's) over the runs of run folders (read, not consumed): a "
                    "multistart of bounded least-squares searches on every core or on a Dask "
                    "cluster. Writes best.csv, starts.csv, residuals.csv and fit.png into "
                    "--out (and profile-P<N>.csv/.png per --profile), each put in place whole.")
    ap.add_argument("measurements", help="the measurement table")
    ap.add_argument("--condition", type=_condition, action="append", required=True,
                    metavar="NAME=FOLDER[:entrained|:free]",
                    help="a condition: its name in the table, its run folder, and where its "
                         "time courses start (default its states; :entrained on the cycle its "
                         "light entrains, :entrained:PERIOD with the period given; :free on "
                         "its free-running cycle)")
    ap.add_argument("--fit", type=_fit, action="append", required=True,
                    metavar="N:LOW:HIGH[:linear]",
                    help="a parameter to fit and its bounds (searched in log space unless "
                         ":linear)")
    ap.add_argument("--starts", type=_positive, default=20, help="searches (20)")
    ap.add_argument("--seed", type=int, default=0, help="seed of the starts (0)")
    ap.add_argument("--threads", type=_positive, help="threads of this machine (default: all)")
    ap.add_argument("--profile", type=int, action="append", default=[], metavar="N",
                    help="profile the likelihood of fitted parameter N")
    ap.add_argument("--points", type=_positive, default=21, help="points of a profile (21)")
    ap.add_argument("--scheduler", help="address of a Dask scheduler, tcp://HOST:PORT")
    ap.add_argument("--model", help="model name of the folders (default: the only *.ops)")
    ap.add_argument("--out", required=True, help="folder of the results (made when missing)")
    return ap


def _targets(out, profiles):
    """The output paths, checked before any work: --out a folder (or nothing yet), each
    output in it a regular file or nothing yet."""
    out = check_folder(out, "--out")
    names = list(OUTPUTS) + [f"profile-P{n}.{e}" for n in profiles for e in ("csv", "png")]
    targets = {name: out / name for name in names}
    if out.is_dir():
        check_targets([(p, "--out") for p in targets.values()])
    return targets


def problem_of(args):
    names = [c[0] for c in args.condition]
    dup = sorted({n for n in names if names.count(n) > 1})
    if dup:
        raise BadInput(f"--condition {dup[0]}: named twice")
    fitted = [f[0] for f in args.fit]
    dup = sorted({n for n in fitted if fitted.count(n) > 1})
    if dup:
        raise BadInput(f"--fit {dup[0]}: given twice")
    for n in args.profile:
        if n not in fitted:
            raise BadInput(f"--profile {n}: parameter {n} is not fitted (--fit {n}:LOW:HIGH)")
    conditions = {}
    for name, folder, start, period in args.condition:
        try:
            run = pexa.load_run(folder, model=args.model)
            conditions[name] = pexa.condition(run, start=start, period=period)
        except pexa.Error as e:
            raise BadInput(f"--condition {name}: {e}") from None
    table = pexa.read_measurements(args.measurements)
    return pexa.FitProblem(conditions, table, fit={n: (lo, hi) for n, lo, hi, _ in args.fit},
                           log={n: not linear for n, _, _, linear in args.fit})


def _progress():
    if not sys.stderr.isatty():
        return None

    def show(done, total, best):
        print(f"\rpexa-fit: {done}/{total} starts, best objective {best:.6g}", end="",
              file=sys.stderr, flush=True)
        if done == total:
            print(file=sys.stderr)
    return show


def write_results(out, targets, problem, fit, profiles):
    """Every output, put in place as one set (none replaced unless all are whole)."""
    import matplotlib.pyplot as plt
    import pandas as pd
    from pexa.plot.fit_figures import fit_figure, profile_figure

    best = [{"param": p, "value": v, "low": lo, "high": hi, "log": bool(lg)}
            for (p, v), (lo, hi), lg in zip(fit.best.items(), problem.bounds, problem.log)]
    for row in best:
        prof = profiles.get(row["param"])
        row["ci_low"], row["ci_high"] = prof.interval if prof else (None, None)
    tables = {"best.csv": pd.DataFrame(best), "starts.csv": fit.table,
              "residuals.csv": fit.residuals}
    figures = {"fit.png": fit_figure(fit)[0]}
    for n, prof in profiles.items():
        tables[f"profile-P{n}.csv"] = prof.table
        figures[f"profile-P{n}.png"] = profile_figure(prof)[0]
    os.makedirs(out, exist_ok=True)

    def table(frame):
        return lambda tmp: frame.to_csv(tmp, index=False)

    try:
        write_together([(targets[name], table(frame), "--out") for name, frame in tables.items()]
                       + [(targets[name], png_writer(fig), "--out")
                          for name, fig in figures.items()])
    finally:
        for fig in figures.values():
            plt.close(fig)


def main(argv=None):
    args = parser().parse_args(argv)
    try:
        targets = _targets(args.out, args.profile)
        problem = problem_of(args)
    except (BadInput, pexa.Error) as e:
        print(f"pexa-fit: {e}", file=sys.stderr)
        return 2
    try:
        with client_of(args.scheduler) as client:
            fit = problem.fit(starts=args.starts, seed=args.seed, threads=args.threads,
                              client=client, progress=_progress())
            profiles = fit.profiles(args.profile, points=args.points, threads=args.threads) \
                if args.profile else {}
        write_results(args.out, targets, problem, fit, profiles)
    except (pexa.Error, OSError) as e:
        print(f"pexa-fit: {e}", file=sys.stderr)
        return 1
    if fit.failed:
        print("pexa-fit: every start ended where the model fails for some measurements (see "
              f"the notes in {os.path.join(args.out, 'starts.csv')}); no fit", file=sys.stderr)
        return 1
    print(f"objective {fit.objective:.6g} at " +
          ", ".join(f"P({p}) = {v:.6g}" for p, v in fit.best.items()) +
          f"; results in {args.out}", file=sys.stderr)
    return 0
