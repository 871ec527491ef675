"""The experiments of a run folder: phase response curve, entrainment map, re-entrainment after
shifts, actogram; each writes a CSV table and a PNG figure and prints a short summary.

  pexa-study prc RUN_DIR [--phases 24] [--duration 1] [--intensity 1] [--cycles 5 10]
  pexa-study entrain RUN_DIR [--periods 20 28 17] [--photoperiods 4 20 9 | --intensities LO HI N]
  pexa-study jetlag RUN_DIR [--shifts -12 ... 12] [--shift-day 10] [--days-after 20]
  pexa-study actogram RUN_DIR [--tmax 480] [--variations SCAN.csv --member K]
  common: [--model NAME] [--marker OP] [--csv FILE] [--png FILE] [--threads N]
          [--scheduler tcp://HOST:PORT]
"""

import argparse
import os
import sys

import numpy as np

import pexa
from pexa import memory
from pexa.atomic import check_targets, write_together
from pexa.cli import marker
from pexa.experiments.actogram import member_label
from pexa.scheduler import client_of
from pexa.cli.numbers import finite as _finite

SCRATCH = ("folder for the runs' marker trajectories, one the scheduler's workers can write "
           "(default: a temporary folder of this machine)")


class Failure(Exception):
    pass




def _grid(ap, name, values):
    lo, hi, n = values
    try:  # the grid itself, before it is made; the experiment checks its runs
        memory.check(f"{name}: {n:g} values", 8 * n, "ask for fewer values")
    except pexa.Error as e:
        ap.error(str(e))
    if n != int(n) or n < 1:
        ap.error(f"{name}: the count of values must be a whole number of at least 1, not {n:g}")
    if hi < lo:
        ap.error(f"{name}: the range runs from {lo:g} to {hi:g}; give the smaller end first")
    if n == 1 and hi != lo:
        ap.error(f"{name}: one value cannot span {lo:g} to {hi:g}")
    return np.linspace(lo, hi, int(n))


def parser():
    ap = argparse.ArgumentParser(
        prog="pexa-study",
        description="Run an experiment on the run of RUN_DIR (read, not consumed) as one "
                    "ensemble, on every core or on a Dask cluster; write its table (CSV) and "
                    "figure (PNG).")
    sub = ap.add_subparsers(dest="experiment", required=True, metavar="EXPERIMENT")
    ap.experiments = {}

    def common(p, name):
        ap.experiments[name] = p
        p.add_argument("run_dir", help="folder holding the run's input files and its *.ops file")
        p.add_argument("--model", help="model name (default: the only *.ops file in RUN_DIR)")
        p.add_argument("--csv", default=f"{name}.csv", help=f"table to write ({name}.csv)")
        p.add_argument("--png", default=f"{name}.png", help=f"figure to write ({name}.png)")
        p.add_argument("--threads", type=int, help="threads of this machine (default: all)")
        p.add_argument("--scheduler", help="address of a Dask scheduler, tcp://HOST:PORT")
        p.add_argument("--marker", type=marker, default=1,
                       help="the output whose maxima time the rhythm: an operation number of "
                            "the operations file or a column name (default 1, y(1))")

    p = sub.add_parser("prc", help="phase response curve to light pulses in constant darkness")
    common(p, "prc")
    p.add_argument("--phases", type=int, default=24, help="pulses spread over a cycle (24)")
    p.add_argument("--duration", type=_finite, default=1.0, help="pulse length in hours (1)")
    p.add_argument("--intensity", type=_finite, default=1.0, help="pulse light value (1)")
    p.add_argument("--cycles", type=int, nargs=2, default=(5, 10), metavar=("FIRST", "LAST"),
                   help="the maxima after the pulse that measure the shift (5 10)")
    p.add_argument("--reference", type=marker, help="output whose maximum is CT 0 (the marker)")
    p.add_argument("--scratch", help=SCRATCH)

    p = sub.add_parser("entrain", help="entrainment map over light/dark cycles")
    common(p, "entrain")
    p.add_argument("--periods", type=_finite, nargs=3, default=(20, 28, 17),
                   metavar=("LO", "HI", "N"), help="cycle periods in hours (20 28 17)")
    p.add_argument("--photoperiods", type=_finite, nargs=3, metavar=("LO", "HI", "N"),
                   help="photoperiods in hours (4 20 9 unless --intensities is given)")
    p.add_argument("--intensities", type=_finite, nargs=3, metavar=("LO", "HI", "N"),
                   help="light values, as the second axis instead of photoperiods")
    p.add_argument("--photoperiod", type=_finite, default=12.0,
                   help="the photoperiod with --intensities (12)")
    p.add_argument("--intensity", type=_finite, default=1.0,
                   help="the light value with --photoperiods (1)")
    p.add_argument("--days", type=_finite, default=30, help="days each cycle is run (30)")
    p.add_argument("--tolerance", type=_finite, default=0.05,
                   help="hours within which the rhythm's period is the cycle's (0.05)")

    p = sub.add_parser("jetlag", help="re-entrainment after shifts of the light/dark cycle")
    common(p, "jetlag")
    p.add_argument("--shifts", type=_finite, nargs="+",
                   help="shifts in hours, advances positive (default -12 ... -1 1 ... 12)")
    p.add_argument("--shift-day", type=int, default=10, help="day of the shift (10)")
    p.add_argument("--days-after", type=int, default=20, help="days followed after it (20)")
    p.add_argument("--period", type=_finite, default=24.0, help="cycle period (24)")
    p.add_argument("--photoperiod", type=_finite, default=12.0, help="photoperiod (12)")
    p.add_argument("--intensity", type=_finite, default=1.0, help="light value (1)")
    p.add_argument("--tolerance", type=_finite, default=0.5,
                   help="hours from the steady phase that count as re-entrained (0.5)")
    p.add_argument("--scratch", help=SCRATCH)

    p = sub.add_parser("actogram", help="double-plotted actogram of a run or ensemble member")
    common(p, "actogram")
    p.add_argument("--tmax", type=_finite, default=480.0, help="hours simulated (480)")
    p.add_argument("--bin", type=_finite, default=0.25, help="bin width in hours (0.25)")
    p.add_argument("--threshold", type=_finite, help="active above this value (the mean)")
    p.add_argument("--variations", help="CSV of an ensemble's variations (as pexa-ensemble)")
    p.add_argument("--member", type=int, help="the line of --variations to draw (1: the first)")
    return ap


