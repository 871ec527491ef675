"""The figures of a fit: data and model per observable with the sorted objectives of the
starts, and a parameter's profile likelihood. Each draw_* writes a PNG (put in place whole)
and returns the data it drew."""

import math

import matplotlib
matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from ..atomic import save_figure  # noqa: E402
from ..fit.measurements import parse_observable  # noqa: E402
from ..fit.model import course_run  # noqa: E402
from ..result import column_names  # noqa: E402

_FEATURE_UNITS = {"period": "period (h)", "phase": "phase of entrainment (h after lights-on)",
                  "amplitude": "amplitude (peak - trough)"}


def _panels(table):
    """The panels of the data: (title, kind, rows) per time course observable and condition,
    per phase response of a condition, and per kind of cycle feature."""
    kinds = [parse_observable(o) for o in table["observable"]]
    out, seen = [], {}
    for i, (c, obs) in enumerate(zip(table["condition"], kinds)):
        if obs.kind in ("course", "prc"):
            key = (obs.kind, c, obs.name)
        else:
            key = (obs.kind,)
        if key not in seen:
            seen[key] = len(out)
            title = f"{c}: {obs.name}" if len(key) > 1 else _FEATURE_UNITS[obs.kind]
            out.append((title, obs.kind, []))
        out[seen[key]][2].append(i)
    return out


def draw_fit(fit, path):
    fig, drawn = fit_figure(fit)
    save_figure(fig, path)
    return drawn


def fit_figure(fit, fig=None):
    """(figure, what it drew) of a fit: the data and the model per observable, and the
    sorted objectives of the starts. `fig`: a figure or subfigure to draw into (a new figure
    when None). What it drew holds each panel's legend (panel title -> labels)."""
    problem, table = fit.problem, fit.residuals
    panels = _panels(table)
    n = len(panels) + 1
    cols = min(3, n)
    rows = math.ceil(n / cols)
    if fig is None:
        fig = plt.figure(figsize=(4.2 * cols, 3.1 * rows), layout="constrained")
    axes = fig.subplots(rows, cols, squeeze=False)
    values = list(fit.best.values())
    drawn, legends = {}, {}
    courses = {}  # (condition, hours) -> its run, one for all the columns it shows
    for ax, (title, kind, idx) in zip(axes.flat, panels):
        t = table.iloc[idx]
        if kind == "course":
            name, hours = t["condition"].iloc[0], float(t["time"].max())
            cond = problem.conditions[name]
            column = column_names(cond.run.operations).index(
                parse_observable(t["observable"].iloc[0]).column)
            if (name, hours) not in courses:
                courses[name, hours] = course_run(cond, problem.params, values, hours)
            res = courses[name, hours]
            curve_t, curve_y = np.asarray(res.t), np.asarray(res.data[:, column])
            scale = t["scale_factor"].iloc[0]
            curve_y = curve_y * (scale if np.isfinite(scale) else 1.0)
            ax.plot(curve_t, curve_y, color="tab:red", lw=1.2, label="model")
            ax.errorbar(t["time"], t["measurement"], t["sigma"], fmt="o", ms=3, color="k",
                        lw=0.8, label="data ± σ")
            ax.set_xlabel("time (h)")
            if t["scale"].iloc[0]:
                ax.set_ylabel(f"relative (scale {t['scale'].iloc[0]} = {scale:.3g})")
            else:
                ax.set_ylabel(parse_observable(t["observable"].iloc[0]).column)
            drawn[title] = (curve_t, curve_y)
        elif kind == "prc":
            order = np.argsort(t["time"].to_numpy())
            ax.axhline(0, color="0.7", lw=0.8)
            ax.errorbar(t["time"], t["measurement"], t["sigma"], fmt="o", ms=3, color="k",
                        lw=0.8, label="data ± σ")
            ax.plot(t["time"].to_numpy()[order], t["model"].to_numpy()[order], "s-",
                    color="tab:red", ms=4, lw=1, label="model")
            ax.set_xlabel("circadian time of the pulse (CT)")
            ax.set_ylabel("phase shift (h, advances +)")
        else:
            labels = [f"{c}\n{o.split(':', 1)[1]}" if ":" in o else c
                      for c, o in zip(t["condition"], t["observable"])]
            x = np.arange(len(t))
            ax.errorbar(x, t["measurement"], t["sigma"], fmt="o", ms=4, color="k", lw=0.8,
                        label="data ± σ")
            ax.plot(x, t["model"], "s", color="tab:red", ms=5, mfc="none", label="model")
            ax.set_xticks(x, labels, fontsize=7)
            ax.set_xlim(-0.5, len(t) - 0.5)
        ax.set_title(title, fontsize=9)
        ax.tick_params(labelsize=7)
        for label in (ax.xaxis.label, ax.yaxis.label):
            label.set_fontsize(8)
        # A key in the first time course and in every other panel, whose markers differ.
        if kind != "course" or not any(k == "course" for k, _ in legends.values()):
            ax.legend(fontsize=7, loc="best")
            legends[title] = (kind, [h.get_text() for h in ax.get_legend().get_texts()])
    ax = axes.flat[len(panels)]
    objectives = np.sort(fit.table["objective"].to_numpy())
    ax.plot(np.arange(1, len(objectives) + 1), objectives, "o-", ms=3, color="tab:blue")
    if objectives[0] > 0 and objectives[-1] / objectives[0] > 10:
        ax.set_yscale("log")
    else:
        ax.ticklabel_format(axis="y", useOffset=False)
    ax.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    ax.set_xlabel("start, by objective", fontsize=8)
    ax.set_ylabel("objective", fontsize=8)
    ax.set_title(f"{len(objectives)} starts (best {fit.objective:.4g})", fontsize=9)
    ax.tick_params(labelsize=7)
    for extra in list(axes.flat)[n:]:
        extra.set_visible(False)
    return fig, {"panels": [p[0] for p in panels], "objectives": objectives, "curves": drawn,
                 "legends": {k: v[1] for k, v in legends.items()}}


