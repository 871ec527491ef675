"""The pictures of continuation: branches against their parameter (the period and the
amplitude of a column; stable solid, unstable dashed, special points marked and labelled),
and the edges of entrainment over an entrainment map of the same plane."""

import math

import matplotlib
matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from ..arguments import Error  # noqa: E402
from ..atomic import check_target, save_figure  # noqa: E402
from ..operations import describe  # noqa: E402

_LABELS = {"fold": "F", "hopf": "H", "period_doubling": "PD", "torus": "TR",
           "branch_point": "BP"}
_COLOURS = {"cycles": "tab:blue", "equilibria": "tab:red", "entrained": "tab:green"}
_KINDS = {"cycles": "free-running cycles", "equilibria": "equilibria",
          "entrained": "entrained cycles"}


def _pieces(x, y, stable):
    """Runs of consecutive points of one stability, each with the next run's first point so
    that the line does not break where the stability changes."""
    out, start = [], 0
    for k in range(1, len(x) + 1):
        if k == len(x) or stable[k] != stable[start]:
            end = min(k + 1, len(x))
            out.append((x[start:end], y[start:end], bool(stable[start])))
            start = k
    return out


def _line(ax, x, y, stable, colour):
    for xs, ys, st in _pieces(np.asarray(x), np.asarray(y), np.asarray(stable)):
        ax.plot(xs, ys, "-" if st else "--", color=colour, lw=1.6 if st else 1.1)


def _legend(ax, kinds, colour=None, where="best"):
    """Stable solid, unstable dashed, and a colour per kind of branch."""
    handles = [plt.Line2D([], [], color="0.3", lw=1.6),
               plt.Line2D([], [], color="0.3", lw=1.1, ls="--")]
    labels = ["stable", "unstable"]
    for k in kinds:
        handles.append(plt.Line2D([], [], color=colour or _COLOURS.get(k, "k"), lw=3))
        labels.append(_KINDS.get(k, k))
    ax.legend(handles, labels, fontsize=7, loc=where)


def _mark(ax, x, y, kind, colour, marks):
    """A special point's circle; its letters are placed once every point is drawn."""
    ax.plot([x], [y], "o", ms=6, mfc="white", mec=colour, mew=1.5, zorder=5)
    marks.append((ax, x, y, _LABELS.get(kind, kind)))


# Where a label may sit, in points from its point: up right first, then round it.
_OFFSETS = [(5, 4), (5, -13), (-12, 4), (-12, -13), (7, -4), (-14, -4), (-3, 7), (-3, -15)]


def _overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def _place_labels(fig, marks):
    """Writes each special point's letters at the first place round it that meets neither
    another label nor another point, so that points close together stay readable."""
    if not marks:
        return
    fig.canvas.draw()  # the axes' final place and limits
    pt = fig.dpi / 72.0  # pixels per point
    for ax in dict.fromkeys(m[0] for m in marks):
        mine = [m for m in marks if m[0] is ax]
        centres = [ax.transData.transform((x, y)) for _, x, y, _ in mine]
        circles = [(cx - 4 * pt, cy - 4 * pt, cx + 4 * pt, cy + 4 * pt) for cx, cy in centres]
        taken, written = [], []
        for (_, x, y, text), (cx, cy) in zip(mine, centres):
            # Two branches that meet there (a Hopf point and the cycles' end): one label.
            if any(t == text and abs(cx - wx) < 3 and abs(cy - wy) < 3
                   for t, wx, wy in written):
                continue
            written.append((text, cx, cy))
            width, height = (5.5 * len(text) + 1) * pt, 8.5 * pt
            for dx, dy in _OFFSETS:
                box = (cx + dx * pt, cy + dy * pt, cx + dx * pt + width, cy + dy * pt + height)
                if not any(_overlap(box, b) for b in taken + circles):
                    break
            else:
                dx, dy = _OFFSETS[0]
                box = (cx + dx * pt, cy + dy * pt, cx + dx * pt + width, cy + dy * pt + height)
            taken.append(box)
            ax.annotate(text, (x, y), textcoords="offset points", xytext=(dx, dy),
                        va="bottom", fontsize=8, color="0.15", zorder=6)


