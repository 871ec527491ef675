"""Plot, and optionally summarise, the result folder of a pexa_01 run.

  plot-run RUN_DIR [--model NAME] [-o OUT.png] [--summary] [--csv OUT.csv]
           [--days N] [--no-plot]

From Python, pexa.plot.draw and pexa.rhythm.summarise take a Result itself.
"""

import argparse
from pathlib import Path
import sys

from pexa.arguments import Error
from pexa.atomic import check_targets, write_together
from pexa.runfolder import read_results, read_state_perturbations


def main(argv=None):
    ap = argparse.ArgumentParser(
        prog="plot-run",
        description="Draw a finished run's results as one PNG, a panel per output column "
                    "with the dark periods shaded; with --summary also report the rhythm "
                    "of each column.")
    ap.add_argument("run_dir", help="folder holding the run's <model>.ops, Time.txt, Data.txt, ...")
    ap.add_argument("--model", help="model name (default: the only *.ops file in RUN_DIR)")
    ap.add_argument("-o", "--output", help="PNG to write (default: RUN_DIR/<model>.png)")
    ap.add_argument("--no-plot", action="store_true", help="write no PNG")
    ap.add_argument("--summary", action="store_true",
                    help="print the rhythm of each column and write it as CSV")
    ap.add_argument("--csv", help="CSV to write with --summary (default: RUN_DIR/<model>-rhythm.csv)")
    ap.add_argument("--days", type=int,
                    help="whole days at the end of the run that the summary looks at (default "
                         "5, or all the run holds when fewer)")
    args = ap.parse_args(argv)
    if args.days is not None and args.days < 1:
        ap.error("--days must be at least 1")

    try:
        run = read_results(args.run_dir, args.model, hint="--model")
        if args.summary:  # a window longer than the run is refused before anything is made
            from pexa import rhythm
            args.days = rhythm.summary_days(args.days, rhythm.span(run.t), "--days")
        # Both outputs are checked before either is made, and put in place together.
        png = None if args.no_plot else (Path(args.output) if args.output
                                          else run.folder / f"{run.model}.png")
        csv = None if not args.summary else (Path(args.csv) if args.csv
                                             else run.folder / f"{run.model}-rhythm.csv")
        targets = [t for t in ((png, "-o"), (csv, "--csv")) if t[0] is not None]
        check_targets(targets)
        writes = []
        if png is not None:
            from pexa.plot import draw
            kind = png.suffix[1:].lower() or None
            try:
                kicks = read_state_perturbations(run.folder, run.model)
            except Error as e:  # the picture goes without their marks
                print(f"plot-run: the state perturbations are not marked: {e}", file=sys.stderr)
                kicks = ()
            writes.append((png, lambda tmp: draw(run, tmp, format=kind,
                                                 state_perturbations=kicks), "-o"))
        if csv is not None:
            from pexa import report, rhythm
            rhythms = rhythm.summarise(run, args.days)
            window = rhythm.analysis_window(run.t, args.days)
            writes.append((csv, lambda tmp: report.write_csv(tmp, rhythms), "--csv"))
        write_together(writes)
    except (Error, OSError) as e:
        print(f"plot-run: {e}", file=sys.stderr)
        return 1
    if png is not None:
        print(f"plot: {png}")
    if csv is not None:
        print("\n".join(report.table(rhythms, window)))
        print(f"summary: {csv}")
    return 0
