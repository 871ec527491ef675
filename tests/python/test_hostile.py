"""The doors of the package under hostile input: every case ends quickly in a pexa.Error that
names what is wrong (a tool: its one-line message and a failing status, no traceback), and
nothing that is not a regular file is ever replaced. The devices and pipes are made in a
temporary folder; /dev/null is only a target that must be refused."""

import fcntl
import os
from pathlib import Path
import pickle
import re
import signal
import stat
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import pexa
from pexa import atomic, light
from pexa.scan_file import read_scan_csv
from cli import SOURCE

DEMO, DD = SOURCE / "examples" / "demo", SOURCE / "examples" / "demo-dd"
LD_RUN, DD_RUN = pexa.load_run(DEMO), pexa.load_run(DD)
NAN = float("nan")


@pytest.fixture
def odd(tmp_path):
    """A folder of what is not a regular file: a named pipe, links to /dev/null and /dev/zero,
    a folder; each is still what it was after the test."""
    d = tmp_path / "odd"
    d.mkdir()
    os.mkfifo(d / "fifo")
    (d / "null").symlink_to("/dev/null")
    (d / "zero").symlink_to("/dev/zero")
    (d / "dir").mkdir()
    yield d
    assert stat.S_ISFIFO(os.lstat(d / "fifo").st_mode)
    assert os.readlink(d / "null") == "/dev/null" and os.readlink(d / "zero") == "/dev/zero"
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode)
    assert (d / "dir").is_dir() and not list((d / "dir").iterdir())


def _result_folder(d, time_file=None):
    d.mkdir()
    (d / "m.ops").write_text("1\n")
    (d / "Data.txt").write_text("1\t\n2\t\n")
    if time_file is None:
        (d / "Time.txt").write_text("0\n1\n")
    else:
        (d / "Time.txt").symlink_to(time_file)
    return d


def _scan(**columns):
    return pd.DataFrame(columns)