def check(ap, args):
    ap = ap.experiments[args.experiment]  # errors show the experiment's usage
    if args.threads is not None and args.threads < 1:
        ap.error("--threads must be at least 1")
    if args.experiment == "prc":
        if args.phases < 1:
            ap.error(f"--phases must be at least 1, not {args.phases}")
        if args.duration <= 0 or args.intensity <= 0:
            ap.error("--duration and --intensity must be positive")
        if not 1 <= args.cycles[0] <= args.cycles[1]:
            ap.error(f"--cycles needs 1 <= FIRST <= LAST, not {args.cycles[0]} {args.cycles[1]}")
    elif args.experiment == "entrain":
        if args.photoperiods and args.intensities:
            ap.error("--photoperiods and --intensities: give one of them (the map's second axis)")
        args.periods = _grid(ap, "--periods", args.periods)
        if args.intensities:
            args.intensities = _grid(ap, "--intensities", args.intensities)
            args.photoperiods = args.photoperiod
        else:
            args.photoperiods = _grid(ap, "--photoperiods", args.photoperiods or (4, 20, 9))
            args.intensities = args.intensity
    elif args.experiment == "jetlag":
        if args.shift_day < 1 or args.days_after < 1:
            ap.error("--shift-day and --days-after must be at least 1")
    elif args.experiment == "actogram":
        if args.tmax <= 0:
            ap.error("--tmax must be positive")
        if (args.variations is None) != (args.member is None):
            ap.error("--variations and --member go together")
        if args.member is not None and args.member < 1:
            ap.error("--member counts the variations from 1")
    if getattr(args, "scratch", None) and not os.path.isdir(args.scratch):
        ap.error(f"--scratch: {args.scratch} is not a folder")
    # The table and the figure are checked as a pair before anything runs.
    try:
        check_targets([(args.csv, "--csv"), (args.png, "--png")])
    except pexa.Error as e:
        ap.error(str(e))


def run_experiment(args, run, client):
    where = dict(threads=args.threads, client=client)
    if args.experiment == "prc":
        out = pexa.prc(run, duration=args.duration, intensity=args.intensity, phases=args.phases,
                       marker=args.marker, cycles=args.cycles, reference=args.reference,
                       scratch=args.scratch, **where)
        return out, out.table, out.summary()
    if args.experiment == "entrain":
        out = pexa.entrainment_map(run, periods=args.periods, photoperiods=args.photoperiods,
                                   intensities=args.intensities, days=args.days,
                                   marker=args.marker, tolerance=args.tolerance, **where)
        return out, out.table, out.summary()
    if args.experiment == "jetlag":
        out = pexa.jetlag(run, shifts=args.shifts, shift_day=args.shift_day,
                          days_after=args.days_after, period=args.period,
                          photoperiod=args.photoperiod, intensity=args.intensity,
                          marker=args.marker, tolerance=args.tolerance,
                          scratch=args.scratch, **where)
        return out, out.table, out.summary()
    if args.variations:
        from pexa.scan_file import read_scan_csv
        scan = read_scan_csv(args.variations, len(run.params), len(run.states))
        if args.member > len(scan):
            raise Failure(f"--member {args.member}: {args.variations} holds "
                          f"{len(scan)} variations")
        index = scan.index[args.member - 1]
        run = pexa.ensemble_member(run, scan, index)
        label = member_label(scan, index, os.path.basename(args.variations)).replace(
            f"variation {index}", f"variation {args.member}", 1)
    else:
        label = ""
    out = pexa.actogram(run, marker=args.marker, tmax=args.tmax, bin_hours=args.bin,
                        threshold=args.threshold, label=label)
    return out, out.table, out.summary()


def main(argv=None):
    ap = parser()
    args = ap.parse_args(argv)
    check(ap, args)
    try:
        run = pexa.load_run(args.run_dir, args.model)
        with client_of(args.scheduler) as client:
            out, table, summary = run_experiment(args, run, client)
        write_together([(args.csv, lambda tmp: table.to_csv(tmp, index=False), "--csv"),
                        (args.png, out.draw, "--png")])
    except (Failure, ValueError, OSError) as e:
        print(f"pexa-study {args.experiment}: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"pexa-study {args.experiment}: interrupted", file=sys.stderr)
        return 130
    print(summary)
    print(f"table: {args.csv}\nfigure: {args.png}")
    return 0

