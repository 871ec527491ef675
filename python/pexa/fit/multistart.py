"""The multistart fit: starts drawn in the bounds (a Latin hypercube in the search
coordinates, reproducible from its seed; the first start at the runs' own values), each a
bounded trust-region least-squares search (SciPy's least_squares, method "trf", with the exact
Jacobian), run on worker processes of this machine (pexa.fit.workers) or as tasks of a Dask
cluster. A start's search does not depend on where it runs, so both give the same result.
"""

import os
from concurrent.futures import ThreadPoolExecutor
from contextlib import nullcontext

import numpy as np

from .. import memory
from ..arguments import Error, whole_number


# Seconds between the progress reports of a fit while no search ends.
HEARTBEAT = 1.0


class Session:
    """One search's view of a problem in search coordinates, over the free parameters (the
    others held at `fixed`, search coordinates of every fitted parameter): the residuals and
    their Jacobian, the last evaluation kept so that the Jacobian at the point just evaluated
    does not simulate twice its values' runs alone."""

    def __init__(self, problem, fixed, free=None, threads=1, pool=None):
        self.problem, self.pool = problem, pool
        self.z = np.array(fixed, dtype=float)
        self.free = np.arange(len(self.z)) if free is None else np.asarray(free)
        self.threads = threads
        self._key, self._ev = None, None
        self.last_notes = []

    def full(self, zf):
        z = self.z.copy()
        z[self.free] = zf
        return z

    def _evaluate(self, zf, derivatives):
        key = np.asarray(zf, dtype=float).tobytes()
        if key != self._key or (derivatives and self._ev.jacobian is None):
            values = self.problem.from_search(self.full(zf))
            self._ev = self.problem.evaluate(values, derivatives, threads=self.threads,
                                             pool=self.pool)
            self._key = key
            self._values = values
        return self._ev

    def residuals(self, zf):
        ev = self._evaluate(zf, False)
        self.last_notes = ev.all_notes()
        return self.problem._residuals(ev)[0]

    def jacobian(self, zf):
        ev = self._evaluate(zf, True)
        J = self.problem._residuals(ev)[1]
        chain = np.where(self.problem.log, self._values, 1.0)
        return (J * chain)[:, self.free]


def search(problem, z0, free=None, threads=1, pool=None, **options):
    """One bounded least-squares search from the search coordinates z0 (of every fitted
    parameter; only those of `free` move): a dict of its outcome. pool: an executor for the
    conditions of each evaluation."""
    from scipy.optimize import least_squares

    lo, hi = problem.search_bounds()
    session = Session(problem, z0, free, threads, pool)
    f = session.free
    start = np.clip(np.asarray(z0, dtype=float)[f], lo[f], hi[f])
    options.setdefault("method", "trf")
    res = least_squares(session.residuals, start, jac=session.jacobian, bounds=(lo[f], hi[f]),
                        **options)
    end = session.full(res.x)
    session.residuals(res.x)  # the notes of the end point
    status, success = str(res.message), bool(res.success)
    lost = int(session._ev.lost.sum())
    if lost:  # stuck where conditions fail: no fit, whatever the optimiser's criteria say
        status, success = f"ended where the model fails for {lost} measurement(s)", False
    return dict(start=problem.from_search(np.asarray(z0, dtype=float)),
                end=problem.from_search(end), z=end, objective=float(res.cost),
                iterations=int(res.njev or 0), evaluations=int(res.nfev),
                status=status, success=success, lost=lost,
                note="; ".join(dict.fromkeys(session.last_notes)))


def start_points(problem, starts, seed):
    """The search coordinates of each start: the runs' values first, then a Latin hypercube
    over the bounds."""
    from scipy.stats import qmc

    lo, hi = problem.search_bounds()
    first = np.clip(problem.to_search(problem.x0), lo, hi)
    points = [first]
    if starts > 1:
        sample = qmc.LatinHypercube(d=len(lo), seed=np.random.default_rng(seed)).random(
            starts - 1)
        points += list(lo + sample * (hi - lo))
    return np.array(points)


