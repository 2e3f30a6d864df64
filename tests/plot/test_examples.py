"""quorvel-plot on the results of the example missions, as the built program
writes them: the figures are drawn, and the profile's marks sit where the
trajectory's own numbers put them."""
import json
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
EXAMPLES = HERE.parents[1] / "examples"
TOOL = os.environ.get("QUORVEL_PLOT", str(HERE.parents[1] / "tools" / "quorvel-plot"))
PROGRAM = os.environ.get("QUORVEL_BIN")
MISSIONS = sorted(p.stem for p in EXAMPLES.glob("mission_*.answers"))


def texts_in_order(path):
    root = ET.parse(path).getroot()
    return ["".join(t.itertext()).strip() for t in root.iter("{http://www.w3.org/2000/svg}text")]


def speed_limit(mission):
    """The seventh option of the general input's first record: 250 KIAS below 10,000 ft."""
    first = (EXAMPLES / f"{mission}.inp").read_text().splitlines()[0]
    return int(first[24:28] or 0) != 0


@pytest.fixture(scope="module")
def program():
    if not PROGRAM:
        pytest.fail("QUORVEL_BIN must name the built program (CTest sets it)")
    return PROGRAM


@pytest.fixture(scope="module")
def runs(program, tmp_path_factory):
    folder = tmp_path_factory.mktemp("examples")
    out = {}
    for mission in MISSIONS:
        work = folder / mission
        shutil.copytree(EXAMPLES, work)
        with open(work / f"{mission}.answers") as answers:
            r = subprocess.run([program], stdin=answers, cwd=work, capture_output=True, timeout=120)
        doc = json.loads((work / "quorvel.json").read_text())
        assert r.returncode == doc["exit_status"], f"{mission}: exit {r.returncode}"
        out[mission] = work
    return out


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
