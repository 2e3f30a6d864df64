"""The command line of quorvel-plot.

  quorvel-plot profile quorvel.json -o profile.svg
  quorvel-plot cruise quorvel.json -o cruise.svg
  quorvel-plot sweep sweep.csv --x range_nm --y fuel_lb [--by takeoff_weight_lb] -o sweep.svg
  quorvel-plot report quorvel.json -o report.html
  quorvel-plot compare A.json B.json [C.json ...] -o compare.html

The format follows the output name (.svg, .png, .pdf, .html) or --format.
Errors are one line on standard error: exit 2 for a bad input or option, 1
when the output cannot be written, 3 for a fault of this tool, 128 + the
signal's number when stopped by SIGINT, SIGTERM or SIGHUP."""
import argparse
import logging
import os
import signal
import sys
import warnings

from ._errors import InputError, OutputError, Interrupted, shown

PROG = "quorvel-plot"
FORMATS = {".svg": "svg", ".png": "png", ".pdf": "pdf", ".html": "html", ".htm": "html"}
FIGURE_FORMATS = ("svg", "png", "pdf")
# A figure is at most this many pixels (width x height x dpi squared): a
# 10x12 inch figure at 456 dpi, 100x100 inches at 50 dpi; 100 MB as the
# RGBA image Matplotlib draws it in.
PIXEL_BUDGET = 25_000_000
SIDE_INCHES = (1.0, 100.0)
DPI_RANGE = (10, 2000)


def parse_size(text):
    try:
        w, h = (float(v) for v in text.lower().split("x"))
    except ValueError:
        raise InputError(f"--size {shown(text, 40)}: give width and height in inches, as 10x8")
    lo, hi = SIDE_INCHES
    if not (lo <= w <= hi and lo <= h <= hi):
        raise InputError(f"--size {shown(text, 40)}: width and height must lie between {lo:g} and {hi:g} inches")
    return w, h


def output_format(path, given, allowed):
    fmt = given or FORMATS.get(os.path.splitext(path)[1].lower())
    if fmt is None:
        names = ", ".join("." + f for f in allowed)
        raise InputError(f"{shown(path)}: cannot tell the format from the name; end it in {names} or give --format")
    if fmt not in allowed:
        raise InputError(f"{shown(path)}: this command writes {' or '.join(allowed)}, not {fmt}")
    return fmt


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise InputError(message)


def parse_args(argv):
    parser = Parser(prog=PROG, description="Figures and report pages of quorvel's results: the flight profile "
                    "and the cruise table from quorvel.json, a sweep from its CSV, a run's report page, "
                    "a comparison of runs.",
                    epilog="example: quorvel-plot report quorvel.json -o report.html")
    sub = parser.add_subparsers(dest="command", required=True, metavar="{profile,cruise,sweep,report,compare}",
                                parser_class=Parser)

    def common(p, size, formats):
        p.add_argument("-o", "--output", required=True, help=f"output file: {', '.join('.' + f for f in formats)}")
        p.add_argument("--format", choices=formats, help="the output's format, whatever its name (as for "
                       "-o /dev/stdout)")
        if size:
            p.add_argument("--size", default=size, help=f"width x height in inches (default {size})")
            p.add_argument("--dpi", type=int, default=100, help="dots per inch of a PNG (default 100)")
        p.set_defaults(formats=formats)

    p = sub.add_parser("profile", help="altitude, speeds and weight along the flight",
                       description="Altitude, Mach number and indicated airspeed against distance, "
                       "details of the climb and the descent, weight against time.")
    p.add_argument("input", help="quorvel.json")
    common(p, "10x12", FIGURE_FORMATS)
    p = sub.add_parser("cruise", help="the cruise table: cost per distance against altitude by weight",
                       description="Cost per distance against altitude for each cruise weight, optimum "
                       "marked; optimum altitude and cost per distance against weight.")
    p.add_argument("input", help="quorvel.json")
    common(p, "12x5", FIGURE_FORMATS)
    p = sub.add_parser("sweep", help="one column of a sweep against another",
                       description="A result column against an input column, one line per value of a "
                       "second input.")
    p.add_argument("input", help="the sweep's CSV")
    p.add_argument("--x", required=True, help="column on the horizontal axis, as range_nm")
    p.add_argument("--y", required=True, help="column on the vertical axis, as fuel_lb")
    p.add_argument("--by", help="one line per value of this column, as takeoff_weight_lb")
    common(p, "8x5", FIGURE_FORMATS)
    p = sub.add_parser("report", help="one HTML page that shows a run at a glance",
                       description="The status, the mission, the segments, the profile and cruise table "
                       "figures, the iteration and the climb and descent tables of one run, in one "
                       "self-contained HTML file.")
    p.add_argument("input", help="quorvel.json")
    common(p, None, ("html",))
    p = sub.add_parser("compare", help="several runs side by side: an HTML page, or the figure alone",
                       description="The profiles of two runs or more overlaid and, in the HTML page, the "
                       "differences by segment from the first run and the inputs that differ.")
    p.add_argument("input", nargs="+", help="quorvel.json of each run, the first the one compared against")
    p.add_argument("--label", action="append", metavar="NAME",
                   help="the name of a run, once per run in their order (default: each run's mission name)")
    common(p, "10x11", ("html",) + FIGURE_FORMATS)
    args = parser.parse_args(argv)
    args.inputs = args.input if isinstance(args.input, list) else [args.input]
    if args.command == "compare" and len(args.inputs) < 2:
        raise InputError("compare: give two results or more")
    if hasattr(args, "size"):
        args.size = parse_size(args.size)
        lo, hi = DPI_RANGE
        if not lo <= args.dpi <= hi:
            raise InputError(f"--dpi {args.dpi}: give a value from {lo} to {hi}")
        pixels = args.size[0] * args.size[1] * args.dpi ** 2
        if pixels > PIXEL_BUDGET:
            raise InputError(f"--size {args.size[0]:g}x{args.size[1]:g} at --dpi {args.dpi} is "
                             f"{pixels / 1e6:,.0f} million pixels, more than the {PIXEL_BUDGET // 1_000_000} million "
                             "a figure may have")
    args.format = output_format(args.output, args.format, args.formats)
    for path in args.inputs:
        try:
            same = os.path.samefile(path, args.output)
        except OSError:
            same = False
        if same:
            raise InputError(f"{shown(args.output)}: is the input {shown(path)}; give another output name")
    return args


