"""The report page of a run and the comparison page of several runs: one
self-contained HTML file each (figures inline as SVG, the style sheet
inline, no script), made from the templates beside this file with Jinja2,
every text escaped."""
import os

from . import _display as d
from ._errors import InputError
from ._output import figure_bytes, inline_svg

SEGMENTS = (("climb", "Climb"), ("cruise", "Cruise"), ("descent", "Descent"), ("total", "Total"))


def environment():
    import jinja2
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")
    return jinja2.Environment(loader=jinja2.FileSystemLoader(here), autoescape=True,
                              undefined=jinja2.StrictUndefined, trim_blocks=True, lstrip_blocks=True)


def banner(doc):
    """kind ("result", "missed" or "none"), its heading, the range line, the message."""
    met = d.range_met(doc)
    err = d.range_error(doc)
    words = d.status_words(doc["status"])
    rng = doc["range_nm"]
    flown = doc["trajectory"]["total"]["distance_nm"] if doc["trajectory"] else None
    if not d.has_result(doc):
        kind, heading = "none", f"No result: {words}"
        line = f"Trip range {d.fixed(rng, 2)} NM; no flight of it."
    elif met is False:
        kind, heading = "missed", f"Not a result for this trip: {words}"
        line = (f"Trip range not met: {d.fixed(flown, 2)} NM flown for {d.fixed(rng, 2)} NM asked "
                f"({d.signed(err, 2)} NM, more than {d.RANGE_TOLERANCE_NM:.0f} NM off).")
    else:
        kind, heading = "result", words
        line = (f"Trip range met: {d.fixed(flown, 2)} NM flown for {d.fixed(rng, 2)} NM asked "
                f"(within {d.RANGE_TOLERANCE_NM:.0f} NM).")
    return dict(kind=kind, heading=heading, status=doc["status"], range_line=line, message=doc["message"],
                exit_status=doc["exit_status"])


def _yes_no(v):
    return d.DASH if v is None else ("yes" if v else "no")


def mission(doc):
    """The inputs by name: (name, value, unit) rows."""
    i = doc["inputs"]
    rows = [("Take-off weight", d.fixed(i["takeoff_weight_lb"], 0), "lb"),
            ("", d.fixed(d.kg(i["takeoff_weight_lb"]), 0), "kg"),
            ("Trip range", d.fixed(i["range_nm"], 2), "NM"),
            ("Fuel cost", d.fixed(i["fuel_cost_usd_per_lb"], 4), "$/lb"),
            ("Time cost", d.fixed(i["time_cost_usd_per_hr"], 2), "$/h"),
            ("Cost index", d.fixed(i["cost_index"], 2), "$/h over cents/lb"),
            ("Temperature deviation", d.fixed(i["temp_dev_k"], 2), "K from the standard day"),
            ("Heading", d.fixed(i["heading_deg"], 2), "deg")]
    for key, name in (("initial", "Start of climb"), ("final", "End of descent")):
        if i[key]:
            rows.append((name, f"{d.fixed(i[key]['altitude_ft'], 0)} ft, {d.fixed(i[key]['kias'], 0)}", "KIAS"))
    w = i["cruise_weights"]
    if w:
        rows.append(("Cruise weights", f"{d.fixed(w['max_lb'], 0)} to {d.fixed(w['min_lb'], 0)} "
                     f"by {d.fixed(w['step_lb'], 0)}", "lb"))
    o = i["options"]
    if o:
        rows += [("Cruise table", "read back from its file" if o["itable"] else "computed", ""),
                 ("Optimised", "speed and power setting" if o["vpi"] else "speed only", ""),
                 ("Wind", _yes_no(o["wind"]), ""),
                 ("Fuel flow", {1: "maker's curves", 2: "tabulated TSFC"}.get(o["fuel_model"],
                                                                             f"model {o['fuel_model']}"), ""),
                 ("250 KIAS below 10,000 ft in climb", _yes_no(o["kias250"]), ""),
                 ("Trace printout", _yes_no(o["itrace"]), ""),
                 ("Engine data echo", _yes_no(o["iprint"]), "")]
    if isinstance(i.get("bracketed"), bool):
        rows.append(("Cost iteration bracketed (--bracketed)", _yes_no(i["bracketed"]), ""))
    return rows


def segments(doc):
    t = doc["trajectory"]
    rows = []
    for key, name in SEGMENTS:
        s = t[key]
        rows.append(dict(key=key, name=name, distance_nm=d.fixed(s["distance_nm"], 2), time=d.clock(s["time_s"]),
                         fuel_lb=d.fixed(s["fuel_lb"], 2), fuel_kg=d.fixed(d.kg(s["fuel_lb"]), 2),
                         cost_usd=d.fixed(s["cost_usd"], 2)))
    landing = dict(lb=d.fixed(t["landing_weight_lb"], 0), kg=d.fixed(d.kg(t["landing_weight_lb"]), 0))
    return rows, landing


