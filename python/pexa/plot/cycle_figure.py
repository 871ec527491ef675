"""The picture of a free-running cycle: its states and its light phase response over one
cycle on one time axis, its Floquet multipliers and the parameters that set its period."""

import matplotlib
matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from ..atomic import check_target, save_figure  # noqa: E402
from ..operations import describe  # noqa: E402

CT_HOURS = 24.0


def _multipliers(ax, mu):
    """The multipliers' moduli on a log scale, one point each, by their kind (the trivial one,
    positive and negative real ones, complex pairs); returns the largest modulus of each kind."""
    mu = np.asarray(mu)
    trivial = int(np.argmin(np.abs(mu - 1)))
    kinds = [("trivial (about 1)", "k", "o"), ("positive", "tab:blue", "o"),
             ("negative: flips side each cycle", "tab:red", "s"),
             ("complex pair", "tab:green", "^")]
    shown = {}
    for k, m in enumerate(mu):
        kind = 0 if k == trivial else 3 if m.imag != 0 else 1 if m.real > 0 else 2
        label, colour, marker = kinds[kind]
        modulus = max(abs(m), 1e-300)
        ax.semilogy([k + 1], [modulus], marker, color=colour, ms=6,
                    label=None if kind in shown else label)
        shown.setdefault(kind, modulus)  # the largest of each kind
    others = [k for k in range(len(mu)) if k != trivial]
    if others:  # the slowest mode, whose multiplier sets how fast the cycle attracts
        k = others[0]
        m = complex(mu[k])
        text = f"{m.real:+.4g}" if m.imag == 0 else f"{m.real:+.3g}{m.imag:+.3g}j"
        ax.annotate(text, (k + 1, max(abs(m), 1e-300)), xytext=(8, -3),
                    textcoords="offset points", fontsize=8)
    ax.axhline(1, color="0.5", lw=0.6)
    ax.set_xticks(range(1, len(mu) + 1))
    ax.set_xlabel("multiplier, by modulus", fontsize=8)
    ax.set_ylabel("|multiplier| (per cycle)", fontsize=8)
    ax.set_title("Floquet multipliers (stable: all others below 1)", fontsize=10)
    ax.legend(fontsize=7, loc="upper right")
    return shown


def draw(cycle, path, top=15):
    """Writes the figure of a FreeRunningCycle to `path` (PNG); returns the figure's data:
    the cycle's rows (scaled to their range; the columns without a range and their values),
    the states panel's title, the light response, the multipliers' moduli and the bars
    drawn."""
    check_target(path)
    res = cycle.result
    pr = cycle.phase_response()
    sens = cycle.period_sensitivities().head(top)
    fig = plt.figure(figsize=(10, 10.5), layout="constrained")
    grid = fig.add_gridspec(3, 2, height_ratios=[1.1, 0.9, 1.1], width_ratios=[1, 1])
    states = fig.add_subplot(grid[0, :])
    light = fig.add_subplot(grid[1, :], sharex=states)
    floquet = fig.add_subplot(grid[2, 0])
    bars = fig.add_subplot(grid[2, 1])
    T = cycle.period

    scaled, constant = {}, {}
    for i, op in enumerate(res.operations):
        v = res.data[:, i]
        lo, hi = np.nanmin(v), np.nanmax(v)
        if hi > lo:
            scaled[op] = (v - lo) / (hi - lo)
            states.plot(res.t, scaled[op], lw=1, label=describe(op))
        else:  # a column with no range has no scaled curve: named in the key with its value
            constant[op] = float(lo)
            states.plot([], [], ls="none", label=f"{describe(op)} = {lo:.4g}, constant")
    states.set_title(f"Free-running cycle: period {T:.4f} h (t = 0 at a maximum of "
                     f"{cycle.marker}, CT 0)", fontsize=10)
    states.set_ylabel("scaled to its range", fontsize=8)
    states.set_xlabel("hours from the cycle's start", fontsize=8)
    states.legend(fontsize=7, loc="upper left", bbox_to_anchor=(1.0, 1.0), frameon=False)

    light.plot(pr.index.to_numpy(), pr["light_response"], color="k", lw=1.2)
    light.axhline(0, color="0.5", lw=0.6)
    light.set_title("Light phase response (advances positive)", fontsize=10)
    light.set_xlabel("hours from the cycle's start (top axis: circadian time, the cycle "
                     "scaled to 24 h)", fontsize=8)
    light.set_ylabel("h per unit light per h", fontsize=8)
    light.set_xlim(0, T)
    ct = light.secondary_xaxis("top", functions=(lambda h: h * CT_HOURS / T,
                                                  lambda c: c * T / CT_HOURS))
    ct.set_xticks(range(0, 25, 3))
    ct.set_xlabel("circadian time (CT)", fontsize=8)
    ct.tick_params(labelsize=7)

    moduli = _multipliers(floquet, cycle.multipliers)

    labels = [f"P({p})" for p in sens["param"]]
    bars.barh(labels[::-1], sens["normalised"].to_numpy()[::-1], color="tab:blue")
    bars.axvline(0, color="0.5", lw=0.6)
    bars.set_title(f"Period sensitivities, the {len(sens)} largest", fontsize=10)
    bars.set_xlabel("(p/T) dT/dp: relative change of the period per relative change of p",
                    fontsize=8)

    for a in (states, light, floquet, bars):
        a.tick_params(labelsize=7)
    save_figure(fig, path)
    return {"cycle": scaled, "constant": constant, "title": states.get_title(),
            "light_response": pr["light_response"].to_numpy(),
            "multipliers": np.abs(np.asarray(cycle.multipliers)), "kinds": moduli,
            "bars": dict(zip(sens["param"], sens["normalised"]))}
