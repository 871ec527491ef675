"""Profile likelihoods: how well the data fix one parameter. The parameter is held at values
stepping out from the optimum on both sides, the others fitted again at each (from the values
of the step before); the 95 % confidence interval is where the profile stays within
chi2(1, 0.95) / 2 = 1.92 of the optimum (of half the sum of squared residuals). A side where
the profile stays below that up to the bound is open: the data do not bound the parameter
there (it is not identifiable from them).

Steps are taken in the search coordinates (log space by default): the first from the
curvature at the optimum (the step at which the quadratic model of the objective rises by a
quarter of the threshold), doubled while the profile rises by less than an eighth of the
threshold per step and shortened when it rises by more than half of it, so that a flat
profile reaches its bound within its points and a steep one is sampled finely; a side goes on
past the threshold up to 2.5 times it. The crossing of the threshold is placed by the secant
method on re-fitted points.
"""

from concurrent.futures import ThreadPoolExecutor
from contextlib import nullcontext
import os

import numpy as np
import pandas as pd

from ..arguments import Error, whole_number
from .multistart import search

THRESHOLD = 1.92  # chi2(1, 0.95) / 2: the 95 % interval of half the sum of squares
_REFINE = 3       # secant steps on a crossing
_BEYOND = 2.5     # a side goes on past its crossing up to this many thresholds


class Profile:
    """The profile of one parameter.

    param      the parameter number
    table      one row per point, by value: value, objective, delta (objective minus the
               optimum's), the other fitted parameters P<k> and note
    interval   (low, high) of the 95 % confidence interval; None on a side where the profile
               stays below the threshold up to the bound
    optimum    the parameter's value at the optimum; threshold 1.92
    """

    def __init__(self, param, table, interval, optimum, objective):
        self.param, self.table, self.interval = param, table, interval
        self.optimum, self.objective, self.threshold = optimum, objective, THRESHOLD

    def __repr__(self):
        lo, hi = (f"{v:.6g}" if v is not None else "open" for v in self.interval)
        return f"<pexa.Profile P({self.param}) at {self.optimum:.6g}: 95 % interval [{lo}, {hi}]>"

    @property
    def identifiable(self):
        return None not in self.interval

    def draw(self, path):
        """The profile against the threshold, put in place whole at `path` (PNG)."""
        from ..plot.fit_figures import draw_profile
        return draw_profile(self, path)


def _side(problem, optimum, best, j, direction, steps, step0, pool):
    """The points of one side of the profile of fitted parameter j from the optimum (search
    coordinates `optimum`, objective `best`): a list of (z_j, objective, z, note), and the
    crossing's z_j or None."""
    lo, hi = problem.search_bounds()
    limit = hi[j] if direction > 0 else lo[j]
    free = [i for i in range(len(problem.params)) if i != j]
    z = np.array(optimum, dtype=float)
    points, step, z_before = [], step0, None

    def solve(c, z_from, z_earlier=None):
        # From the path's linear extrapolation through the last two points, when there are.
        z_start = z_from.copy()
        if z_earlier is not None and z_from[j] != z_earlier[j]:
            z_start = z_from + (z_from - z_earlier) * (c - z_from[j]) / (z_from[j] - z_earlier[j])
            z_start = np.clip(z_start, lo, hi)
        z_start[j] = c
        if not free:
            ev = problem.evaluate(problem.from_search(z_start), pool=pool)
            r = problem._residuals(ev)[0]
            return 0.5 * float(r @ r), z_start, "; ".join(ev.all_notes())
        out = search(problem, z_start, free=free, threads=1, pool=pool)
        return out["objective"], out["z"], out["note"]

    previous, crossing = (z[j], best), None
    for _ in range(steps):
        c = z[j] + direction * step
        at_bound = (c - limit) * direction >= 0
        if at_bound:
            c = limit
        obj, z_new, note = solve(c, z, z_before)
        points.append((c, obj, z_new, note))
        if crossing is None and obj - best > THRESHOLD:
            crossing = _crossing(solve, points, previous, (c, obj), z, best)
        if at_bound or obj - best > _BEYOND * THRESHOLD:
            break
        increase = obj - previous[1]
        if increase < THRESHOLD / 8:
            step *= 2
        elif increase > THRESHOLD / 2:
            step /= 1.5
        previous, z, z_before = (c, obj), z_new, z
    return points, crossing