# name -> (call(odd, tmp), the pexa.Error's message as a regular expression)
CASES = {
    # Output targets: refused, naming them, before anything is written or run.
    "light to a pipe": (lambda o, t: light.write_ld(light.darkness(), o / "fifo"),
                        "fifo: cannot write it: it is a named pipe"),
    "light to a link to a device": (lambda o, t: light.write_ld(light.darkness(), o / "null"),
                                    "it is a character device, not a regular file"),
    "light to a folder": (lambda o, t: light.write_ld(light.darkness(), o / "dir"),
                          "it is a directory"),
    "light into no folder": (lambda o, t: light.write_ld(light.darkness(), t / "no" / "LD.txt"),
                             "the folder .* does not exist"),
    "a pair naming one file twice": (
        lambda o, t: atomic.write_together([(t / "a", lambda p: None, "--csv"),
                                            (t / "." / "a", lambda p: None, "--png")]),
        "--png: .*: the same file as --csv"),
    "a figure to a device": (
        lambda o, t: pexa.actogram(LD_RUN.simulate(48)).draw(o / "null"),
        "character device"),
    "trajectories into a file": (
        lambda o, t: (t / "f").write_text("") or pexa.ensemble(DD_RUN, _scan(P50=[1.0]), 24,
                                                              trajectories=t / "f"),
        "trajectories: .*: cannot write into it: it is a regular file, not a folder"),
    "an archive's name taken by a device": (
        lambda o, t: (t / "runs").mkdir() or (t / "runs" / "runs-000000000.npz").symlink_to(
            "/dev/null") or pexa.ensemble(DD_RUN, _scan(P50=[1.0]), 24, trajectories=t / "runs"),
        "runs-000000000.npz\": it is not a regular file"),
    # Inputs that are not files: refused before a byte is read.
    "variations from a pipe": (lambda o, t: read_scan_csv(o / "fifo", 71, 13),
                               "cannot read it: it is a named pipe"),
    "variations from /dev/zero": (lambda o, t: read_scan_csv(o / "zero", 71, 13),
                                  "it is a character device"),
    "variations from a folder": (lambda o, t: read_scan_csv(o / "dir", 71, 13),
                                 "it is a directory"),
    "results with a pipe for Time.txt": (
        lambda o, t: pexa.read_results(_result_folder(t / "r", o / "fifo")),
        "Time.txt: cannot read it: it is a named pipe"),
    # Memory: refused before the work, saying what to change.
    "a seed run of a million days": (lambda o, t: pexa.free_running_cycle(DD_RUN, days=1e6),
                                     "1e\\+06 days.*lower days"),
    "cycles of a nanosecond": (lambda o, t: light.ld_cycle(30, period=1e-9, photoperiod=0),
                               "period 1e-09 h .* rows would take .* raise the period"),
    "an entrainment map of nanosecond cycles": (
        lambda o, t: pexa.entrainment_map(LD_RUN, periods=[1e-9], photoperiods=[0]),
        "a quarter of this machine's memory.*longer periods"),
    "a billion actogram bins a day": (
        lambda o, t: pexa.actogram(LD_RUN, tmax=240, bin_hours=24 / 1e9),
        "bin_hours: 10 days of 1000000000 bins .* wider bins"),
    "a billion pulses": (lambda o, t: pexa.prc(DD_RUN, phases=10**9), "phases: 1000000000 pulses"),
    "ten thousand years of shift work": (lambda o, t: light.shift_work(days=1e12),
                                         "days 1e\\+12"),
    "a scan of ten million variations": (
        lambda o, t: pexa.ensemble(DD_RUN, _scan(P50=np.ones(10**7)), 24),
        "the scan of 10000000 variations: a table of 130000000 rows"),
    # Nothing falsely ok.
    "a state perturbation at NaN": (
        lambda o, t: LD_RUN.with_changes(state_perturbations=[(1, NAN, 2, "f")]).simulate(24),
        "state perturbation 1: its time is not a number"),
    "light rows out of order": (lambda o, t: LD_RUN.with_changes(light=[(0, 1), (12, 0), (6, 1)]),
                                "light: row 3: its time 6 comes before 12"),
    "a light row at NaN": (lambda o, t: LD_RUN.with_changes(light=[(0, 1), (NAN, 0)]),
                           "light: row 2: its time, nan"),
    "a NaN light value": (lambda o, t: LD_RUN.with_changes(light=[(0, 1), (12, NAN)]),
                          "light: row 2: light value 1, nan"),
    "light out of order in a scan": (
        lambda o, t: pexa.ensemble(DD_RUN, pd.DataFrame(
            {"light": pd.Series([np.array([[0, 1], [12, 0], [6, 1.0]])], dtype=object)}), 24),
        "column light, row 1: row 3: its time 6"),
    "a cycle that is an equilibrium": (
        lambda o, t: pexa.free_running_cycle(DD_RUN.with_changes(params={37: 0})),
        "ended on an equilibrium, not a cycle"),
    "an entrainment tolerance of NaN": (lambda o, t: pexa.entrainment_map(LD_RUN, tolerance=NAN),
                                        "tolerance: needs a positive number"),
    "a jet lag tolerance of NaN": (lambda o, t: pexa.jetlag(LD_RUN, tolerance=NAN),
                                   "tolerance: needs a positive number"),
    "an actogram threshold of NaN": (lambda o, t: pexa.actogram(LD_RUN, tmax=48, threshold=NAN),
                                     "threshold: needs a finite number"),
    "a parameter with a pole": (lambda o, t: LD_RUN.with_changes(params={8: -1.0}).simulate(48),
                                "traced to P\\(8\\) = -1: the term y\\(1\\) / \\(y\\(1\\) \\+ P"),
    # Every error a pexa.Error naming its argument.
    "a run folder that is a number": (lambda o, t: pexa.load_run(5), "folder: needs the path"),
    "a result folder that is a number": (lambda o, t: pexa.read_results(5),
                                         "folder: needs the path"),
    "a summary of NaN days": (lambda o, t: pexa.rhythm.summarise(LD_RUN.simulate(48), days=NAN),
                              "days: needs a whole number"),
    "a jet lag of period 0": (lambda o, t: pexa.jetlag(LD_RUN, period=0), "^period: "),
    "a scan naming a column twice": (
        lambda o, t: pexa.ensemble(DD_RUN, pd.DataFrame([[1.0, 2.0]], columns=["P50", "P50"]), 24),
        "column P50: the scan names it twice"),
    "a boolean scan column": (lambda o, t: pexa.ensemble(DD_RUN, _scan(P50=[True]), 24),
                              "column P50: needs real numbers, not values of type bool"),
    "a complex scan column": (lambda o, t: pexa.ensemble(DD_RUN, _scan(P50=[1 + 2j]), 24),
                              "type complex"),
    "a boolean scan cell": (
        lambda o, t: pexa.ensemble(DD_RUN, pd.DataFrame({"P50": [1.0, True]}, dtype=object), 24),
        "column P50, row 2: True is not a real number"),
}