def _task(problem, z0, options):
    """A start's search on a Dask worker (inner ensembles on one thread)."""
    return search(problem, z0, threads=1, **options)


def _worker_setup(shared):
    """In a worker process: the problem, a pool for its conditions, the search options."""
    problem, inner, options = shared
    pool = ThreadPoolExecutor(max_workers=inner) if inner > 1 else None
    return problem, pool, options


def _worker_search(state, z0):
    problem, pool, options = state
    return search(problem, z0, threads=1, pool=pool, **options)


# What a worker process takes beside the parent's (an interpreter with numpy, pandas, SciPy
# and the package loaded, and a search's evaluations).
WORKER_BYTES = 300 * 2**20


def _local(problem, points, threads, report, options):
    """The searches on this machine: in one process when one thread is asked for, else on
    worker processes (no more than the starts, nor than the memory holds), a search at a time
    each, the conditions of its evaluations shared out among threads of the worker's own
    (workers.inner_threads)."""
    workers = min(threads, len(points))
    share = memory.limit()
    if share:
        workers = max(1, min(workers, share // WORKER_BYTES))
    out = [None] * len(points)
    if workers <= 1:
        with ThreadPoolExecutor(max_workers=threads) if threads > 1 else nullcontext() as pool:
            for i, z0 in enumerate(points):
                out[i] = search(problem, z0, threads=1, pool=pool, **options)
                report(out[i])
        return out
    from .workers import Workers, inner_threads
    with Workers(workers, _worker_setup, (problem, inner_threads(threads, workers),
                                          options)) as pool:
        for i, outcome in pool.run(_worker_search, [(z0,) for z0 in points],
                                   timeout=HEARTBEAT, idle=lambda: report(None)):
            out[i] = outcome
            report(outcome)
    return out


def _cluster(client, problem, points, report, options):
    from dask.base import tokenize
    from distributed import wait as wait_for

    token = tokenize(problem.params, problem.measurements, points, options)
    [shared] = client.scatter([problem], broadcast=True, hash=False)
    futures = [client.submit(_task, shared, z0, options, key=f"pexa-fit-{token}-{i}",
                             pure=False) for i, z0 in enumerate(points)]
    order = {f.key: i for i, f in enumerate(futures)}
    out = [None] * len(points)
    try:
        pending = set(futures)
        while pending:
            try:
                done, pending = wait_for(pending, timeout=HEARTBEAT, return_when="FIRST_COMPLETED")
            except TimeoutError:
                report(None)
                continue
            for f in sorted(done, key=lambda f: order[f.key]):
                out[order[f.key]] = f.result()
                report(out[order[f.key]])
    except BaseException:
        client.cancel(futures)
        raise
    finally:
        for f in futures:
            f.release()
    return out


def multistart(problem, starts=20, seed=0, threads=None, client=None, progress=None,
               **options):
    """The outcomes of `starts` searches (see the module's text), in start order.
    progress: a function progress(done, total, best_objective) called on this thread as the
    searches end, and every HEARTBEAT seconds meanwhile (best_objective inf before the first
    ends); an exception it raises stops the searches and comes out of the fit. options go to
    scipy.optimize.least_squares (e.g. max_nfev)."""
    starts = whole_number("starts", starts)
    if starts < 1:
        raise Error(f"starts: needs one start or more, not {starts}")
    if threads is not None and whole_number("threads", threads) < 1:
        raise Error(f"threads: needs one or more, not {threads}")
    if progress is not None and not callable(progress):
        raise Error("progress: needs a function progress(done, total, best_objective)")
    # The starts' points and outcomes (start, end and search values of each parameter).
    memory.check(f"starts: {starts} starts", 8 * starts * (4 * len(problem.params) + 16),
                 "ask for fewer starts")
    points = start_points(problem, starts, seed)
    done, best = [0], [np.inf]

    def report(outcome):
        if outcome is not None:
            done[0] += 1
            best[0] = min(best[0], outcome["objective"])
        if progress is not None:
            progress(done[0], starts, best[0])

    if client is not None:
        return _cluster(client, problem, points, report, options)
    return _local(problem, points, threads or os.cpu_count() or 1, report, options)
