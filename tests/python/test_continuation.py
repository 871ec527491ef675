"""pexa.continuation: branches as tables with their special points, the Hopf points and the
cycles born there, the edges of entrainment, the figures, the tool, and the refusals."""

import math
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import pexa
from pexa import continuation as pc
from cli import SOURCE

DD, LD = SOURCE / "examples" / "demo-dd", SOURCE / "examples" / "demo"
DD_RUN, LD_RUN = pexa.load_run(DD), pexa.load_run(LD)
P50 = DD_RUN.params[49]


@pytest.fixture(scope="module")
def equilibria():
    return pc.equilibria(DD_RUN, parameter=50, bounds=(0.15, 2.93))


def test_a_branch_is_a_table_of_its_cycles():
    b = pc.cycles(DD_RUN, parameter=50, bounds=(P50 / 2, 2 * P50))
    assert isinstance(b, pd.DataFrame) and len(b) > 10
    assert list(b.columns[:2]) == ["parameter", "period_h"]
    assert {"y(1) min", "y(1) max", "multiplier", "multiplier_modulus", "stable",
            "refined"} <= set(b.columns)
    assert b["parameter"].iloc[0] == P50 / 2 and b["parameter"].iloc[-1] == 2 * P50
    assert (b.first_end.kind, b.last_end.kind) == ("bound", "bound") and b.points == []
    assert b["stable"].all() and b["refined"].all()
    assert b.starts.shape == (len(b), 13) and b.multipliers.shape == (len(b), 13)
    # The signed multiplier: the demo's slowest mode alternates (a negative multiplier).
    k = b.start_index
    assert b["parameter"].iloc[k] == P50 and b["multiplier"].iloc[k].real < 0
    for row in (0, k, len(b) - 1):
        c = pexa.free_running_cycle(DD_RUN.with_changes(params={50: b["parameter"].iloc[row]}))
        assert b["period_h"].iloc[row] == pytest.approx(c.period, rel=1e-8)
    # What pandas makes of a branch is a plain table.
    assert type(b.head(3)) is pd.DataFrame


def test_hopf_points_of_the_equilibria_and_the_cycles_born_there(equilibria):
    hopf = [p for p in equilibria.points if p.kind == "hopf"]
    assert len(hopf) == 2 and all(p.located and p.lyapunov < 0 for p in hopf)
    assert all(10 < p.hopf_period < 12 for p in hopf)
    assert np.isnan(equilibria["period_h"]).all() and "eigenvalue" in equilibria.columns
    born = equilibria.cycles_from(hopf[0])
    assert born.kind == "cycles" and born.first_end.kind == "hopf"
    assert born.last_end.kind == "hopf"
    assert born.last_end.parameter == pytest.approx(hopf[1].parameter, rel=1e-8)
    assert [p.kind for p in born.points] == ["fold"] * 4
    assert "supercritical" in equilibria.summary()


