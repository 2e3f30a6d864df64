"""The figures and pages of the Python API: Result.plot, Result.to_html,
Result._repr_html_ and quorvel.compare, drawn by quorvel.plot and made by
quorvel.report as the quorvel-plot command makes them."""
import contextlib

# Matplotlib's settings while drawing, as quorvel-plot has them: text stays
# text in an SVG, a fixed hash salt gives the same file for the same figure,
# and "$" is a unit, not the start of a formula.
RC = {"svg.fonttype": "none", "svg.hashsalt": "quorvel-plot", "text.parse_math": False}
SIZES = {"profile": (10, 12), "cruise": (12, 5)}


def _matplotlib(what):
    try:
        import matplotlib
    except ImportError as e:
        raise ImportError(f"{what} needs Matplotlib (Debian: apt install python3-matplotlib)") from e
    return matplotlib


def _jinja2(what):
    try:
        import jinja2  # noqa: F401
    except ImportError as e:
        raise ImportError(f"{what} needs Jinja2 (Debian: apt install python3-jinja2)") from e


@contextlib.contextmanager
def _settings(matplotlib):
    """RC while drawing, and the user's values of those settings back after.
    Only these: Matplotlib's rc_context would put back every setting, and so
    undo what a backend set up meanwhile (a notebook's inline backend, set up
    at the first figure, turns interactive mode on)."""
    before = {key: matplotlib.rcParams[key] for key in RC}
    matplotlib.rcParams.update(RC)
    try:
        yield
    finally:
        matplotlib.rcParams.update(before)


class _Figures:
    """What quorvel.plot and quorvel.report ask of pyplot, without pyplot's
    state: each figure a Figure of its own, shown nowhere and closed by the
    collector."""

    def __init__(self):
        import matplotlib.artist
        self.setp = matplotlib.artist.setp

    def figure(self, **kw):
        from matplotlib.backends.backend_agg import FigureCanvasAgg
        from matplotlib.figure import Figure
        fig = Figure(**kw)
        # Laid out by the renderer quorvel-plot's figures have, so that the page is the same.
        FigureCanvasAgg(fig)
        return fig

    def subplots(self, nrows=1, ncols=1, figsize=None, layout=None, **kw):
        fig = self.figure(figsize=figsize, layout=layout)
        return fig, fig.subplots(nrows, ncols, **kw)

    def close(self, fig):
        pass

    def report_page(self, doc, name):
        from . import report
        return report.report_page(as_read(doc, name), name, self)

    def compare_page(self, docs, labels, paths=None):
        from . import report
        paths = list(paths) if paths is not None else list(labels)
        return report.compare_page([as_read(doc, path) for doc, path in zip(docs, paths)], paths, self,
                                   labels=labels)


def as_read(doc, name):
    """The document as quorvel-plot reads it from quorvel.json: checked, its
    numbers the run's single-precision values (the document holds the
    decimals the file writes)."""
    from . import _schema
    try:
        return _schema.check(doc)
    except _schema.Mismatch as e:
        raise ValueError(f"{name}: not a quorvel result: {e}") from None


def write_page(path, make):
    """Writes the page make(figures) to path (under a temporary name until whole)."""
    import os
    matplotlib = _matplotlib("a report page")
    _jinja2("a report page")
    from ._errors import InputError as PageInputError, OutputError
    from ._output import write_output
    with _settings(matplotlib):
        try:
            text = make(_Figures())
        except PageInputError as e:
            raise ValueError(str(e)) from None
    try:
        write_output(os.fspath(path), text.encode("utf-8"))
    except OutputError as e:
        raise OSError(str(e)) from None


def plot(doc, name, kind, ax):
    if kind not in SIZES:
        raise ValueError(f"plot: kind is 'profile' or 'cruise', not {kind!r}")
    matplotlib = _matplotlib("Result.plot()")
    from . import plot as figures
    from ._errors import InputError as PlotInputError
    doc = as_read(doc, name)
    if ax is None:
        import matplotlib.pyplot as plt
    with _settings(matplotlib):
        try:
            if ax is None:
                draw = figures.plot_profile if kind == "profile" else figures.plot_cruise
                return draw(doc, name, SIZES[kind], plt).axes
            (_profile_on if kind == "profile" else _cruise_on)(ax, doc, name, figures)
            return ax
        except PlotInputError as e:
            # A run without the values the figure needs (one that stopped).
            raise ValueError(str(e)) from None


def _profile_on(ax, doc, name, figures):
    rows = figures.profile_rows(doc, name)
    phases = figures.phase_of(rows)
    dist = [r["distance_nm"] for r in rows]
    alt = [r["altitude_ft"] for r in rows]
    figures.segments(ax, dist, alt, phases)
    cruise = [i for i, p in enumerate(phases) if p == "cruise"]
    if cruise:
        a, b = cruise[0], cruise[-1]
        ax.plot([dist[a]], [alt[a]], linestyle="none", marker=">", markersize=8, color="k", label="start of cruise")
        ax.plot([dist[b]], [alt[b]], linestyle="none", marker="<", markersize=8, color="k",
                markerfacecolor="white", label="end of cruise")
    ax.set_xlabel("Distance from departure (NM)")
    ax.set_ylabel("Altitude (ft)")
    ax.set_ylim(bottom=0)
    ax.set_title(figures.mission_title(doc, name), fontsize=9)
    ax.legend(fontsize=8)
    ax.grid(True, linewidth=0.3)


def _cruise_on(ax, doc, name, figures):
    from ._errors import InputError as PlotInputError
    weights = ((doc.get("cruise_table") or {}).get("weights")) or []
    if not weights:
        raise PlotInputError(f"{name}: the cruise table has no weights")
    for k, w in enumerate(weights):
        scan = [(r["altitude_ft"], r["cost_usd_per_nm"]) for r in w.get("rows") or []
                if isinstance(r.get("altitude_ft"), (int, float)) and isinstance(r.get("cost_usd_per_nm"), (int, float))]
        ls, mk = figures.CYCLE[k % len(figures.CYCLE)]
        color = f"C{k % 10}"
        ax.plot([a for a, _ in scan], [c for _, c in scan], color=color, linestyle=ls, marker=mk, markersize=3,
                label=f"{w['weight_lb']:,.0f} lb")
        ax.plot([w["altitude_ft"]], [w["cost_usd_per_nm"]], linestyle="none", marker="*", markersize=11,
                color=color, markeredgecolor="k")
    ax.set_xlabel("Altitude (ft)")
    ax.set_ylabel("Cruise cost per distance ($/NM)")
    ax.set_title(figures.mission_title(doc, name), fontsize=9)
    ax.legend(fontsize=7, title="cruise weight (* optimum)", title_fontsize=7)
    ax.grid(True, linewidth=0.3)


def inline_html(doc, name):
    """The banner, mission and segment table of the report page, as a
    fragment for a notebook; None without Jinja2 (the notebook then shows
    the text repr)."""
    try:
        import jinja2  # noqa: F401
    except ImportError:
        return None
    from . import report
    doc = as_read(doc, name)
    b = report.banner(doc)
    segments, landing = report.segments(doc) if b["kind"] != "none" else (None, None)
    return report.environment().get_template("inline.html").render(
        banner=b, mission=report.mission(doc), segments=segments, landing=landing)
