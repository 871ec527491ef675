"""The pictures of the experiments: phase response curve, entrainment map, re-entrainment
after shifts, actogram. Each draw_* writes a PNG (put in place whole) and returns the data it
drew, so that what a picture shows can be checked without looking at pixels."""

import matplotlib
matplotlib.use("Agg")  # no display needed
import matplotlib.patches  # noqa: E402
import matplotlib.ticker  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from ..atomic import check_target, save_figure  # noqa: E402
from ..operations import describe  # noqa: E402


def _marker(result):
    """The name of the marker an experiment's result timed, or '' when it does not say."""
    op = getattr(result, "marker", None)
    return describe(op) if op is not None else ""


def draw_prc(curve, path):
    check_target(path)
    t = curve.table
    fig, ax = plt.subplots(figsize=(7.5, 4.5), layout="constrained")
    ax.axhline(0, color="0.6", lw=0.8)
    ax.plot(t["CT"], t["linear_shift_h"], color="tab:orange", lw=1,
            label="linear prediction:\ninfinitesimal response × dose")
    ax.plot(t["CT"], t["shift_h"], "o-", color="tab:blue", ms=4, label="pulses, simulated")
    ax.set_xlim(0, 24)
    ax.set_xticks(range(0, 25, 3))
    reference = describe(curve.reference_marker)
    ax.set_xlabel(f"circadian time of the pulse's start (CT; CT 0: a maximum of {reference}, "
                  f"the cycle scaled to 24 h)", fontsize=9)
    ax.set_ylabel("phase shift (h, advances +)")
    where = ("constant darkness" if curve.background == 0
             else f"constant light {curve.background:g}")
    ax.set_title(f"Phase response to {curve.duration:g} h pulses of light {curve.intensity:g} "
                 f"in {where}\n(type {curve.type}, free-running period {curve.period:.3f} h; "
                 f"shifts of the maxima of {describe(curve.marker)})", fontsize=10)
    ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.0, 1.0), frameon=False)
    save_figure(fig, path)
    return {"CT": t["CT"].to_numpy(), "shift_h": t["shift_h"].to_numpy(),
            "linear_shift_h": t["linear_shift_h"].to_numpy(), "ct0": reference}


def draw_entrainment(emap, path):
    check_target(path)
    grid = emap.phase_grid()
    periods, second = grid.columns.to_numpy(), grid.index.to_numpy()
    phase = grid.to_numpy(dtype=float)
    fig, ax = plt.subplots(figsize=(7.5, 4.8), layout="constrained")
    if len(periods) > 1 and len(second) > 1:
        dx, dy = np.diff(periods).min(), np.diff(second).min()
        extent = (periods[0] - dx / 2, periods[-1] + dx / 2, second[0] - dy / 2,
                  second[-1] + dy / 2)
    else:
        extent = (periods[0] - 0.5, periods[-1] + 0.5, second[0] - 0.5, second[-1] + 0.5)
    # Not entrained: hatched light grey under the map, whose colours never come near grey.
    ax.add_patch(matplotlib.patches.Rectangle(
        (extent[0], extent[2]), extent[1] - extent[0], extent[3] - extent[2], facecolor="0.9",
        edgecolor="0.6", hatch="///", lw=0, zorder=0))
    shown = np.ma.masked_invalid(phase)
    im = ax.imshow(shown, origin="lower", aspect="auto", extent=extent, cmap="viridis",
                   vmin=0, vmax=float(periods.max()), zorder=1)
    ax.set_xlim(extent[0], extent[1])
    ax.set_ylim(extent[2], extent[3])
    marker = _marker(emap)
    fig.colorbar(im, ax=ax, label="phase of entrainment (h): from lights-on\nto the "
                 f"maximum of {marker or 'the rhythm'}")
    ax.set_xlabel("period of the light/dark cycle (h)")
    ax.set_ylabel("photoperiod (h)" if emap.axis == "photoperiod_h" else "light intensity")
    ax.set_title(f"Entrainment: {int(emap.table['entrained'].sum())} of {len(emap.table)} "
                 f"light/dark cycles entrain {marker or 'the rhythm'} (hatched: it does not "
                 "follow)", fontsize=10)
    save_figure(fig, path)
    return {"periods": periods, "second": second, "phase": phase, "title": ax.get_title()}


