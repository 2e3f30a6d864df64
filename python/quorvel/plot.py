"""The figures: the flight profile and the cruise table of a result, one
column of a sweep against another, and the profiles of several runs
overlaid. Each function takes what it draws and Matplotlib's pyplot, and
gives back the figure."""
import math
import os

from ._display import clock as hms
from ._errors import InputError, shown
from ._reading import read_sweep, as_float

# Segment styles: told apart by line style and marker as well as colour.
PHASES = ("climb", "cruise", "descent")
STYLE = {
    "climb": dict(color="C0", linestyle="-", marker="o"),
    "cruise": dict(color="C1", linestyle="--", marker="s"),
    "descent": dict(color="C2", linestyle="-.", marker="^"),
}
# Lines of a sweep, one per value of --by, in this order.
CYCLE = [("-", "o"), ("--", "s"), ("-.", "^"), (":", "D"), ("-", "v"), ("--", "P"), ("-.", "X"), (":", "*")]

# Unit suffixes of the result names, longest first.
UNITS = [
    ("_usd_per_nm", "$/NM"), ("_usd_per_hr", "$/h"), ("_usd_per_lb", "$/lb"),
    ("_lb_per_nm", "lb/NM"), ("_lb_per_hr", "lb/h"), ("_ft_per_s", "ft/s"),
    ("_usd", "$"), ("_nm", "NM"), ("_lb", "lb"), ("_ft", "ft"), ("_kt", "kt"),
    ("_deg", "deg"), ("_k", "K"), ("_s", "s"),
]
NAMED = {
    "pc": "Cruise cost over its minimum (%)",
    "mach": "Mach number",
    "kias": "Indicated airspeed (kt)",
    "ktas": "True airspeed (kt)",
    "epr": "Engine pressure ratio",
    "iterations": "Iterations",
    "case": "Case",
    "takeoff_weight_lb": "Take-off weight (lb)",
}
# Longest text of a file's own (a file name, a message) in a figure's title.
TITLE_CHARS = 80

# Behind a label drawn over the curves, so that it stays readable.
BOX = dict(boxstyle="round,pad=0.2", facecolor="white", edgecolor="none", alpha=0.8)
LEVEL_GRADIENT_FT_PER_NM = 50.0  # below this the aircraft is taken as flying level
SPEED_LIMIT_ALTITUDE_FT = 10000.0


def label(name):
    """Axis label of a result or input column, with its unit."""
    if name in NAMED:
        return NAMED[name]
    if name.endswith("_mach"):
        text = name[: -len("_mach")].replace("_", " ")
        return f"{text[0].upper()}{text[1:]} Mach number"
    for suffix, unit in UNITS:
        if name.endswith(suffix) and len(name) > len(suffix):
            text = name[: -len(suffix)].replace("_", " ")
            return f"{text[0].upper()}{text[1:]} ({unit})"
    text = name.replace("_", " ")
    return text[0].upper() + text[1:] if text else name


def field(obj, key, where):
    if not isinstance(obj, dict) or key not in obj:
        raise InputError(f"{where} has no '{key}'")
    return obj[key]


def number(value, where):
    if value is None:
        raise InputError(f"{where} is null, a value the run did not compute as a finite number")
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise InputError(f"{where} is not a number: {value!r}")
    return float(value)


def profile_rows(doc, path):
    rows = doc.get("profile")
    if not rows:
        status = doc.get("status", "?")
        message = doc.get("message") or "no message"
        raise InputError(f"{shown(path)}: no profile to draw (status {status}: {message})")
    if not isinstance(rows, list):
        raise InputError(f"{shown(path)}: 'profile' is not a list of rows")
    out = []
    for i, row in enumerate(rows, 1):
        where = f"{shown(path)}: profile row {i}"
        r = {"segment": str(field(row, "segment", where))}
        for key in ("distance_nm", "time_s", "altitude_ft", "mach", "kias", "weight_lb"):
            r[key] = number(field(row, key, where), f"{where} '{key}'")
        out.append(r)
    return out


def phase_of(rows):
    """Climb, cruise or descent for each row. A row of another segment (the
    arrival, say) belongs to the phase before it, or else to the one after it."""
    known = []
    for r in rows:
        name = r["segment"].lower()
        known.append(next((p for p in PHASES if p[:5] in name), None))
    for i in range(len(known)):
        if known[i] is None and i > 0:
            known[i] = known[i - 1]
    for i in reversed(range(len(known))):
        if known[i] is None:
            known[i] = known[i + 1] if i + 1 < len(known) else "climb"
    return known