def _column(branch, column):
    ops = list(branch._core.fields()["operations"])
    if isinstance(column, bool) or not isinstance(column, (int, np.integer)) or \
            not 1 <= column <= len(ops):
        raise Error(f"column: a column of the branch's outputs, 1 ... {len(ops)}, not {column!r}")
    return describe(ops[column - 1])


def draw_branches(branches, path, column=1):
    """Branches (pexa.continuation.Branch) in one parameter as a PNG at `path`; returns the
    lines drawn: per branch its parameter, period, amplitude and stability."""
    check_target(path)
    if not branches:
        raise Error("draw: no branch to draw")
    name = branches[0].parameter_name
    for b in branches[1:]:
        if b.parameter_name != name:
            raise Error(f"draw: the branches follow {name} and {b.parameter_name}; draw one "
                        "parameter at a time")
    label = _column(branches[0], column)
    j = column - 1
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7.5, 6.2), layout="constrained")
    data, marks = [], []
    for b in branches:
        colour = _COLOURS.get(b.kind, "k")
        x = b["parameter"].to_numpy()
        amplitude = (b[f"{label} max"] - b[f"{label} min"]).to_numpy()
        stable = b["stable"].to_numpy()
        period = b["period_h"].to_numpy()
        if b.kind == "cycles":
            _line(top, x, period, stable, colour)
        elif b.kind == "entrained":
            _line(top, x, b["multiplier_modulus"].to_numpy(), stable, colour)
        _line(bottom, x, amplitude, stable, colour)
        for p in b.points:
            if b.kind == "equilibria":
                _mark(bottom, p.parameter, 0.0, p.kind, colour, marks)
                if p.kind == "hopf" and not math.isnan(p.hopf_period) and \
                        any(o.kind == "cycles" for o in branches):
                    _mark(top, p.parameter, p.hopf_period, p.kind, colour, marks)
                continue
            _mark(bottom, p.parameter, float(p.maximum[j] - p.minimum[j]), p.kind, colour,
                  marks)
            if b.kind == "cycles":
                _mark(top, p.parameter, p.period, p.kind, colour, marks)
            elif b.kind == "entrained":
                _mark(top, p.parameter, float(np.max(np.abs(p.multipliers))), p.kind, colour,
                      marks)
        for end in (b.first_end, b.last_end):
            if end.kind == "hopf" and b.kind == "cycles":
                _mark(bottom, end.parameter, 0.0, "hopf", colour, marks)
        data.append({"kind": b.kind, "parameter": x, "period": period, "amplitude": amplitude,
                     "stable": stable, "points": [(p.kind, p.parameter) for p in b.points]})
    kinds = {b.kind for b in branches}
    if "entrained" in kinds:
        top.axhline(1.0, color="0.6", lw=0.7)
        top.set_ylabel("largest |multiplier|\n(past the grey 1: unstable)")
    else:
        top.set_ylabel("period (h)")
    bottom.set_ylabel(f"{label}: peak - trough")
    bottom.set_xlabel(_axis_label(name))
    top.set_title(_title(branches), fontsize=10)
    _legend(bottom, dict.fromkeys(b.kind for b in branches))
    for ax in (top, bottom):
        ax.tick_params(labelsize=8)
        ax.grid(alpha=0.25)
    _place_labels(fig, marks)
    save_figure(fig, path)
    return data


def _axis_label(name):
    if name == "period":
        return "period of the light/dark cycle (h)"
    if name == "photoperiod":
        return "photoperiod (h)"
    if name == "intensity":
        return "light intensity"
    if name == "light":
        return "constant light"
    return name


_PLURALS = {"fold": "folds", "torus": "tori", "period_doubling": "period doublings"}
_NAMES = {"fold": "fold", "hopf": "Hopf point", "period_doubling": "period doubling",
          "torus": "torus bifurcation", "branch_point": "branch point"}


def _title(branches):
    kinds = " and ".join(_KINDS.get(k, k) for k in dict.fromkeys(b.kind for b in branches))
    used = dict.fromkeys(p.kind for b in branches for p in b.points)
    if any(e.kind == "hopf" for b in branches for e in (b.first_end, b.last_end)):
        used["hopf"] = None
    key = ", ".join(f"{_LABELS[k]} {_NAMES[k]}" for k in _LABELS if k in used)
    return f"Branches of {kinds} in {branches[0].parameter_name}" + (f" ({key})" if key else "")