def _crossing(solve, points, below, above, z_low, best):
    """Where the profile crosses the threshold between the points `below` and `above`
    ((z_j, objective)): the secant method on re-fitted points, added to `points`."""
    (a, fa), (b, fb) = below, above
    for _ in range(_REFINE):
        m = a + (b - a) * (THRESHOLD + best - fa) / (fb - fa)
        fm, zm, nm = solve(m, z_low)
        points.append((m, fm, zm, nm))
        if abs(fm - best - THRESHOLD) < 1e-2 * THRESHOLD:
            return m
        if fm - best < THRESHOLD:
            a, fa, z_low = m, fm, zm
        else:
            b, fb = m, fm
    return a + (b - a) * (THRESHOLD + best - fa) / (fb - fa)


def _first_steps(fit):
    """The first step of a side, per fitted parameter: where the quadratic model of the
    objective at the optimum (from J^T J, one Jacobian for them all) rises by a quarter of
    the threshold, within 1e-4 and 1/4 of the span."""
    problem = fit.problem
    lo, hi = problem.search_bounds()
    span = hi - lo
    J = problem.jacobian(fit.best) * np.where(problem.log, list(fit.best.values()), 1.0)
    with np.errstate(all="ignore"):
        var = np.diag(np.linalg.pinv(J.T @ J))
        sd = np.where(np.isfinite(var) & (var > 0), np.sqrt(var), span)
    return np.clip(np.sqrt(THRESHOLD / 2) * sd, 1e-4 * span, span / 4)


def _worker_setup(shared):
    problem, threads = shared
    return problem, ThreadPoolExecutor(max_workers=threads) if threads > 1 else None


def _worker_side(state, *side):
    problem, pool = state
    return _side(problem, *side, pool)


def profiles(fit, params, points=21, threads=None):
    """The Profile of each fitted parameter of `params` (a Fit's), with at most about
    `points` points each (half on each side; a crossing of the threshold adds up to three
    more). The sides are searched side by side on worker processes of this machine (no more
    than `threads`, None: all cores; one process with threads=1), each with threads of its own
    for the conditions of its evaluations (workers.inner_threads)."""
    problem = fit.problem
    params = list(params)
    for param in params:
        if param not in problem.params:
            raise Error(f"param: parameter {param!r} is not fitted (the fitted are "
                        f"{', '.join(map(str, problem.params))})")
    points = whole_number("points", points)
    if points < 3:
        raise Error(f"points: needs at least 3, not {points}")
    threads = threads or os.cpu_count() or 1
    steps = (points - 1) // 2
    sides = []
    first_steps = _first_steps(fit) if params else None
    for param in params:
        j = problem.params.index(param)
        step0 = float(first_steps[j])
        sides += [(fit._z, fit.objective, j, d, steps, step0) for d in (-1, 1)]
    found = [None] * len(sides)
    workers = min(threads, len(sides))
    if workers <= 1:
        with ThreadPoolExecutor(max_workers=threads) if threads > 1 else nullcontext() as pool:
            found = [_side(problem, *side, pool) for side in sides]
    else:
        from .workers import Workers, inner_threads
        with Workers(workers, _worker_setup, (problem, inner_threads(threads, workers))) as pool:
            for i, out in pool.run(_worker_side, sides):
                found[i] = out
    out = {}
    for k, param in enumerate(params):
        (left, low), (right, high) = found[2 * k], found[2 * k + 1]
        out[param] = _profile_of(fit, problem.params.index(param), left, right, low, high)
    return out


def profile(fit, param, points=21, threads=None):
    """The Profile of fitted parameter `param` of a Fit (see profiles)."""
    return profiles(fit, [param], points, threads)[param]


def _profile_of(fit, j, left, right, low, high):
    problem = fit.problem
    param = problem.params[j]
    rows = [(fit._z[j], fit.objective, fit._z, "")] + left + right
    rows.sort(key=lambda r: r[0])
    table = pd.DataFrame({
        "value": [problem.from_search(r[2])[j] for r in rows],
        "objective": [r[1] for r in rows],
        "delta": [r[1] - fit.objective for r in rows],
    })
    for i, p in enumerate(problem.params):
        if i != j:
            table[f"P{p}"] = [problem.from_search(r[2])[i] for r in rows]
    table["note"] = [r[3] for r in rows]

    def value(c):
        if c is None:
            return None
        z = fit._z.copy()
        z[j] = c
        return float(problem.from_search(z)[j])

    return Profile(param, table, (value(low), value(high)), fit.best[param], fit.objective)