def segments(ax, xs, ys, phases, max_markers=12):
    """One line per phase. Each phase's line runs on to the first row of the
    next phase, so the flight is drawn without gaps."""
    drawn = set()
    i = 0
    while i < len(xs):
        p = phases[i]
        j = i
        while j < len(xs) and phases[j] == p:
            j += 1
        stop = min(j + 1, len(xs))
        n = stop - i
        ax.plot(xs[i:stop], ys[i:stop], markevery=max(1, n // max_markers), markersize=4,
                label=None if p in drawn else p, **STYLE[p])
        drawn.add(p)
        i = j


def level_stretches(dist, alt, lo, hi):
    """Row index pairs (a, b), lo <= a < b <= hi, of the stretches flown level:
    two steps or more in a row whose altitude changes by less than
    LEVEL_GRADIENT_FT_PER_NM per NM flown."""
    def level(k):
        dd = dist[k + 1] - dist[k]
        return dd > 0 and abs(alt[k + 1] - alt[k]) < LEVEL_GRADIENT_FT_PER_NM * dd

    out, k = [], lo
    while k < hi:
        if not level(k):
            k += 1
            continue
        a = k
        while k < hi and level(k):
            k += 1
        if k - a >= 2:
            out.append((a, k))
    return out


def mission_title(doc, path):
    inputs = doc.get("inputs") or {}
    files = inputs.get("files") or {}
    # Figure text is cut to a line's length; the page gives the whole text.
    name = shown(files.get("general") or os.path.basename(path), TITLE_CHARS)
    parts = []
    if isinstance(inputs.get("takeoff_weight_lb"), (int, float)):
        parts.append(f"take-off {inputs['takeoff_weight_lb']:,.0f} lb")
    rng = inputs.get("range_nm", doc.get("range_nm"))
    if isinstance(rng, (int, float)):
        parts.append(f"range {rng:,.0f} NM")
    if isinstance(inputs.get("fuel_cost_usd_per_lb"), (int, float)):
        parts.append(f"fuel {inputs['fuel_cost_usd_per_lb']:.4g} $/lb")
    if isinstance(inputs.get("time_cost_usd_per_hr"), (int, float)):
        parts.append(f"time {inputs['time_cost_usd_per_hr']:,.0f} $/h")
    return f"{name}: " + ", ".join(parts)


def status_line(doc):
    text = f"status {shown(doc.get('status', '?'), TITLE_CHARS)}"
    total = (doc.get("trajectory") or {}).get("total") or {}
    try:
        text += (f": {total['distance_nm']:,.1f} NM, fuel {total['fuel_lb']:,.0f} lb, "
                 f"time {hms(total['time_s'])}, cost {total['cost_usd']:,.2f} $")
    except (KeyError, TypeError, ValueError):
        pass
    if doc.get("message"):
        text += f" ({shown(doc['message'], TITLE_CHARS)})"
    return text


def mark_distance(ax, x, text=None, where="bottom right", style=(0, (4, 3)), color="0.35"):
    """A vertical line at a distance, its text written along it: at the bottom
    or the top of the panel, on its left or its right."""
    ax.axvline(x, color=color, linestyle=style, linewidth=0.9)
    if text:
        top = where.startswith("top")
        right = where.endswith("right")
        ax.annotate(text, xy=(x, 1 if top else 0), xycoords=("data", "axes fraction"),
                    xytext=(3 if right else -3, -4 if top else 4), textcoords="offset points", rotation=90,
                    ha="left" if right else "right", va="top" if top else "bottom", fontsize=8, color=color,
                    bbox=BOX)


def detail(ax, dist, alt, kias, lo, hi, climb):
    """Altitude and indicated airspeed over the climb (rows lo to hi) or the
    descent, where the level-off at 10,000 ft and the speed change show. The
    labels of the level stretches sit in the upper corner the flight comes
    from or goes to, where the altitude is low, with an arrow to each."""
    xs, hs, vs = dist[lo:hi + 1], alt[lo:hi + 1], kias[lo:hi + 1]
    (alt_line,) = ax.plot(xs, hs, color="C0", linestyle="-", marker="o", markersize=3, label="altitude")
    ax.axhline(SPEED_LIMIT_ALTITUDE_FT, color="0.5", linestyle=":", linewidth=0.9)
    ax.set_xlabel("Distance from departure (NM)")
    ax.set_ylabel("Altitude (ft)")
    tw = ax.twinx()
    (kias_line,) = tw.plot(xs, vs, color="C3", linestyle="--", marker="x", markersize=4,
                           label="indicated airspeed")
    tw.set_ylabel("Indicated airspeed (kt)")
    # The upper third of the panel is left free for the labels.
    for axis, ys in ((ax, hs), (tw, vs)):
        bottom, top = min(ys), max(ys)
        pad = (top - bottom) or 1.0
        axis.set_ylim(bottom - 0.05 * pad, top + 0.5 * pad)
    for n, (a, b) in enumerate(level_stretches(dist, alt, lo, hi)):
        ax.axvspan(dist[a], dist[b], facecolor="0.85", edgecolor="0.6", hatch="//", linewidth=0)
        ax.annotate(f"level at {alt[a]:,.0f} ft\n{dist[a]:.1f}-{dist[b]:.1f} NM\n"
                    f"{kias[a]:.0f} to {kias[b]:.0f} KIAS",
                    xy=((dist[a] + dist[b]) / 2, alt[a]), xytext=(0.03 if climb else 0.97, 0.96 - 0.22 * n),
                    textcoords="axes fraction", ha="left" if climb else "right", va="top", fontsize=7,
                    bbox=BOX, arrowprops=dict(arrowstyle="->", color="0.3", linewidth=0.8), zorder=5)
    # The legend, titled, above the panel: inside it would hide one of the curves.
    ax.legend(handles=[alt_line, kias_line], title="Climb" if climb else "Descent", fontsize=7,
              title_fontsize=9, loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=2, frameon=False)


def energy_trades(rows, doc):
    """The joins where the track changes condition at one distance and one
    energy: (index before, index after, where, energy in ft or None) for the
    top of climb (the last climb row to the start of cruise) and the top of
    descent (the end of cruise to the first descent row), when the altitude
    changes there."""
    t = doc.get("trajectory") if isinstance(doc.get("trajectory"), dict) else {}
    out = []
    names = [r["segment"] for r in rows]
    for before, after, where, point in (("climb", "cruise_start", "top of climb", "cruise_start"),
                                        ("cruise_end", "descent", "top of descent", "cruise_end")):
        for i in range(len(rows) - 1):
            if names[i] == before and names[i + 1] == after:
                a, b = rows[i], rows[i + 1]
                if a["distance_nm"] == b["distance_nm"] and abs(b["altitude_ft"] - a["altitude_ft"]) >= 1.0:
                    e = (t.get(point) or {}).get("energy_ft") if isinstance(t.get(point), dict) else None
                    out.append((i, i + 1, where, e if isinstance(e, (int, float)) else None))
                break
    return out


def mark_trades(ax_alt, ax_spd, rows, doc):
    """Each energy-state trade drawn where it happens: a double arrow between
    the two altitudes at its distance, and one between the two Mach numbers,
    with what was traded for what."""
    for n, (i, j, where, energy) in enumerate(energy_trades(rows, doc)):
        a, b = rows[i], rows[j]
        x = a["distance_nm"]
        for ax, key in ((ax_alt, "altitude_ft"), (ax_spd, "mach")):
            ax.annotate("", xy=(x, b[key]), xytext=(x, a[key]), zorder=6,
                        arrowprops=dict(arrowstyle="<->", color="C4", linewidth=1.4, shrinkA=0, shrinkB=0))
        dh = b["altitude_ft"] - a["altitude_ft"]
        text = (f"{where}: energy-state trade\n{dh:+,.0f} ft, Mach {a['mach']:.3f} \u2192 {b['mach']:.3f}"
                f"\nat one distance and energy" + (f" ({energy:,.0f} ft)" if energy is not None else ""))
        left = where == "top of climb"
        ax_alt.annotate(text, xy=(x, max(a["altitude_ft"], b["altitude_ft"])),
                        xytext=(0.25 if left else 0.70, 0.52), textcoords="axes fraction",
                        ha="center", va="bottom", fontsize=7, color="C4", bbox=BOX, zorder=7,
                        arrowprops=dict(arrowstyle="->", color="C4", linewidth=0.8))


def plot_profile(doc, path, size, plt):
    rows = profile_rows(doc, path)
    phases = phase_of(rows)
    dist = [r["distance_nm"] for r in rows]
    time_h = [r["time_s"] / 3600.0 for r in rows]
    alt = [r["altitude_ft"] for r in rows]
    mach = [r["mach"] for r in rows]
    kias = [r["kias"] for r in rows]
    weight = [r["weight_lb"] for r in rows]
    cruise = [i for i, p in enumerate(phases) if p == "cruise"]
    rng = (doc.get("inputs") or {}).get("range_nm", doc.get("range_nm"))

    fig = plt.figure(figsize=size, layout="constrained")
    grid = fig.add_gridspec(4, 2, height_ratios=[3, 2, 2.2, 2])
    ax_alt = fig.add_subplot(grid[0, :])
    ax_spd = fig.add_subplot(grid[1, :], sharex=ax_alt)
    ax_up = fig.add_subplot(grid[2, 0])
    ax_down = fig.add_subplot(grid[2, 1])
    ax_wt = fig.add_subplot(grid[3, :])
    fig.suptitle(mission_title(doc, path) + "\n" + status_line(doc), fontsize=11)

    segments(ax_alt, dist, alt, phases)
    ax_alt.axhline(SPEED_LIMIT_ALTITUDE_FT, color="0.5", linestyle=":", linewidth=0.9)
    ax_alt.annotate("10,000 ft", xy=(0.5, SPEED_LIMIT_ALTITUDE_FT), xycoords=("axes fraction", "data"),
                    xytext=(0, 2), textcoords="offset points", fontsize=8, color="0.35")
    if cruise:
        a, b = cruise[0], cruise[-1]
        ax_alt.plot([dist[a]], [alt[a]], linestyle="none", marker=">", markersize=9, color="k",
                    label="start of cruise")
        ax_alt.plot([dist[b]], [alt[b]], linestyle="none", marker="<", markersize=9, color="k",
                    markerfacecolor="white", label="end of cruise")
        mark_distance(ax_alt, dist[a], f"start of cruise {dist[a]:,.1f} NM, {alt[a]:,.0f} ft", "bottom right")
        mark_distance(ax_alt, dist[b], f"end of cruise {dist[b]:,.1f} NM, {alt[b]:,.0f} ft", "bottom left")
        for x in (dist[a], dist[b]):
            mark_distance(ax_spd, x)
    mark_trades(ax_alt, ax_spd, rows, doc)
    if isinstance(rng, (int, float)):
        mark_distance(ax_alt, rng, f"trip range {rng:,.0f} NM", "top left", style="-", color="k")
        mark_distance(ax_spd, rng, style="-", color="k")
    ax_alt.set_ylabel("Altitude (ft)")
    ax_alt.set_ylim(bottom=0)
    ax_alt.legend(fontsize=8, loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=5, frameon=False)
    plt.setp(ax_alt.get_xticklabels(), visible=False)

    (mach_line,) = ax_spd.plot(dist, mach, color="C0", linestyle="-", marker="o", markersize=3,
                markevery=max(1, len(dist) // 30), label="Mach number")
    ax_spd.set_ylabel("Mach number")
    ax_spd.set_xlabel("Distance from departure (NM)")
    tw = ax_spd.twinx()
    (kias_line,) = tw.plot(dist, kias, color="C3", linestyle="--", marker="x", markersize=4,
                           markevery=max(1, len(dist) // 30), label="indicated airspeed")
    tw.set_ylabel("Indicated airspeed (kt)")
    ax_spd.legend(handles=[mach_line, kias_line], fontsize=8, loc="lower center", ncol=2)

    climb_end = cruise[0] if cruise else max((i for i, p in enumerate(phases) if p == "climb"), default=0)
    descent_start = cruise[-1] if cruise else climb_end
    detail(ax_up, dist, alt, kias, 0, climb_end, climb=True)
    detail(ax_down, dist, alt, kias, descent_start, len(rows) - 1, climb=False)

    segments(ax_wt, time_h, weight, phases)
    ax_wt.set_xlabel("Time from departure (h)")
    ax_wt.set_ylabel("Weight (lb)")
    ax_wt.legend(fontsize=8)
    for ax in (ax_alt, ax_spd, ax_up, ax_down, ax_wt):
        ax.grid(True, linewidth=0.3)
    return fig


def plot_cruise(doc, path, size, plt):
    from matplotlib.lines import Line2D
    table = field(doc, "cruise_table", path)
    weights = field(table, "weights", f"{shown(path)}: cruise_table")
    if not weights:
        raise InputError(f"{shown(path)}: the cruise table has no weights")
    fig, (ax_c, ax_w) = plt.subplots(1, 2, figsize=size, layout="constrained")
    fig.suptitle(f"{mission_title(doc, path)}\ncruise table of {len(weights)} weights", fontsize=11)
    opt_w, opt_h, opt_c = [], [], []
    for k, w in enumerate(weights):
        where = f"{shown(path)}: cruise weight {k + 1}"
        wt = number(field(w, "weight_lb", where), f"{where} 'weight_lb'")
        h = number(field(w, "altitude_ft", where), f"{where} 'altitude_ft'")
        c = number(field(w, "cost_usd_per_nm", where), f"{where} 'cost_usd_per_nm'")
        opt_w.append(wt)
        opt_h.append(h)
        opt_c.append(c)
        scan = [(r.get("altitude_ft"), r.get("cost_usd_per_nm")) for r in (w.get("rows") or [])
                if isinstance(r, dict)]
        scan = [(a, b) for a, b in scan if isinstance(a, (int, float)) and isinstance(b, (int, float))]
        ls, mk = CYCLE[k % len(CYCLE)]
        color = f"C{k % 10}"
        if scan:
            ax_c.plot([a for a, _ in scan], [b for _, b in scan], color=color, linestyle=ls, marker=mk,
                      markersize=3, markevery=max(1, len(scan) // 8), label=f"{wt:,.0f} lb")
        ax_c.plot([h], [c], linestyle="none", marker="*", markersize=12, color=color, markeredgecolor="k")
    ax_c.set_xlabel("Altitude (ft)")
    ax_c.set_ylabel("Cruise cost per distance ($/NM)")
    ax_c.set_title("Cost per distance at each altitude, by weight", fontsize=10)
    handles, _ = ax_c.get_legend_handles_labels()
    handles.append(Line2D([], [], linestyle="none", marker="*", markersize=12, color="0.7",
                          markeredgecolor="k", label="optimum"))
    ax_c.legend(handles=handles, fontsize=7, title="cruise weight", title_fontsize=7)

    order = sorted(range(len(opt_w)), key=lambda i: opt_w[i])
    xs = [opt_w[i] for i in order]
    ax_w.plot(xs, [opt_h[i] for i in order], color="C0", linestyle="-", marker="o", label="optimum altitude")
    ax_w.set_xlabel("Cruise weight (lb)")
    ax_w.set_ylabel("Optimum altitude (ft)")
    tw = ax_w.twinx()
    tw.plot(xs, [opt_c[i] for i in order], color="C3", linestyle="--", marker="s", label="cost per distance")
    tw.set_ylabel("Cruise cost per distance ($/NM)")
    # The start of cruise as estimated before the flights (the optimum at
    # the estimated weight), and as flown: the cost iteration cruises below
    # the optimum, at its cost percentage over it.
    soc = table.get("start_of_cruise")
    if isinstance(soc, dict) and all(isinstance(soc.get(k), (int, float))
                                    for k in ("weight_lb", "altitude_ft", "cost_usd_per_nm")):
        ax_w.plot([soc["weight_lb"]], [soc["altitude_ft"]], linestyle="none", marker="D", markersize=8,
                  color="k", markerfacecolor="white", label="start of cruise, estimate (optimum)")
        tw.plot([soc["weight_lb"]], [soc["cost_usd_per_nm"]], linestyle="none", marker="D", markersize=8,
                color="k", markerfacecolor="white")
    flown = (doc.get("trajectory") or {}).get("cruise_start") if isinstance(doc.get("trajectory"), dict) else None
    if isinstance(flown, dict) and all(isinstance(flown.get(k), (int, float)) for k in ("weight_lb", "altitude_ft")):
        ax_w.plot([flown["weight_lb"]], [flown["altitude_ft"]], linestyle="none", marker="D", markersize=8,
                  color="C2", markeredgecolor="k", label="start of cruise, flown")
        ax_w.annotate(f"flown: {flown['altitude_ft']:,.0f} ft at {flown['weight_lb']:,.0f} lb",
                      xy=(flown["weight_lb"], flown["altitude_ft"]), xytext=(-8, 4), textcoords="offset points",
                      ha="right", va="bottom", fontsize=7, color="C2", bbox=BOX)
    ax_w.set_title("Optimum by weight", fontsize=10)
    lines = [l for l in ax_w.get_lines() if not l.get_label().startswith("_")] + tw.get_lines()[:1]
    ax_w.legend(lines, [l.get_label() for l in lines], fontsize=8, loc="center right")
    for ax in (ax_c, ax_w):
        ax.grid(True, linewidth=0.3)
    return fig


def plot_sweep(path, x, y, by, size, plt):
    wanted = [("--x", x), ("--y", y)] + ([("--by", by)] if by else []) + [(None, "range_met")]
    _, rows = read_sweep(path, wanted)
    groups = {}
    skipped = 0
    for row in rows:
        xv, yv = as_float(row[0]), as_float(row[1])
        key = row[2] if by else ""
        # A row whose flight misses its trip range keeps its numbers, but is
        # no result: it is left out like a stopped one ("False" as pandas
        # writes a frame's boolean column).
        if xv is None or yv is None or row[-1] in ("false", "False"):
            skipped += 1
            continue
        groups.setdefault(key, []).append((xv, yv))
    if not groups:
        raise InputError(f"{shown(path)}: no row has a number in both {shown(x)} and {shown(y)}")

    def key_order(k):
        v = as_float(k)
        return (0, v, "") if v is not None else (1, 0.0, k)

    fig, ax = plt.subplots(figsize=size, layout="constrained")
    for k, key in enumerate(sorted(groups, key=key_order)):
        pts = sorted(groups[key])
        ls, mk = CYCLE[k % len(CYCLE)]
        v = as_float(key)
        name = f"{v:,g}" if v is not None else key
        ax.plot([p[0] for p in pts], [p[1] for p in pts], color=f"C{k % 10}", linestyle=ls, marker=mk,
                markersize=5, label=f"{name}" if by else None)
    ax.set_xlabel(label(x))
    ax.set_ylabel(label(y))
    title = f"{label(y)} against {label(x)[0].lower() + label(x)[1:]}"
    title += f"\n{shown(os.path.basename(path), TITLE_CHARS)}: {sum(len(g) for g in groups.values())} cases"
    if skipped:
        title += f", {skipped} without a result left out"
    ax.set_title(title, fontsize=11)
    if by:
        ax.legend(title=label(by), fontsize=8, title_fontsize=8)
    ax.grid(True, linewidth=0.3)
    return fig




def plot_compare(runs, size, plt):
    """The profiles of several runs overlaid: altitude, Mach number and
    indicated airspeed against distance, weight against time; one line style
    and marker per run. runs: (label, doc) pairs; runs without a profile are
    left out (a run that stopped, for one), and the title says which."""
    from ._display import has_result
    drawn = [(name, doc) for name, doc in runs if has_result(doc) and doc["profile"]]
    if not drawn:
        raise InputError("no run has a flight to draw")
    fig, axes = plt.subplots(4, 1, figsize=size, layout="constrained",
                             gridspec_kw=dict(height_ratios=[3, 2, 2, 2]))
    ax_alt, ax_mach, ax_kias, ax_wt = axes
    ax_mach.sharex(ax_alt)
    ax_kias.sharex(ax_alt)
    for k, (name, doc) in enumerate(drawn):
        rows = profile_rows(doc, name)
        ls, mk = CYCLE[k % len(CYCLE)]
        style = dict(color=f"C{k % 10}", linestyle=ls, marker=mk, markersize=4,
                     markevery=max(1, len(rows) // 16))
        dist = [r["distance_nm"] for r in rows]
        ax_alt.plot(dist, [r["altitude_ft"] for r in rows], label=shown(name, TITLE_CHARS), **style)
        ax_mach.plot(dist, [r["mach"] for r in rows], **style)
        ax_kias.plot(dist, [r["kias"] for r in rows], **style)
        ax_wt.plot([r["time_s"] / 3600.0 for r in rows], [r["weight_lb"] for r in rows], **style)
    left_out = [name for name, doc in runs if (name, doc) not in drawn]
    title = f"Profiles of {len(drawn)} runs"
    if left_out:
        title += f"; without a flight: {', '.join(shown(n, TITLE_CHARS) for n in left_out)}"
    fig.suptitle(title, fontsize=11)
    ax_alt.axhline(SPEED_LIMIT_ALTITUDE_FT, color="0.5", linestyle=":", linewidth=0.9)
    ax_alt.set_ylabel("Altitude (ft)")
    ax_alt.set_ylim(bottom=0)
    ax_alt.legend(fontsize=8, loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=min(4, len(drawn)),
                  frameon=False)
    ax_mach.set_ylabel("Mach number")
    ax_kias.set_ylabel("Indicated airspeed (kt)")
    ax_kias.set_xlabel("Distance from departure (NM)")
    for ax in (ax_alt, ax_mach):
        plt.setp(ax.get_xticklabels(), visible=False)
    ax_wt.set_xlabel("Time from departure (h)")
    ax_wt.set_ylabel("Weight (lb)")
    for ax in axes:
        ax.grid(True, linewidth=0.3)
    return fig