def draw_jetlag(lag, path):
    check_target(path)
    fig, ax = plt.subplots(figsize=(8.5, 4.8), layout="constrained")
    d = lag.daily
    shifts = sorted(d["shift_h"].unique(), key=lambda h: (abs(h), h)) if len(d) else []
    # One colour per size of shift, full strength; advances solid, delays dashed.
    sizes = sorted({abs(h) for h in shifts})
    palette = plt.get_cmap("tab10")
    drawn = {}
    for h in shifts:
        rows = d[d["shift_h"] == h]
        drawn[h] = rows["deviation_h"].to_numpy()
        # A phase that passes half a cycle away reappears at the other edge: no line across.
        days, dev = rows["day"].to_numpy(dtype=float), drawn[h].astype(float)
        cut = np.flatnonzero(np.abs(np.diff(dev)) > lag.period / 2) + 1
        days, dev = np.insert(days, cut, np.nan), np.insert(dev, cut, np.nan)
        colour = palette(sizes.index(abs(h)) % 10)
        ax.plot(days, dev, "-o" if h > 0 else "--s", ms=3, lw=1.4, color=colour,
                label=f"{h:+g} h ({'advance' if h > 0 else 'delay'})")
    ax.axhspan(-lag.tolerance, lag.tolerance, color="0.9", zorder=0)
    last = int(d["day"].max()) if len(d) else 0
    ax.xaxis.set_major_locator(matplotlib.ticker.MultipleLocator(1) if last <= 25
                               else matplotlib.ticker.MaxNLocator(integer=True))
    ax.set_xlabel("day after the shift (0: the first cycle from the new lights-on)")
    ax.set_ylabel("phase to the new lights-on, minus the steady phase (h)")
    marker = _marker(lag)
    ax.set_title(f"Re-entrainment{' of ' + marker if marker else ''} after shifts (steady "
                 f"phase {lag.steady_phase_h:.2f} h after lights-on; grey band: within "
                 f"±{lag.tolerance:g} h of it)", fontsize=10)
    if shifts:
        ax.legend(fontsize=7, title="shift", title_fontsize=8, loc="upper left",
                  bbox_to_anchor=(1.0, 1.0), frameon=False)
    save_figure(fig, path)
    return drawn


def draw_actogram(act, path):
    check_target(path)
    days, bins = act.values.shape
    fig, ax = plt.subplots(figsize=(8, 0.25 * days + 1.8), layout="constrained")
    hi = np.nanmax(act.values)
    scale = (hi - act.threshold) if hi > act.threshold else 1.0
    rows, shade = [], np.full((days, 2 * bins), np.nan)
    edges = np.arange(2 * bins + 1) * act.bin_hours
    recorded = not np.isnan(act.light).all()
    for r in range(days):
        values = act.double_plotted(r)
        light = np.concatenate([act.light[r], act.light[r + 1] if r + 1 < days
                                else np.full(bins, np.nan)])
        # 1: dark, 0: light (or no light recorded), NaN: no data (past the end of the run).
        shade[r] = np.where(np.isnan(values), np.nan,
                            np.where(np.isnan(light), 0.0, light <= 0) if recorded else 0.0)
        height = np.nan_to_num(np.where(values > act.threshold,
                                        (values - act.threshold) / scale, 0.0)) * 0.9
        bottom = days - 1 - r  # one outline of bars a row: each bin's height above the threshold
        ax.fill_between(edges, bottom, bottom + np.append(height, height[-1]), step="post",
                        color="black", lw=0, zorder=2)
        rows.append(values)
    # No data hatched beneath everything; light and darkness over it, row 0 at the top.
    ax.add_patch(matplotlib.patches.Rectangle((0, 0), 48, days, facecolor="white",
                                              edgecolor="0.55", hatch="xx", lw=0, zorder=0))
    ax.imshow(np.ma.masked_invalid(shade), extent=(0, 48, 0, days), origin="upper",
              aspect="auto", cmap=matplotlib.colors.ListedColormap(["white", "0.8"]),
              vmin=0, vmax=1, interpolation="nearest", zorder=1)
    ax.set_xlim(0, 48)
    ax.set_ylim(0, days)
    ax.set_xticks(range(0, 49, 6))
    ax.set_yticks(np.arange(days) + 0.5, [str(d) for d in range(days - 1, -1, -1)],
                  fontsize=7 if days <= 40 else 5)
    ax.set_xlabel("hours (each row: two days, the second repeated on the next row)")
    ax.set_ylabel("day")
    shown = f"{act.name}" + (f", {act.label}" if act.label else "")
    key = ("grey: dark, white: light" if recorded else "no light recorded") + \
        ", hatched: no data"
    ax.set_title(f"Actogram of {shown}\n(bars: {act.name} above {act.threshold:.3g}; {key})",
                 fontsize=10)
    save_figure(fig, path)
    return {"rows": np.array(rows), "dark": shade, "title": ax.get_title()}
