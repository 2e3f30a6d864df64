"""quorvel-plot on the results of the example missions, as the built program
writes them: the figures are drawn, and the profile's marks sit where the
trajectory's own numbers put them; the report page of every example holds
the report's segment lines and its banner, and any two compare."""
import html.parser
import json
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

from conftest import EXAMPLES, MISSIONS, TOOL, outside_references, report_lines


def texts_in_order(path):
    root = ET.parse(path).getroot()
    return ["".join(t.itertext()).strip() for t in root.iter("{http://www.w3.org/2000/svg}text")]


def speed_limit(mission):
    """The seventh option of the general input's first record: 250 KIAS below 10,000 ft."""
    first = (EXAMPLES / f"{mission}.inp").read_text().splitlines()[0]
    return int(first[24:28] or 0) != 0


@pytest.mark.parametrize("mission", MISSIONS)
def test_profile_marks_sit_where_the_trajectory_puts_them(mission, runs, tmp_path):
    work = runs[mission]
    doc = json.loads((work / "quorvel.json").read_text())
    svg = tmp_path / "profile.svg"
    r = subprocess.run([TOOL, "profile", work / "quorvel.json", "-o", svg], capture_output=True, text=True)
    if not doc["profile"]:
        # A run that stopped before its first trajectory: nothing to draw, and it says why.
        assert doc["exit_status"] != 0
        assert r.returncode == 2 and f"no profile to draw (status {doc['status']}: {doc['message']})" in r.stderr
        assert not svg.exists()
        return
    assert r.returncode == 0, r.stderr
    texts = texts_in_order(svg)
    traj = doc["trajectory"]

    def mark(name):
        found = [re.fullmatch(rf"{name} ([\d,.]+) NM, ([\d,]+) ft", t) for t in texts]
        found = [m for m in found if m]
        assert len(found) == 1, f"{name}: {texts}"
        return [float(g.replace(",", "")) for g in found[0].groups()]

    # The start of cruise is at the end of the CLIMB line, its end at CLIMB + CRUISE.
    d, h = mark("start of cruise")
    assert d == pytest.approx(traj["climb"]["distance_nm"], abs=0.051)
    assert h == pytest.approx(traj["cruise_start"]["altitude_ft"], abs=0.51)
    d, h = mark("end of cruise")
    assert d == pytest.approx(traj["climb"]["distance_nm"] + traj["cruise"]["distance_nm"], abs=0.051)
    assert h == pytest.approx(traj["cruise_end"]["altitude_ft"], abs=0.51)
    assert f"trip range {doc['inputs']['range_nm']:,.0f} NM" in texts

    # With the 250-knot limit the climb holds that speed to 10,000 ft, then accelerates
    # there, level, before climbing on: the first level stretch is the climb's, at
    # 10,000 ft and a little above, and it starts at about 250 KIAS.
    levels = [i for i, t in enumerate(texts) if t.startswith("level at ")]
    if speed_limit(mission):
        assert levels, f"{mission}: no level-off drawn"
        i = levels[0]
        alt = float(texts[i].split()[2].replace(",", ""))
        start, end = (float(v) for v in texts[i + 1].removesuffix(" NM").split("-"))
        kias0, kias1 = (float(v) for v in texts[i + 2].removesuffix(" KIAS").split(" to "))
        assert 10000 <= alt < 10500
        assert 0 < start < end <= traj["climb"]["distance_nm"]
        assert kias0 <= 260 < kias1


