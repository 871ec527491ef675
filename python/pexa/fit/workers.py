"""Worker processes of this machine, for work that would hold the interpreter lock too much to
share out among threads (the searches of a fit spend a good part of their time in Python).

    with Workers(4, setup, shared) as pool:          # setup(shared) runs once in each
        for index, result in pool.run(call, tasks):  # call(state, *task) in some worker
            ...

Each worker is a fresh interpreter running this module (`python -m pexa.fit.workers`) with
the parent's module path, so it imports the same package; it is neither forked from the
parent (whose threads may hold locks) nor started by re-importing the parent's main script.
Tasks and results travel pickled over its standard input and a copy of its standard output
(whose descriptor then writes to standard error, so that nothing printed in a worker is taken
for a result). A worker ignores Ctrl-C; the parent stops its workers when it is interrupted or
a task fails, and a worker whose parent is gone finds its input closed and ends.
"""

import os
import pickle
import queue
import signal
import struct
import subprocess
import sys
import threading

_HEADER = struct.Struct("<Q")


def _send(stream, message):
    data = pickle.dumps(message, protocol=pickle.HIGHEST_PROTOCOL)
    stream.write(_HEADER.pack(len(data)) + data)
    stream.flush()


def _receive(stream):
    header = stream.read(_HEADER.size)
    if len(header) < _HEADER.size:
        return None
    (size,) = _HEADER.unpack(header)
    data = stream.read(size)
    if len(data) < size:
        return None
    return pickle.loads(data)


def inner_threads(threads, workers):
    """The threads each of `workers` workers may run its work on when `threads` are to be
    busy: twice its share, so that the last workers at work keep more of the cores busy when
    the others are done, while all at work do not crowd them much."""
    return max(1, -(-2 * threads // workers))


class WorkerFailed(Exception):
    """A worker ended without answering (killed, or out of memory)."""


class Workers:
    """`count` worker processes, each having run setup(shared) once; run() hands out tasks."""

    def __init__(self, count, setup, shared):
        self._procs = []
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p and os.path.isdir(p))
        try:
            for _ in range(count):
                proc = subprocess.Popen([sys.executable, "-m", __name__], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
                self._procs.append(proc)
                _send(proc.stdin, (setup, shared))
        except BaseException:
            self.close(stop=True)
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def run(self, call, tasks, timeout=None, idle=None):
        """Yields (index, result) of call(state, *task) for each task, as they end (one worker
        a task at a time). idle(): called every `timeout` seconds while none ends. A task's
        exception is raised here, after the workers are stopped."""
        todo = queue.Queue()
        for i, task in enumerate(tasks):
            todo.put((i, task))
        done = queue.Queue()

        def feed(proc):
            while True:
                try:
                    i, task = todo.get_nowait()
                except queue.Empty:
                    return
                try:
                    _send(proc.stdin, (call, task))
                    answer = _receive(proc.stdout)
                except (OSError, ValueError):
                    answer = None
                done.put((i, answer))
                if answer is None or answer[0] != "ok":
                    return

        feeders = [threading.Thread(target=feed, args=(p,), daemon=True) for p in self._procs]
        for f in feeders:
            f.start()
        try:
            for _ in range(len(tasks)):
                while True:
                    try:
                        i, answer = done.get(timeout=timeout)
                        break
                    except queue.Empty:
                        if idle is not None:
                            idle()
                if answer is None:
                    raise WorkerFailed(f"a worker process ended without answering task {i}")
                if answer[0] != "ok":
                    raise answer[1]
                yield i, answer[1]
        except BaseException:
            self.close(stop=True)
            raise
        finally:
            for f in feeders:
                f.join(timeout=5)

    def close(self, stop=False):
        """Ends the workers: idle ones end when their input closes; with `stop` (an
        interrupt, a failed task) every one is killed at once, whatever it is doing."""
        for proc in self._procs:
            if stop and proc.poll() is None:
                proc.kill()
            try:
                proc.stdin.close()
            except OSError:
                pass
        for proc in self._procs:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout=5)
            if proc.stdout is not None:
                proc.stdout.close()
        self._procs = []


def _serve():
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the parent stops its workers
    out = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    stdin = sys.stdin.buffer
    first = _receive(stdin)
    if first is None:
        return
    setup, shared = first
    state = setup(shared)
    while True:
        message = _receive(stdin)
        if message is None:
            return
        call, task = message
        try:
            result = ("ok", call(state, *task))
        except Exception as e:  # handed to the parent, which raises it
            result = ("error", e)
        _send(out, result)


if __name__ == "__main__":
    _serve()