def draw_profile(prof, path):
    fig, drawn = profile_figure(prof)
    save_figure(fig, path)
    return drawn


def profile_axes(ax, prof, truth=None):
    """Draws the profile `prof` into ax: the objective minus its best against the held
    parameter's value, the 95 % threshold, the best fit, the interval's ends and, when the
    study knows it, the true value `truth`. The lines carry their labels (ax.legend() shows
    them); returns the labels."""
    t = prof.table
    name = f"P({prof.param})"
    ax.plot(t["value"], t["delta"], "o-", ms=3, color="tab:blue",
            label="profile (the others fitted again)")
    ax.axhline(prof.threshold, color="tab:red", lw=1, ls="--",
               label=f"95 % threshold ({prof.threshold:.2f})")
    ax.axvline(prof.optimum, color="0.55", lw=1, label="best fit")
    ends = [v for v in prof.interval if v is not None]
    for k, v in enumerate(ends):
        ax.axvline(v, color="tab:red", lw=0.8, label="95 % interval" if k == 0 else None)
    if truth is not None:
        ax.axvline(truth, color="tab:green", lw=1.2, ls=":", label="true value")
    ax.set_xlabel(f"value of {name}")
    ax.set_ylabel("objective − its best")
    return [line.get_label() for line in ax.get_lines()
            if not line.get_label().startswith("_")]


def profile_figure(prof, truth=None):
    """(figure, what it drew) of a profile against the threshold; `truth`: the parameter's
    true value, when known, marked too."""
    t = prof.table
    fig, ax = plt.subplots(figsize=(5.5, 3.8), layout="constrained")
    labels = profile_axes(ax, prof, truth)
    if (t["value"] > 0).all() and t["value"].max() / t["value"].min() > 3:
        ax.set_xscale("log")
    lo, hi = (f"{v:.4g}" if v is not None else "open" for v in prof.interval)
    ax.set_title(f"Profile of P({prof.param}): best {prof.optimum:.4g}, 95 % interval "
                 f"[{lo}, {hi}]", fontsize=10)
    ax.set_ylim(bottom=min(-0.1, float(t["delta"].min()) - 0.1),
                top=max(2.5 * prof.threshold, min(float(t["delta"].max()), 8 * prof.threshold)))
    ax.legend(fontsize=8)
    return fig, {"value": t["value"].to_numpy(), "delta": t["delta"].to_numpy(),
                 "legend": labels, "axes": (ax.get_xlabel(), ax.get_ylabel())}