@pytest.mark.parametrize("name", CASES)
def test_hostile_input_ends_in_a_clear_error(name, odd, tmp_path, time_bound):
    call, message = CASES[name]
    start = time.monotonic()
    with pytest.raises(pexa.Error, match=message):
        call(odd, tmp_path)
    assert time.monotonic() - start < 20, "refused, but only after the work"


def test_a_scan_file_may_start_with_a_byte_order_mark(tmp_path):
    path = tmp_path / "v.csv"
    path.write_bytes(b"\xef\xbb\xbfP50,y1\n1.5,2\n")
    scan = read_scan_csv(path, 71, 13)
    assert list(scan.columns) == ["P50", "y1"] and scan["P50"][0] == 1.5


def test_the_arrays_of_runs_results_and_cycles_cannot_be_made_writable():
    res = LD_RUN.simulate(24)
    cycle = pexa.free_running_cycle(DD_RUN)
    again = pickle.loads(pickle.dumps(LD_RUN))
    arrays = [LD_RUN.params, LD_RUN.states, LD_RUN.light, again.params, res.t, res.data,
              res.light, pexa.Result(res.t, res.data, res.operations).data, cycle.multipliers,
              cycle.start, LD_RUN.with_changes(params={50: 2.0}).params]
    for a in arrays:
        with pytest.raises(ValueError):
            a.setflags(write=True)
        with pytest.raises(ValueError):
            a[0] = 5
    assert LD_RUN.simulate(24).data.tobytes() == res.data.tobytes()


def test_a_set_of_files_is_put_in_place_whole_or_not_at_all(tmp_path):
    csv, png = tmp_path / "t.csv", tmp_path / "f.png"
    csv.write_text("old")

    def broken(tmp):
        Path(tmp).write_text("half")
        raise RuntimeError("the figure failed")

    with pytest.raises(RuntimeError):
        atomic.write_together([(csv, lambda tmp: Path(tmp).write_text("new"), "--csv"),
                               (png, broken, "--png")])
    assert csv.read_text() == "old" and not png.exists()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["t.csv"], "a temporary was left"
    atomic.write_together([(csv, lambda tmp: Path(tmp).write_text("new"), None),
                           (png, lambda tmp: Path(tmp).write_text("png"), None)])
    assert csv.read_text() == "new" and png.read_text() == "png"


def test_a_figure_drawn_into_a_temporary_is_written_into_it_under_its_lock(tmp_path):
    # A tool hands the temporary of its figure to a drawer that puts its file in place
    # itself: the drawer writes the temporary straight, and no one can take it for a stale one.
    target = tmp_path / "f.png"

    def draw(tmp):
        inode = os.stat(tmp).st_ino
        atomic.write_atomically(tmp, lambda inner: Path(inner).write_text(f"into {inner}"))
        assert os.stat(tmp).st_ino == inode and Path(tmp).read_text() == f"into {tmp}"
        atomic.remove_stale_temporaries(target)
        assert Path(tmp).exists()

    atomic.write_atomically(target, draw)
    assert target.read_text().startswith(f"into {tmp_path}/.f.png.")
    assert [p.name for p in tmp_path.iterdir()] == ["f.png"]


def test_temporaries_a_killed_writer_left_are_removed_by_the_next_write(tmp_path):
    target = tmp_path / "LD.txt"
    stale = tmp_path / ".LD.txt.0badcafe.pexa-tmp"
    stale.write_text("left by a killed writer")
    live = tmp_path / ".LD.txt.12345678.pexa-tmp"
    live.write_text("a writer at work")
    other = tmp_path / ".Time.txt.0badcafe.pexa-tmp"
    other.write_text("another file's")
    with open(live) as held:  # a writer at work holds its temporary's lock
        fcntl.flock(held, fcntl.LOCK_EX)
        light.write_ld(light.darkness(), target)
        assert not stale.exists() and live.exists() and other.exists()
        assert target.read_text() == "0.0 0.0\n"
        # A writer killed in the middle leaves its temporary, named so that the next one
        # finds it.
        script = ("import os, pexa.atomic as a\n"
                  f"a.write_atomically({str(target)!r}, lambda tmp: os.kill(os.getpid(), 9))\n")
        subprocess.run([sys.executable, "-c", script], timeout=60)
        left = [p.name for p in tmp_path.iterdir() if p.name.startswith(".LD.txt.")]
        assert len(left) == 2 and live.name in left
        light.write_ld(light.constant(1), target)
        assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".LD.txt.")] == [live.name]