@pytest.mark.parametrize("mission", MISSIONS)
def test_cruise_figure_of_every_example(mission, runs, tmp_path):
    svg = tmp_path / "cruise.svg"
    r = subprocess.run([TOOL, "cruise", runs[mission] / "quorvel.json", "-o", svg], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert "Optimum altitude (ft)" in texts_in_order(svg)


def test_sweep_figure_of_a_real_sweep(program, tmp_path):
    # Two take-off weights by three ranges on the main example: one line per weight,
    # three points each, every case with a result.
    work = tmp_path / "sweep"
    shutil.copytree(EXAMPLES, work)
    r = subprocess.run([program, "sweep", "--general", "mission_compute.inp", "--wind", "wind.dat",
                        "--engine", "engine.dat", "--range", "600:1800:600", "--takeoff-weight",
                        "175000:185000:10000", "-j", "2", "-o", "sweep.csv"],
                       cwd=work, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    svg = tmp_path / "sweep.svg"
    r = subprocess.run([TOOL, "sweep", work / "sweep.csv", "--x", "range_nm", "--y", "fuel_lb",
                        "--by", "takeoff_weight_lb", "-o", svg], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    texts = texts_in_order(svg)
    assert {"Range (NM)", "Fuel (lb)", "Take-off weight (lb)", "175,000", "185,000"} <= set(texts)
    assert any(t.endswith("sweep.csv: 6 cases") for t in texts), texts


class Page(html.parser.HTMLParser):
    """The parts of a report page the tests read: the banner's class and text,
    the segment table's cells by row and key, the tags used."""

    def __init__(self, text):
        super().__init__()
        self.tags, self.banner_class, self.banner, self.cells = set(), None, [], {}
        self._in_banner, self._row, self._key = 0, None, None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.add(tag)
        if a.get("id") == "banner":
            self.banner_class, self._in_banner = a.get("class"), 1
        elif self._in_banner and tag == "section":
            self._in_banner += 1
        if tag == "tr" and "data-segment" in a:
            self._row = a["data-segment"]
        if tag in ("td", "span") and "data-key" in a:
            self._key = a["data-key"]

    def handle_endtag(self, tag):
        if tag == "section" and self._in_banner:
            self._in_banner -= 1
        if tag == "tr":
            self._row = None
        if tag in ("td", "span"):
            self._key = None

    def handle_data(self, data):
        if self._in_banner:
            self.banner.append(data.strip())
        if self._key:
            self.cells[(self._row, self._key)] = data.strip()


def segment_cells(page):
    """The segment table and landing weight of a page, keyed as report_lines keys them."""
    out = {seg: {k: page.cells[(seg, k)] for k in ("fuel_lb", "distance_nm", "time", "cost_usd")}
           for seg in ("climb", "cruise", "descent", "total")}
    out["landing_weight_lb"] = page.cells[(None, "landing_weight_lb")]
    return out


ALL_RUNS = MISSIONS + ["mission_read_error"]


@pytest.mark.parametrize("mission", ALL_RUNS)
def test_report_page_of_every_example(mission, runs, tmp_path):
    work = runs[mission]
    doc = json.loads((work / "quorvel.json").read_text())
    out = tmp_path / "report.html"
    r = subprocess.run([TOOL, "report", work / "quorvel.json", "-o", out], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    text = out.read_text()
    page = Page(text)
    banner = " ".join(page.banner)
    assert doc["message"] in banner
    # Self-contained: nothing named on another host, no script, no outside file.
    assert not outside_references(text)
    flown = doc["trajectory"]["total"]["distance_nm"] if doc["trajectory"] else None
    if doc["status"] in ("stopped", "read_error"):
        # No result: the banner and the message, no figure and no segments.
        assert page.banner_class == "banner none"
        assert "svg" not in page.tags and not page.cells
        return
    # The segment lines as the report prints them, and the figures.
    assert segment_cells(page) == report_lines(work)
    assert text.count("<svg") == 2
    if abs(flown - doc["range_nm"]) <= 5:
        assert page.banner_class == "banner result"
    else:
        # mission_longer: 184 NM flown for a trip of 150 NM.
        assert page.banner_class == "banner missed" and "Not a result for this trip" in banner


def test_every_example_compares_with_the_main_one(runs, tmp_path):
    base = runs["mission_compute"] / "quorvel.json"
    base_total = json.loads(base.read_text())["trajectory"]["total"]
    for mission in ALL_RUNS:
        if mission == "mission_compute":
            continue
        doc = json.loads((runs[mission] / "quorvel.json").read_text())
        out = tmp_path / f"{mission}.html"
        r = subprocess.run([TOOL, "compare", base, runs[mission] / "quorvel.json", "-o", out],
                           capture_output=True, text=True)
        assert r.returncode == 0, f"{mission}: {r.stderr}"
        page = Page(out.read_text())
        if doc["trajectory"] is None:
            assert not page.cells, mission
            continue
        # The total distance differs by the two trips' distances, rounded as the report rounds.
        want = doc["trajectory"]["total"]["distance_nm"] - base_total["distance_nm"]
        got = float(page.cells[("total", "distance_nm")])
        assert got == pytest.approx(want, abs=0.0051), mission