def refinement(doc):
    """The line of the refinement (--refine): the gain of the flight kept over
    the iteration's, or why nothing was weighed; None when not asked for."""
    r = doc.get("refinement")
    if not isinstance(r, dict):
        return None
    asked = "--refine=wide" if r.get("mode") == "wide" else "--refine"
    if r.get("skipped") is not None or r.get("chosen") is None:
        return f"Refinement ({asked}): nothing weighed, {r.get('skipped') or 'no flight of the trip'}."
    flights = r["candidates"]
    c = flights[r["chosen"]]
    kept = ("the iteration's own flight kept" if c.get("iteration") else
            f"flight {r['chosen'] + 1} of {len(flights)} kept, planned at {d.fixed(c['planning_time_cost_usd_per_hr'], 2)}"
            f" $/h with its climb and descent at {d.fixed(c['pc'], 3)} % over the optimum cruise cost")
    return (f"Refinement ({asked}): {kept}; {d.fixed(r['gain_usd'], 2)} $ ({d.fixed(r['gain_pct'], 3)} %) cheaper "
            f"than the iteration's flight at the mission's prices, {r['flights']} flights flown.")


def kept_flight(doc):
    """Index of the iteration whose flight is the trajectory kept: the last
    one with its totals."""
    t = doc["trajectory"]
    if t is None:
        return None
    total = t["total"]
    found = None
    for k, it in enumerate(doc["iterations"]):
        if all(it[key] == total[key] for key in ("distance_nm", "fuel_lb", "time_s", "cost_usd")):
            found = k
    return found


def iterations(doc):
    kept = kept_flight(doc)
    return [dict(n=k + 1, pc=d.fixed(it["pc"], 2), distance_nm=d.fixed(it["distance_nm"], 2),
                 fuel_lb=d.fixed(it["fuel_lb"], 2), time=d.clock(it["time_s"]), cost_usd=d.fixed(it["cost_usd"], 2),
                 step=it["step"] if isinstance(it.get("step"), str) else "", kept=k == kept)
            for k, it in enumerate(doc["iterations"])]


# The climb and descent tables' columns as the report prints them.
ROW_COLUMNS = (("energy_ft", "Energy (ft)", 0), ("altitude_ft", "Altitude (ft)", 0), ("mach", "Mach", 3),
               ("kias", "KIAS", 0), ("ktas", "KTAS", 0), ("edot_ft_per_s", "dE/dt (ft/s)", 2),
               ("path_angle_deg", "Path angle (deg)", 2), ("time_s", "Time", None),
               ("distance_nm", "Distance (NM)", 3), ("fuel_lb", "Fuel (lb)", 0), ("epr", "EPR", 3),
               ("cost_usd_per_energy_ft", "Cost/E", 3))


def profile_table(rows, descent):
    columns = ROW_COLUMNS + ((("sum_cost_usd_per_energy_ft", "Sum cost/E", 3),) if descent else ())
    body = []
    for r in rows:
        cells = []
        for key, _, decimals in columns:
            if key == "time_s":
                cells.append(d.clock(r[key]))
            elif key == "epr" and r["idle"]:
                cells.append("IDLE")
            else:
                cells.append(d.fixed(r[key], decimals))
        body.append(cells)
    return dict(head=[name for _, name, _ in columns], rows=body)


def source(doc, path):
    f = doc["inputs"]["files"]
    return dict(result=path, general=f["general"], wind=f["wind"], cruise_table=f["cruise_table"],
                engine=f["engine"], program=f"{doc['program']['name']} {doc['program']['version']}",
                schema_version=doc["schema_version"])


# What the figures show that a reader may not expect.
PROFILE_NOTE = ("At the top of climb and the top of descent (the purple arrows) the track changes altitude and "
                "speed at one distance: climb, cruise and descent are each flown by energy, altitude plus V\u00b2/2g, "
                "and where two join the method trades speed for height, or height for speed, at constant energy, "
                "in no time and for no fuel. Read the two points of a join as one energy state, not as a climb "
                "or a dive an aircraft would fly.")
CRUISE_NOTE = ("The start of cruise as estimated before the flights (white, the optimum at the estimated weight) "
               "and as flown (green): the cost iteration cruises below the optimum, at the cost percentage over "
               "it that fills the trip.")