def _interrupt_after(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@pytest.mark.parametrize("call", [
    lambda: LD_RUN.simulate(1e6),
    lambda: pexa.free_running_cycle(DD_RUN, days=3e4),
    # Runs of some seconds each: the ones under way stop too.
    lambda: pexa.ensemble(DD_RUN, pd.DataFrame({"P50": [0.1, 0.2]}), 5e5, threads=2,
                          progress=False)], ids=["simulate", "cycle", "ensemble"])
def test_ctrl_c_stops_a_long_call_and_leaves_the_interpreter_usable(call, time_bound):
    _interrupt_after(0.3)
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        call()
    assert time.monotonic() - start < 2
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert len(LD_RUN.simulate(24)) == 569


def _tool(name, *args, cwd):
    return subprocess.run([sys.executable, str(SOURCE / "tools" / name), *map(str, args)],
                          cwd=cwd, capture_output=True, text=True, timeout=120)


# name -> (tool and arguments, the last line of its stderr as a regular expression); {odd}
# is the folder of odd files, {tmp} the test's folder.
TOOL_CASES = {
    # The outputs are checked first: an input that would fail (a run folder that does not
    # exist, variations from a pipe) is not reached.
    "study: the figure to a folder": (
        ["pexa-study", "prc", "{tmp}/none", "--png", "{odd}/dir", "--csv", "{tmp}/t.csv"],
        "--png: .*dir: cannot write it: it is a directory"),
    "study: one file for both": (["pexa-study", "prc", "{tmp}/none", "--csv", "{tmp}/x",
                                  "--png", "{tmp}/x"], "--png: .*: the same file as --csv"),
    "study: the figure to a device": (["pexa-study", "entrain", "{tmp}/none", "--png",
                                       "{odd}/null"], "character device"),
    "study: a tolerance of NaN": (["pexa-study", "entrain", DEMO, "--tolerance", "nan"],
                                  "--tolerance: 'nan' is not a finite number"),
    "study: a grid of a billion periods": (["pexa-study", "entrain", DEMO, "--periods", "20",
                                            "28", "1e9"], "--periods: 1e\\+09 values would"),
    "study: a period of 0": (["pexa-study", "jetlag", DEMO, "--period", "0"], "period: needs"),
    "ensemble: the table to a folder": (["pexa-ensemble", DD, "{odd}/fifo", "--tmax", "24", "-o",
                                         "{odd}/dir"], "-o: .*: it is a directory"),
    "ensemble: variations from a pipe": (["pexa-ensemble", DD, "{odd}/fifo", "--tmax", "24"],
                                         "fifo: cannot read it: it is a named pipe"),
    "ensemble: variations from /dev/zero": (["pexa-ensemble", DD, "{odd}/zero", "--tmax", "24"],
                                            "it is a character device"),
    "cycle: the figure to a device": (["pexa-cycle", "{tmp}/none", "--plot", "{odd}/null"],
                                      "--plot: .*: it is a character device"),
    "cycle: tables into a pipe": (["pexa-cycle", DD, "--csv", "{odd}/fifo"],
                                  "--csv: .*: it is a named pipe, not a folder"),
    "plot-run: the figure to a folder": (["plot-run", "{tmp}/r", "-o", "{odd}/dir"],
                                         "-o: .*: it is a directory"),
}


@pytest.mark.parametrize("name", TOOL_CASES)
def test_hostile_tool_arguments_end_in_one_line(name, odd, tmp_path):
    args, message = TOOL_CASES[name]
    _result_folder(tmp_path / "r")
    args = [str(a).format(odd=odd, tmp=tmp_path) for a in args]
    done = _tool(*args, cwd=tmp_path)
    assert done.returncode in (1, 2), done.stderr
    assert "Traceback" not in done.stderr
    assert re.search(message, done.stderr.strip().splitlines()[-1]), done.stderr
    made = {p.name for p in tmp_path.iterdir()} - {"odd", "r"}
    assert not made, f"written before the check: {made}"


def test_a_failure_a_tool_did_not_foresee_is_one_line(monkeypatch, capsys):
    import pexa.cli
    import pexa.cli.cycle

    def broken(argv):
        raise RuntimeError("something unforeseen")

    monkeypatch.setattr(pexa.cli.cycle, "main", broken)
    assert pexa.cli.run("pexa-cycle", []) == 1
    assert capsys.readouterr().err == "pexa-cycle: RuntimeError: something unforeseen\n"
