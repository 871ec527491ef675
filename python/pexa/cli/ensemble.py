"""Run a folder's run under every variation of a CSV file and write the summary table.

  pexa-ensemble RUN_DIR VARIATIONS.csv --tmax 240 [--days 5] [--threads N]
                [--scheduler tcp://HOST:PORT] [-o summary.csv] [--trajectories PATH]
"""

import argparse
import sys

import pexa
from pexa import ensemble as ens
from pexa.atomic import check_folder, check_target, write_csv
from pexa.rhythm import summary_days
from pexa.scheduler import client_of
from pexa.scan_file import read_scan_csv


def main(argv=None):
    ap = argparse.ArgumentParser(
        prog="pexa-ensemble",
        description="Run the run of RUN_DIR (read, not consumed) once per line of "
                    "VARIATIONS.csv, on every core or on a Dask cluster, and write one "
                    "summary row per run and output column.")
    ap.add_argument("run_dir", help="folder holding the run's input files and its *.ops file")
    ap.add_argument("variations", help="CSV: a header of P<k> or P(k), y<k> or y(k), solver, "
                                       "relt, abst, refine, maxStep, NMax, then one line per "
                                       "run")
    ap.add_argument("--tmax", type=float, required=True, help="end of each run, in hours")
    ap.add_argument("--days", type=int,
                    help="days summarised at the end (5, or all a run holds when fewer)")
    ap.add_argument("--threads", type=int,
                    help="threads of this machine without --scheduler (default: all)")
    ap.add_argument("--scheduler", help="address of a Dask scheduler, tcp://HOST:PORT")
    ap.add_argument("-o", "--output", default="summary.csv", help="summary CSV (summary.csv)")
    ap.add_argument("--trajectories", help="folder for the full trajectories (.npz per chunk)")
    ap.add_argument("--model", help="model name (default: the only *.ops file in RUN_DIR)")
    args = ap.parse_args(argv)
    if not args.tmax > 0:
        ap.error(f"--tmax: every run goes from 0 to tmax hours, more than 0, not {args.tmax:g}")
    try:
        args.days = summary_days(args.days, args.tmax, "--days")
    except pexa.Error as e:
        ap.error(str(e))
    if args.threads is not None and args.threads < 1:
        ap.error("--threads must be at least 1")
    try:
        # The outputs are checked before anything is read or run.
        check_target(args.output, "-o")
        if args.trajectories:
            check_folder(args.trajectories, "--trajectories")
        packed = ens.packed_inputs(args.run_dir, args.model)
        n_params, n_states = ens.run_sizes(packed)
        scan = read_scan_csv(args.variations, n_params, n_states)
        with client_of(args.scheduler) as client:
            table = ens.ensemble(packed, scan, args.tmax, days=args.days, threads=args.threads,
                                 client=client, trajectories=args.trajectories)
        write_csv(table, args.output, "-o", index=False)
    except (ValueError, OSError) as e:
        print(f"pexa-ensemble: {e}", file=sys.stderr)
        return 1
    failed = int((table.groupby("variation")["message"].first() != "").sum())
    runs = table["variation"].nunique()
    print(f"{runs} runs, {failed} failed; summary in {args.output}", file=sys.stderr)
    return 0

