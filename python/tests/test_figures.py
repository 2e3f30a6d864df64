"""Figures and pages from Python: Result.plot and Result._repr_html_ on every
example, and Result.to_html and quorvel.compare against what quorvel-plot
writes from the same runs' quorvel.json."""
import os
import re
import subprocess
import sys

import pytest

import quorvel
from conftest import MISSIONS, SOURCE, copy_examples, files_of

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
pytest.importorskip("jinja2")
import matplotlib.pyplot as plt  # noqa: E402

PLOT = os.environ.get("QUORVEL_PLOT", str(SOURCE / "python" / "bin" / "quorvel-plot"))
SEGMENT_NAMES = ("Climb", "Cruise", "Descent", "Total")


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    """Each example run with its files written, in one copy of examples/:
    mission -> Result."""
    folder = copy_examples(tmp_path_factory.mktemp("figures"))
    os.chdir(folder)
    out = {}
    for m in MISSIONS:
        general, wind, table, engine = files_of(m)
        out[m] = quorvel.run(general, engine=engine, wind=wind, table=table, out_dir=f"out-{m}")
    return folder, out


def flown(r):
    return r.document["trajectory"] is not None and bool(r.document["profile"])


@pytest.mark.parametrize("mission", MISSIONS)
def test_plot_draws_each_example(runs, mission):
    _, results = runs
    r = results[mission]
    if not flown(r):
        # A run that stopped has no profile: the call says why, as quorvel-plot does.
        with pytest.raises(ValueError, match="no profile"):
            r.plot()
        return
    axes = r.plot("profile")
    # quorvel-plot profile's panels: altitude, speeds (and their twin), climb, descent, weight.
    assert axes[0].get_ylabel() == "Altitude (ft)" and axes[0].figure.axes == axes
    # The altitude panel draws one line per segment flown, and they span the trip's distance;
    # a vertical line marks the trip range, which lies beyond a flight that falls short of it.
    xs = [x for line in axes[0].get_lines() for x in line.get_xdata()]
    far = max(r.document["trajectory"]["total"]["distance_nm"], r.document["range_nm"])
    assert max(xs) == pytest.approx(far, rel=1e-6)
    plt.close(axes[0].figure)
    axes = r.plot("cruise")
    weights = r.document["cruise_table"]["weights"]
    # One curve and one optimum star per cruise weight.
    curves = [l for l in axes[0].get_lines() if l.get_label().endswith(" lb")]
    assert len(curves) == len(weights)
    plt.close(axes[0].figure)
    fig, ax = plt.subplots()
    assert r.plot("profile", ax=ax) is ax and ax.get_lines()
    # Each segment's line ends where the profile table puts it.
    profile = r.to_pandas()
    assert max(x for line in ax.get_lines() for x in line.get_xdata()) == pytest.approx(profile.distance_nm.max())
    plt.close(fig)
    with pytest.raises(ValueError, match="kind"):
        r.plot("weight")


@pytest.mark.parametrize("mission", MISSIONS)
def test_the_inline_html_holds_the_banner_and_segments(runs, mission):
    _, results = runs
    r = results[mission]
    html = r._repr_html_()
    assert f"status {r.status}, exit status {r.exit_status}" in html
    assert "<svg" not in html and "<script" not in html
    rows = re.findall(r'<tr data-segment="(\w+)"[^>]*>(.*?)</tr>', html)
    if not flown(r):
        assert rows == [] and "No result" in html
        return
    # The segment table's numbers as the report's TOTAL line prints them (F10.2).
    assert [k for k, _ in rows] == ["climb", "cruise", "descent", "total"]
    cells = dict(rows)
    total = r.report.splitlines()
    total = [l for l in total if l.startswith(" TOTAL ")][-1]
    fuel, distance = total.split()[1], total.split()[2]
    assert f">{distance}<" in cells["total"] and f">{fuel}<" in cells["total"], (total, cells["total"])


def test_to_html_and_compare_are_quorvel_plots_pages(runs, tmp_path):
    folder, results = runs
    os.chdir(folder)
    a, b = results["mission_compute"], results["mission_vpi"]
    a.to_html(tmp_path / "py.html")
    p = subprocess.run([PLOT, "report", "out-mission_compute/quorvel.json", "-o", str(tmp_path / "cli.html")],
                       capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "py.html").read_bytes() == (tmp_path / "cli.html").read_bytes()
    quorvel.compare([a, b], tmp_path / "py-compare.html")
    p = subprocess.run([PLOT, "compare", "out-mission_compute/quorvel.json", "out-mission_vpi/quorvel.json",
                        "-o", str(tmp_path / "cli-compare.html")], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "py-compare.html").read_bytes() == (tmp_path / "cli-compare.html").read_bytes()
    # Labels name the runs on the page.
    quorvel.compare([a, b], tmp_path / "labelled.html", labels=["speed only", "speed and power"])
    text = (tmp_path / "labelled.html").read_text()
    assert "A: speed only" in text and "B: speed and power" in text
    with pytest.raises(ValueError, match="labels"):
        quorvel.compare([a, b], tmp_path / "x.html", labels=["one"])
    # Written whole or not at all: a folder in the way is the OSError of the page's writer.
    (tmp_path / "folder.html").mkdir()
    with pytest.raises(OSError, match="folder"):
        a.to_html(tmp_path / "folder.html")


def test_import_needs_no_matplotlib_nor_jinja2_and_the_call_says_what_is_missing(runs):
    folder, _ = runs
    code = """
import sys
sys.modules["matplotlib"] = None
sys.modules["jinja2"] = None
import quorvel
r = quorvel.run("mission_compute.toml")
for call, package in ((lambda: r.plot(), "python3-matplotlib"), (lambda: r.to_html("r.html"), "python3-matplotlib")):
    try:
        call()
    except ImportError as e:
        assert package in str(e), e
    else:
        raise SystemExit("no ImportError")
assert r._repr_html_() is None
"""
    p = subprocess.run([sys.executable, "-c", code], cwd=folder, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr + p.stdout