def draw_region(region, path, emap, grid, days):
    """The edges of an EntrainmentRegion over an entrainment map of its plane, as a PNG at
    `path`; returns the map's grid and the edges drawn."""
    check_target(path)
    from ..experiments.entrainment import EntrainmentMap, entrainment_map
    run = region.start_branch._run
    runs = "runs"
    if emap is None:
        runs = f"runs of {days} days"
        n_p, n_s = grid
        periods = np.linspace(*region.periods, int(n_p))
        values = np.linspace(*region.seconds, int(n_s))
        kw = ({"intensities": values, "photoperiods": region.cycle.hours_of_light}
              if region.second == "intensity" else {"photoperiods": values,
                                                    "intensities": region.cycle.intensity})
        emap = entrainment_map(run, periods=periods, days=days, **kw)
    elif not isinstance(emap, EntrainmentMap):
        raise Error(f"entrainment_map: needs a pexa.EntrainmentMap, not {type(emap).__name__}")
    g = emap.phase_grid()
    periods, second = g.columns.to_numpy(), g.index.to_numpy()
    phase = g.to_numpy(dtype=float)
    fig, ax = plt.subplots(figsize=(7.5, 5.0), layout="constrained")
    dx = np.diff(periods).min() if len(periods) > 1 else 1.0
    dy = np.diff(second).min() if len(second) > 1 else 1.0
    extent = (periods[0] - dx / 2, periods[-1] + dx / 2, second[0] - dy / 2, second[-1] + dy / 2)
    # The entrainment map's colours (those of pexa.entrainment_map's figure), which never come
    # near the grey of the runs not entrained.
    ax.imshow(np.isnan(phase), origin="lower", aspect="auto", extent=extent,
              cmap=matplotlib.colors.ListedColormap(["white", "0.82"]), vmin=0, vmax=1)
    im = ax.imshow(np.ma.masked_invalid(phase), origin="lower", aspect="auto", extent=extent,
                   cmap="viridis", vmin=0, vmax=float(periods.max()))
    fig.colorbar(im, ax=ax, label="phase of entrainment in the runs (h after lights-on)")
    drawn = []
    for k in sorted(region.edges["edge"].unique()) if len(region.edges) else []:
        e = region.edges[region.edges["edge"] == k]
        x, y = e["period_h"].to_numpy(), e[region.column].to_numpy()
        _line(ax, x, y, e["bounds_region"].to_numpy(), "k")
        drawn.append((x, y))
    b = region.start_branch
    for p in b.points:
        ax.plot([p.parameter], [region.cycle.intensity if region.second == "intensity"
                                else region.cycle.hours_of_light], "o", ms=5, mfc="white",
                mec="k", zorder=5)
    ax.set_xlabel("period of the light/dark cycle (h)")
    ax.set_ylabel("light intensity" if region.second == "intensity" else "photoperiod (h)")
    ax.set_xlim(extent[0], extent[1])
    ax.set_ylim(extent[2], extent[3])
    kinds = sorted(region.edges["kind"].unique()) if len(region.edges) else []
    named = ", ".join(_PLURALS.get(k, k) for k in kinds) or "none found"
    ax.set_title(f"Edges of 1:1 entrainment ({named}), followed in two parameters,\nover an "
                 f"entrainment map of {len(emap.table)} {runs}", fontsize=10)
    where = (f"intensity {region.cycle.intensity:g}" if region.second == "intensity"
             else f"photoperiod {region.cycle.hours_of_light:g} h")
    ax.legend([plt.Line2D([], [], color="k", lw=1.6),
               plt.Line2D([], [], color="k", lw=1.1, ls="--"),
               plt.Rectangle((0, 0), 1, 1, fc="0.82"),
               plt.Line2D([], [], ls="", marker="o", mfc="white", mec="k")],
              ["edge bounding stable entrainment", "edge (another multiplier outside)",
               "runs not entrained", f"where the edges start: found varying\nthe period "
               f"at {where}"],
              fontsize=7, loc="lower right")
    save_figure(fig, path)
    return {"periods": periods, "second": second, "phase": phase, "edges": drawn}