def test_the_edges_of_entrainment_and_their_figure(tmp_path):
    e = pc.entrainment(LD_RUN, schedule=pc.LightCycle(), vary="period", bounds=(18, 32))
    assert (e.first_end.kind, e.last_end.kind) == ("loss", "loss")
    folds = [p.parameter for p in e.points if p.kind == "fold"]
    assert len(folds) == 2 and 20.5 < folds[0] < 21.2 and 27.2 < folds[1] < 27.8
    # A stable point is the entrained cycle of its own schedule: its multiplier is that
    # cycle's, at the first stable points and in the middle of the branch.
    stable = e[e.stable]
    for row in stable.iloc[[0, 1, 2, len(stable) // 2]].itertuples():
        light = pc.LightCycle(period=row.parameter).table(60)
        cycle = pexa.entrained_cycle(LD_RUN.with_changes(light=light), period=row.parameter)
        largest = max(np.asarray(cycle.multipliers), key=abs)
        assert abs(row.multiplier - largest) < 2e-3, row.parameter
    r = pc.entrainment_region(LD_RUN, periods=(18, 32), intensities=(0.6, 1.2))
    assert set(r.edges.columns) == {"edge", "kind", "period_h", "intensity", "theta",
                                    "bounds_region"}
    assert len(r.ends) == 2 and all(a.kind == b.kind == "bound" for a, b in r.ends)
    assert r.edge_period(0, 1.0) == pytest.approx(folds[0], abs=1e-3)
    assert r.edge_period(1, 1.0) == pytest.approx(folds[1], abs=1e-3)
    assert math.isnan(r.edge_period(0, 5.0))
    emap = pexa.entrainment_map(LD_RUN, periods=np.linspace(18, 32, 5),
                                intensities=np.linspace(0.6, 1.2, 3), photoperiods=12, days=20)
    drawn = r.draw(tmp_path / "region.png", entrainment_map=emap)
    assert len(drawn["edges"]) == 2 and (tmp_path / "region.png").stat().st_size > 10000
    lines = e.draw(tmp_path / "entrained.png")
    assert set(lines[0]["stable"]) == {True, False}  # the stable part, and the two past it
    assert not list(tmp_path.glob(".*pexa-tmp"))


def test_a_branch_and_its_equilibria_in_one_figure(tmp_path, equilibria):
    b = pc.cycles(DD_RUN, parameter=50, bounds=(0.15, 2.93))
    data = b.draw(tmp_path / "b.png", column=1, with_branches=[equilibria])
    assert [d["kind"] for d in data] == ["cycles", "equilibria"]
    assert [k for k, _ in data[0]["points"]] == ["fold"] * 4
    assert (tmp_path / "b.png").stat().st_size > 20000


def test_special_points_close_together_keep_their_labels_apart():
    from pexa.plot.continuation_figure import _place_labels, plt
    fig, ax = plt.subplots(figsize=(4, 3))
    ax.set_xlim(0, 10)
    ax.set_ylim(0, 10)
    # Three points within a few points of one another, and one met by two branches.
    marks = [(ax, 2.0, 5.0, "F"), (ax, 2.1, 5.05, "H"), (ax, 2.3, 4.8, "F"),
             (ax, 8.0, 5.0, "H"), (ax, 8.0, 5.0, "H")]
    _place_labels(fig, marks)
    fig.canvas.draw()
    texts = ax.texts
    assert [t.get_text() for t in texts] == ["F", "H", "F", "H"]
    boxes = [t.get_window_extent() for t in texts]
    assert not any(a.overlaps(b) for i, a in enumerate(boxes) for b in boxes[i + 1:])
    plt.close(fig)


@pytest.mark.parametrize("call, text", [
    (lambda: pc.cycles(DD_RUN, parameter=0, bounds=(0, 1)), "parameter: 0 is outside"),
    (lambda: pc.cycles(DD_RUN, parameter="lite", bounds=(0, 1)), "parameter: .*'light'"),
    (lambda: pc.cycles(DD_RUN, parameter=50), "bounds: needs"),
    (lambda: pc.cycles(DD_RUN, parameter=50, bounds=(1, 0.5)), "give the smaller end first"),
    (lambda: pc.cycles(DD_RUN, parameter=50, bounds=(1, 2)), "bounds: the run's P\\(50\\)"),
    (lambda: pc.cycles(DD_RUN, parameter=50, bounds=(0.5, 1), step=2), "step: a fraction"),
    (lambda: pc.cycles(DD_RUN, parameter=50, bounds=(0.5, 1), cycle="c"), "cycle: needs"),
    (lambda: pc.cycles(LD_RUN, parameter=50, bounds=(0.5, 1)), "constant inputs"),
    (lambda: pc.cycles("examples/demo-dd", bounds=(0.5, 1)), "run: needs a pexa.Run"),
    (lambda: pc.equilibria(DD_RUN, parameter=50, bounds=(0.5, 1), max_points=0), "max_points"),
    (lambda: pc.equilibria(DD_RUN, parameter=50, bounds=(0.5, 1), max_points=10**9),
     "max_points 1000000000 could take .* MB: more than"),
    (lambda: pc.entrainment(LD_RUN, vary="colour", bounds=(20, 28)), "vary: one of"),
    (lambda: pc.entrainment(LD_RUN, schedule={"period": 24}, bounds=(20, 28)), "schedule"),
    (lambda: pc.LightCycle(photoperiod=30), "photoperiod: 30 h"),
    (lambda: pc.entrainment_region(LD_RUN, periods=(20, 28)), "give one of them"),
    (lambda: pc.entrainment_region(LD_RUN, intensities=(1, 2), photoperiods=(8, 12)),
     "give one of them"),
])
def test_refusals_name_the_argument(call, text):
    with pytest.raises(pexa.Error, match=text):
        call()


def test_refusals_of_a_branch(equilibria, tmp_path):
    b = pc.cycles(DD_RUN, parameter=50, bounds=(0.6, 0.8))
    with pytest.raises(pexa.Error, match="column: a column"):
        b.draw(tmp_path / "x.png", column=14)
    with pytest.raises(pexa.Error, match="no Hopf points"):
        b.cycles_from(equilibria.points[0])
    with pytest.raises(pexa.Error, match="one of this branch's points"):
        equilibria.cycles_from(b)
    with pytest.raises(pexa.Error, match="draw one parameter at a time"):
        b.draw(tmp_path / "x.png", with_branches=[pc.cycles(DD_RUN, parameter=56,
                                                             bounds=(2.8, 3.0))])
    assert not (tmp_path / "x.png").exists()


def test_ctrl_c_stops_a_branch(time_bound):
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        pc.entrainment_region(LD_RUN, periods=(16, 34), intensities=(0.05, 2.0))
    assert time.monotonic() - start < 2
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def tool(*args, cwd=None):
    return subprocess.run([sys.executable, str(SOURCE / "tools" / "pexa-continue"),
                           *map(str, args)], capture_output=True, text=True, timeout=300, cwd=cwd)


def test_pexa_continue_writes_its_tables_and_figure(tmp_path):
    out = tool(DD, "--parameter", 50, "--bounds", "0.15:2.93", "--equilibria", "--out",
               tmp_path / "o")
    assert out.returncode == 0, out.stderr
    assert "fold at P(50) = 2.5754" in out.stdout and "supercritical" in out.stdout
    files = {p.name for p in (tmp_path / "o").iterdir()}
    assert files == {"branch.csv", "equilibria.csv", "special_points.csv", "branch.png"}
    sp = pd.read_csv(tmp_path / "o" / "special_points.csv")
    assert list(sp["kind"]).count("fold") == 4 and list(sp["kind"]).count("hopf") == 2
    assert len(pd.read_csv(tmp_path / "o" / "branch.csv")) > 50


@pytest.mark.parametrize("args, message", [
    (["--parameter", 50, "--bounds", "2:1"], "give the smaller end first"),
    (["--parameter", 50], "needs --parameter and --bounds"),
    (["--parameter", "x", "--bounds", "0:1"], "neither a parameter number"),
    (["--entrainment", "--intensities", "0:1"], "needs --periods"),
    (["--entrainment", "--periods", "20:28", "--parameter", 50], "not --parameter"),
    (["--parameter", 50, "--bounds", "0.5:1", "--periods", "20:28"], "is for --entrainment"),
    (["--entrainment", "--periods", "10:28", "--photoperiod", 12], "shorter than the shortest"),
])
def test_pexa_continue_refuses_bad_options_writing_nothing(tmp_path, args, message):
    out = tool(DD, *args, "--out", tmp_path / "o", cwd=tmp_path)
    assert out.returncode == 2 and message in out.stderr, out.stderr
    assert list(tmp_path.iterdir()) == []


def test_pexa_continue_refuses_a_target_that_is_not_a_file(tmp_path):
    (tmp_path / "o" / "branch.png").mkdir(parents=True)
    out = tool(DD, "--parameter", 50, "--bounds", "0.6:0.8", "--out", tmp_path / "o")
    assert out.returncode == 1 and "branch.png" in out.stderr and "directory" in out.stderr
    assert {p.name for p in (tmp_path / "o").iterdir()} == {"branch.png"}