def report_page(doc, path, plt):
    """The HTML text of the report page of one run."""
    from .plot import plot_profile, plot_cruise
    b = banner(doc)
    ctx = dict(title=f"quorvel: {os.path.basename(path)}", banner=b, mission=mission(doc),
               source=source(doc, path), iterations=iterations(doc), segments=None, landing=None,
               refinement=refinement(doc),
               warnings=[w.get("message", "") for w in doc.get("warnings") or [] if isinstance(w, dict)],
               figures=[], climb=None, descent=None)
    if b["kind"] != "none":
        ctx["segments"], ctx["landing"] = segments(doc)
        wanted = []
        if doc["profile"]:
            wanted.append(("profile", "The flight profile", plot_profile, (10, 12)))
        if doc["cruise_table"]["weights"]:
            wanted.append(("cruise", "The cruise table", plot_cruise, (12, 5)))
        notes = {"profile": PROFILE_NOTE, "cruise": CRUISE_NOTE}
        for name, caption, draw, size in wanted:
            try:
                fig = draw(doc, path, size, plt)
            except InputError as e:
                # A value the figure needs is missing (null): the page says so in its place.
                ctx["figures"].append(dict(name=name, caption=f"{caption} is not drawn: {e}", svg=None))
                continue
            svg = figure_bytes(fig, "svg", 100, salt=f"quorvel-plot-{name}")
            plt.close(fig)
            ctx["figures"].append(dict(name=name, caption=caption + ". " + notes[name], svg=_markup(inline_svg(svg))))
        ctx["climb"] = profile_table(doc["climb_rows"], False)
        ctx["descent"] = profile_table(doc["descent_rows"], True)
    return environment().get_template("report.html").render(**ctx)


def _markup(text):
    import markupsafe
    return markupsafe.Markup(text)


# Inputs compared between runs: (key path, name, decimals or None for text).
COMPARED_INPUTS = (
    (("takeoff_weight_lb",), "Take-off weight (lb)", 0), (("range_nm",), "Trip range (NM)", 2),
    (("fuel_cost_usd_per_lb",), "Fuel cost ($/lb)", 4), (("time_cost_usd_per_hr",), "Time cost ($/h)", 2),
    (("cost_index",), "Cost index", 2), (("temp_dev_k",), "Temperature deviation (K)", 2),
    (("heading_deg",), "Heading (deg)", 2),
    (("initial", "altitude_ft"), "Start of climb altitude (ft)", 0), (("initial", "kias"), "Start of climb KIAS", 0),
    (("final", "altitude_ft"), "End of descent altitude (ft)", 0), (("final", "kias"), "End of descent KIAS", 0),
    (("cruise_weights", "max_lb"), "Heaviest cruise weight (lb)", 0),
    (("cruise_weights", "min_lb"), "Lightest cruise weight (lb)", 0),
    (("cruise_weights", "step_lb"), "Cruise weight step (lb)", 0),
    (("options", "itable"), "Cruise table read back (itable)", None), (("options", "vpi"), "Speed and power (vpi)", None),
    (("options", "wind"), "Wind run", None), (("options", "fuel_model"), "Fuel flow model", None),
    (("options", "kias250"), "250 KIAS below 10,000 ft", None), (("bracketed",), "Bracketed iteration", None),
    (("files", "general"), "General input file", None), (("files", "wind"), "Wind file", None),
    (("files", "cruise_table"), "Cruise table file", None), (("files", "engine"), "Engine file", None),
)


def _input(doc, keys):
    v = doc["inputs"]
    for k in keys:
        v = v.get(k) if isinstance(v, dict) else None
    return v


def _shown_input(v, decimals):
    if decimals is None or v is None:
        return d.DASH if v is None else str(v)
    return d.fixed(v, decimals)


def mission_name(doc, path):
    """What a run is called by default: its mission's name (the general input
    or mission file, without folder or extension), else its file's."""
    general = ((doc.get("inputs") or {}).get("files") or {}).get("general") if isinstance(doc, dict) else None
    name = os.path.splitext(os.path.basename(general or ""))[0]
    return name or os.path.splitext(os.path.basename(path))[0] or str(path)


def run_labels(docs, paths, given=None):
    """A label for each run, after its letter (A: for the first): the names
    given (--label), else each mission's name; names that two runs share get
    their result file's folder, and a number after that if they still do."""
    return [f"{chr(ord('A') + k) if k < 26 else k + 1}: {name}" for k, name in enumerate(run_names(docs, paths, given))]


