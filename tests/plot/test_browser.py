"""The report and compare pages opened from their files in headless
Chromium with the network closed: the DOM the browser builds holds the
report's segment lines, the page asks for nothing outside itself, it is not
blank at 1280 px wide, and printed to PDF its first page holds the banner and
the segment table."""
import json
import re
import shutil
import subprocess

import pytest

from conftest import CHROMIUM, chromium, report_lines, run_tool
from test_examples import Page, segment_cells

pytestmark = pytest.mark.skipif(not CHROMIUM, reason="chromium is not installed (Debian: apt-get install chromium)")

SHOWN = ("mission_compute", "mission_longer", "mission_stopped", "mission_read_error")


@pytest.fixture(scope="module")
def pages(runs, tmp_path_factory):
    folder = tmp_path_factory.mktemp("pages")
    out = {}
    for mission in SHOWN:
        page = folder / f"{mission}.html"
        r = run_tool("report", runs[mission] / "quorvel.json", "-o", page)
        assert r.returncode == 0, r.stderr
        out[mission] = page
    page = folder / "compare.html"
    r = run_tool("compare", runs["mission_compute"] / "quorvel.json", runs["mission_longer"] / "quorvel.json",
                 runs["mission_stopped"] / "quorvel.json", "-o", page)
    assert r.returncode == 0, r.stderr
    out["compare"] = page
    return out


@pytest.mark.parametrize("mission", SHOWN)
def test_dom_holds_the_reports_segment_lines(mission, runs, pages, tmp_path):
    dom = chromium(pages[mission], "--dump-dom", tmp_path=tmp_path).stdout.decode()
    page = Page(dom)
    doc = json.loads((runs[mission] / "quorvel.json").read_text())
    assert doc["message"] in " ".join(page.banner)
    if doc["trajectory"] is None:
        assert page.banner_class == "banner none" and "svg" not in page.tags and not page.cells
    else:
        assert segment_cells(page) == report_lines(runs[mission])
        assert "svg" in page.tags


def page_requests(netlog):
    """URLs the page itself asked for: requests started on behalf of a page
    (the browser's own carry the initiator "not an origin")."""
    log = json.loads(netlog.read_text())
    start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    return {e["params"]["url"] for e in log["events"]
            if e["type"] == start and "url" in e.get("params", {}) and e["params"].get("initiator") != "not an origin"}


def test_pages_request_nothing_outside_themselves(pages, tmp_path):
    # The check sees a request a page makes: an image from another host.
    control = tmp_path / "control.html"
    control.write_text('<!DOCTYPE html><img src="http://192.0.2.1/x.png" alt="">')
    netlog = tmp_path / "control.json"
    chromium(control, f"--log-net-log={netlog}", "--dump-dom", tmp_path=tmp_path)
    assert page_requests(netlog) == {"http://192.0.2.1/x.png"}
    for name, page in pages.items():
        netlog = tmp_path / f"{name}.json"
        chromium(page, f"--log-net-log={netlog}", "--dump-dom", tmp_path=tmp_path)
        assert page_requests(netlog) == set(), name


def colours(png):
    import matplotlib.image
    import numpy
    pixels = matplotlib.image.imread(png)
    flat = (pixels[..., :3] * 255).round().astype(numpy.uint8).reshape(-1, 3)
    white = numpy.all(flat == 255, axis=1).mean()
    return pixels.shape, len(numpy.unique(flat, axis=0)), 1.0 - white


@pytest.mark.parametrize("name", ["mission_compute", "mission_stopped", "compare"])
def test_screenshot_at_1280_px_is_not_blank(name, pages, tmp_path):
    blank = tmp_path / "blank.html"
    blank.write_text("<!DOCTYPE html><title>blank</title>")
    for page, png in ((blank, tmp_path / "blank.png"), (pages[name], tmp_path / "page.png")):
        chromium(page, f"--screenshot={png}", "--window-size=1280,1600", "--hide-scrollbars", tmp_path=tmp_path)
    (height, width, _), n, inked = colours(tmp_path / "blank.png")
    assert (width, n, inked) == (1280, 1, 0.0)  # what blank looks like to the check
    (height, width, _), n, inked = colours(tmp_path / "page.png")
    assert width == 1280 and height == 1600
    # Text, table rules and the banner's colours (and figures' lines where there are figures).
    assert n >= 50 and inked >= 0.02, (n, inked)


@pytest.mark.skipif(not shutil.which("pdftotext"), reason="pdftotext is not installed (Debian: poppler-utils)")
@pytest.mark.parametrize("mission", ["mission_compute", "mission_longer", "mission_stopped"])
def test_printed_first_page_holds_the_banner_and_segments(mission, runs, pages, tmp_path):
    pdf = tmp_path / "page.pdf"
    chromium(pages[mission], f"--print-to-pdf={pdf}", "--no-pdf-header-footer", tmp_path=tmp_path)
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    assert "(A4)" in info, info
    first = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-layout", pdf, "-"], capture_output=True,
                           text=True, check=True).stdout
    doc = json.loads((runs[mission] / "quorvel.json").read_text())
    words = " ".join(first.split())
    assert " ".join(doc["message"].split()) in words
    if doc["trajectory"] is None:
        assert "No result" in words and "Segments" not in words
        return
    assert "Segments" in words
    for segment, line in report_lines(runs[mission]).items():
        if segment == "landing_weight_lb":
            continue
        # The row's numbers in order: distance, time, fuel, (kg), cost.
        table = first[first.index("Segments"):].splitlines()
        row = next(l for l in table if l.split()[:1] == [segment.capitalize()])
        cells = row.split()
        assert [cells[1], cells[2], cells[3], cells[5]] == [line["distance_nm"], line["time"], line["fuel_lb"],
                                                            line["cost_usd"]], row
    if mission == "mission_longer":
        assert "Not a result for this trip" in words
    # Each figure whole on one page: its title and its last axis label together.
    pages_text = []
    for n in range(1, int(re.search(r"Pages:\s+(\d+)", info).group(1)) + 1):
        pages_text.append(subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), pdf, "-"], capture_output=True,
                                         text=True, check=True).stdout)
    for first_text, last_text in (("take-off", "Time from departure (h)"), ("cruise table of", "Cruise weight (lb)")):
        assert any(first_text in t and last_text in t for t in pages_text), (first_text, last_text)