# The signals that came. The handler raises at once, but C code running
# Python code (an extension module being imported) may clear what it raised
# and go on: the output is put in place only if none came.
_signals_received = []


_output_written = []


def _stop(signum, frame):
    # Once the output is whole under its name the run is done: a stop that
    # comes then drops nothing.
    if _output_written:
        return
    _signals_received.append(signum)
    raise Interrupted(signum)


def _no_signal_came():
    if _signals_received:
        raise Interrupted(_signals_received[0])


def make(args, plt):
    """The output's bytes."""
    from . import plot as figures, report as pages
    from ._output import figure_bytes
    from ._reading import read_result
    if args.command == "sweep":
        fig = figures.plot_sweep(args.input, args.x, args.y, args.by, args.size, plt)
    else:
        docs = [read_result(p) for p in args.inputs]
        if args.command == "report":
            return pages.report_page(docs[0], args.inputs[0], plt).encode("utf-8")
        if args.command == "compare" and args.format == "html":
            return pages.compare_page(docs, args.inputs, plt, args.size, args.label).encode("utf-8")
        if args.command == "compare":
            labels = pages.run_labels(docs, args.inputs, args.label)
            fig = figures.plot_compare(list(zip(labels, docs)), args.size, plt)
        else:
            draw = figures.plot_profile if args.command == "profile" else figures.plot_cruise
            fig = draw(docs[0], args.input, args.size, plt)
    data = figure_bytes(fig, args.format, args.dpi)
    plt.close(fig)
    return data


def main(argv):
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, _stop)
    try:
        args = parse_args(argv)
        try:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot as plt
        except ImportError:
            print(f"{PROG}: needs Matplotlib (Debian: apt-get install python3-matplotlib)", file=sys.stderr)
            return 1
        if args.format == "html":
            try:
                import jinja2  # noqa: F401
            except ImportError:
                print(f"{PROG}: needs Jinja2 for HTML pages (Debian: apt-get install python3-jinja2)",
                      file=sys.stderr)
                return 1
        # Text stays text in an SVG, so its labels can be searched and edited;
        # a fixed hash salt makes the same figure give the same file.
        matplotlib.rcParams["svg.fonttype"] = "none"
        matplotlib.rcParams["svg.hashsalt"] = PROG
        # "$" is a unit here, not the start of a formula.
        matplotlib.rcParams["text.parse_math"] = False
        # Matplotlib's warnings (a glyph the font lacks) and log lines are
        # not this tool's messages: the terminal gets one line or none.
        warnings.simplefilter("ignore")
        logging.getLogger("matplotlib").setLevel(logging.CRITICAL)
        from ._output import write_output
        write_output(args.output, make(args, plt), before_replace=_no_signal_came,
                     after_replace=lambda: _output_written.append(True))
    except (InputError, OutputError) as e:
        one_line = " ".join(str(e).splitlines())
        print(f"{PROG}: {one_line}", file=sys.stderr)
        return 2 if isinstance(e, InputError) else 1
    except Interrupted as e:
        print(f"{PROG}: stopped by signal {e.signum}; nothing written", file=sys.stderr)
        return 128 + e.signum
    except KeyboardInterrupt:
        print(f"{PROG}: stopped by signal {signal.SIGINT.value}; nothing written", file=sys.stderr)
        return 128 + signal.SIGINT.value
    except Exception as e:  # a fault of this tool: one line, as the program gives it
        where = e.__traceback__
        while where.tb_next:
            where = where.tb_next
        place = f"{os.path.basename(where.tb_frame.f_code.co_filename)}:{where.tb_lineno}"
        print(f"{PROG}: internal fault ({type(e).__name__} at {place}): {shown(' '.join(str(e).split()))}",
              file=sys.stderr)
        return 3
    return 0