def run_names(docs, paths, given=None):
    if given:
        if len(given) != len(paths):
            raise InputError(f"compare: {len(given)} labels for {len(paths)} runs; give one --label per run or none")
        return [str(g) for g in given]
    names = [mission_name(doc, path) for doc, path in zip(docs, paths)]
    labels = list(names)
    for k, name in enumerate(names):
        if names.count(name) > 1:
            folder = os.path.basename(os.path.dirname(os.path.abspath(paths[k])))
            labels[k] = f"{name} ({folder})" if folder else name
    seen = {}
    for k, label in enumerate(labels):
        if labels.count(label) > 1:
            seen[label] = seen.get(label, 0) + 1
            labels[k] = f"{label} #{seen[label]}"
    return labels


def prices(doc):
    """The run's fuel and time costs ($/lb, $/h), None where it has none."""
    inputs = doc.get("inputs") or {}
    fuel, time = inputs.get("fuel_cost_usd_per_lb"), inputs.get("time_cost_usd_per_hr")
    return (fuel, time) if isinstance(fuel, (int, float)) and isinstance(time, (int, float)) else None


def cost_at(segment, basis):
    """A segment's cost at the prices `basis`: fuel times the fuel cost plus
    hours times the time cost, as the run forms its own."""
    if basis is None or segment.get("fuel_lb") is None or segment.get("time_s") is None:
        return None
    return segment["fuel_lb"] * basis[0] + segment["time_s"] / 3600.0 * basis[1]


def compare_page(docs, paths, plt, size=(10, 11), labels=None):
    from .plot import plot_compare
    labels = run_labels(docs, paths, labels)
    basis = prices(docs[0])
    base_letter = labels[0].split(":")[0]
    runs = []
    for label, doc, path in zip(labels, docs, paths):
        b = banner(doc)
        t = doc["trajectory"] if b["kind"] != "none" else None
        total = t["total"] if t else None
        own = prices(doc)
        runs.append(dict(label=label, path=path, banner=b,
                         distance_nm=d.fixed(total["distance_nm"], 2) if total else d.DASH,
                         time=d.clock(total["time_s"]) if total else d.DASH,
                         fuel_lb=d.fixed(total["fuel_lb"], 2) if total else d.DASH,
                         cost_usd=d.fixed(total["cost_usd"], 2) if total else d.DASH,
                         cost_at_basis=d.fixed(cost_at(total, basis), 2) if total and basis else d.DASH,
                         prices=f"{d.fixed(own[0], 4)} $/lb, {d.fixed(own[1], 2)} $/h" if own else d.DASH))
    base, base_label = docs[0], labels[0]
    same_prices = all(prices(doc) == basis for doc in docs)
    diffs = []
    for label, doc in zip(labels[1:], docs[1:]):
        rows = []
        if d.has_result(base) and d.has_result(doc):
            for key, name in SEGMENTS:
                a, b = base["trajectory"][key], doc["trajectory"][key]

                def delta(k, decimals):
                    return d.signed(None if a[k] is None or b[k] is None else b[k] - a[k], decimals)
                dt = None if a["time_s"] is None or b["time_s"] is None else int(b["time_s"]) - int(a["time_s"])
                ca, cb = cost_at(a, basis), cost_at(b, basis)
                rows.append(dict(key=key, name=name, distance_nm=delta("distance_nm", 2), time=d.signed_clock(dt),
                                 fuel_lb=delta("fuel_lb", 2),
                                 fuel_kg=d.signed(None if a["fuel_lb"] is None or b["fuel_lb"] is None
                                                  else d.kg(b["fuel_lb"] - a["fuel_lb"]), 2),
                                 cost_usd=delta("cost_usd", 2),
                                 cost_at_basis=d.signed(None if ca is None or cb is None else cb - ca, 2)))
        inputs = []
        for keys, name, decimals in COMPARED_INPUTS:
            va, vb = _shown_input(_input(base, keys), decimals), _shown_input(_input(doc, keys), decimals)
            if va != vb:
                inputs.append(dict(name=name, base=va, this=vb))
        diffs.append(dict(label=label, base=base_label, rows=rows, inputs=inputs))
    figure = None
    if any(d.has_result(doc) and doc["profile"] for doc in docs):
        fig = plot_compare(list(zip(labels, docs)), size, plt)
        figure = _markup(inline_svg(figure_bytes(fig, "svg", 100, salt="quorvel-plot-compare")))
        plt.close(fig)
    basis_text = f"{d.fixed(basis[0], 4)} $/lb and {d.fixed(basis[1], 2)} $/h" if basis else None
    return environment().get_template("compare.html").render(
        title=f"quorvel: {len(docs)} runs compared", runs=runs, diffs=diffs, figure=figure,
        base_label=base_label, base_letter=base_letter, basis=basis_text, same_prices=same_prices)
