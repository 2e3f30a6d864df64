"""quorvel-plot on a structured result and a sweep CSV: each command writes a
figure that parses, with its labels and marks where the numbers put them, and
a bad input ends in one line on standard error with exit 2."""
import json
import os
import struct
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
TOOL = os.environ.get("QUORVEL_PLOT", str(HERE.parents[1] / "tools" / "quorvel-plot"))
RESULT = HERE / "quorvel.json"  # mission_compute as the program writes it, its rows sampled
# quorvel sweep --general mission_compute.inp --wind wind.dat --engine engine.dat
#   --range 500:2000:500 --takeoff-weight 180000:200000:10000: the 200,000 lb cases stop without a result.
SWEEP = HERE / "sweep.csv"


def run(*args, cwd=None):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, cwd=cwd, timeout=120)


def svg_texts(path):
    root = ET.parse(path).getroot()
    return {"".join(t.itertext()).strip() for t in root.iter("{http://www.w3.org/2000/svg}text")}


COMMANDS = {
    "profile": (["profile", RESULT],
                ["Altitude (ft)", "Distance from departure (NM)", "Mach number", "Indicated airspeed (kt)",
                 "Weight (lb)", "Time from departure (h)", "Climb", "Descent", "climb", "cruise", "descent"]),
    "cruise": (["cruise", RESULT],
               ["Altitude (ft)", "Cruise cost per distance ($/NM)", "Cruise weight (lb)", "Optimum altitude (ft)",
                "190,000 lb", "160,000 lb", "120,000 lb", "optimum", "start of cruise"]),
    "sweep": (["sweep", SWEEP, "--x", "range_nm", "--y", "fuel_lb", "--by", "takeoff_weight_lb"],
              ["Range (NM)", "Fuel (lb)", "Take-off weight (lb)", "180,000", "190,000"]),
}


@pytest.mark.parametrize("command", COMMANDS)
def test_svg_parses_and_carries_its_axis_labels(command, tmp_path):
    args, labels = COMMANDS[command]
    out = tmp_path / "figure.svg"
    r = run(*args, "-o", out)
    assert r.returncode == 0, r.stderr
    assert r.stdout == "" and r.stderr == ""
    texts = svg_texts(out)
    missing = [l for l in labels if l not in texts]
    assert not missing, f"labels not in the SVG: {missing}"
    assert not list(tmp_path.glob(".quorvel-plot-*")), "temporary file left behind"


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("size,dpi,pixels", [("4x3", 50, (200, 150)), ("6.5x4", 80, (520, 320))])
def test_png_has_the_size_asked_for(command, size, dpi, pixels, tmp_path):
    out = tmp_path / "figure.png"
    r = run(*COMMANDS[command][0], "-o", out, "--size", size, "--dpi", dpi)
    assert r.returncode == 0, r.stderr
    data = out.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert data[12:16] == b"IHDR"
    assert struct.unpack(">II", data[16:24]) == pixels


def test_pdf_is_written_from_the_name(tmp_path):
    out = tmp_path / "profile.PDF"
    r = run("profile", RESULT, "-o", out)
    assert r.returncode == 0, r.stderr
    data = out.read_bytes()
    assert data.startswith(b"%PDF-") and data.rstrip().endswith(b"%%EOF")


def test_profile_marks_cruise_range_and_level_offs_where_the_report_puts_them(tmp_path):
    # From the report's last trajectory: CLIMB 87.81 NM, CRUISE 1318.86 NM, TOTAL 1500.00 NM,
    # 31179.28 lb, 3:12:37 and 19562.50 $; initial cruise altitude 28631 ft, final 31831 ft. Its climb table reaches 10080 ft at
    # 13.002 NM and 255 KIAS and leaves 10106 ft at 24.248 NM and 453 KIAS; its descent table
    # holds between 10612 and 10364 ft from 35.861 to 27.836 NM before arrival at 1500 NM.
    out = tmp_path / "profile.svg"
    assert run("profile", RESULT, "-o", out).returncode == 0
    texts = svg_texts(out)
    expected = {"start of cruise 87.8 NM, 28,631 ft", "end of cruise 1,406.7 NM, 31,831 ft", "trip range 1,500 NM",
                "level at 10,080 ft", "13.0-24.2 NM", "255 to 453 KIAS",
                "level at 10,612 ft", "1464.1-1472.2 NM", "355 to 254 KIAS",
                "status final_pass: 1,500.0 NM, fuel 31,179 lb, time 3:12:37, cost 19,562.50 $ "
                "(the final pass fills the trip range with cruise)"}
    assert not expected - texts, f"not in the SVG: {expected - texts}"


def test_sweep_leaves_out_cases_without_a_result(tmp_path):
    out = tmp_path / "sweep.svg"
    r = run("sweep", SWEEP, "--x", "takeoff_weight_lb", "--y", "cost_usd", "--by", "range_nm", "-o", out)
    assert r.returncode == 0, r.stderr
    texts = svg_texts(out)
    assert "sweep.csv: 8 cases, 4 without a result left out" in "\n".join(texts)
    assert {"500", "1,000", "1,500", "2,000"} <= texts


def test_sweep_leaves_out_flights_that_miss_their_range(tmp_path):
    # Case 1 marked as a flight that misses its trip range: its numbers stay
    # in the row, but it is no result.
    lines = SWEEP.read_text().splitlines()
    header = lines[0].split(",")
    first = lines[1].split(",")
    first[header.index("range_met")] = "false"
    missed = tmp_path / "missed.csv"
    missed.write_text("\n".join([lines[0], ",".join(first), *lines[2:]]) + "\n")
    out = tmp_path / "sweep.svg"
    r = run("sweep", missed, "--x", "takeoff_weight_lb", "--y", "cost_usd", "--by", "range_nm", "-o", out)
    assert r.returncode == 0, r.stderr
    assert "missed.csv: 7 cases, 5 without a result left out" in "\n".join(svg_texts(out))


def variant(tmp_path, **changes):
    doc = json.loads(RESULT.read_text())
    doc.update(changes)
    path = tmp_path / "quorvel.json"
    path.write_text(json.dumps(doc))
    return path


BAD = {
    "missing result": (lambda t: ["profile", t / "absent.json"], "absent.json: no such file"),
    "missing sweep": (lambda t: ["sweep", t / "absent.csv", "--x", "range_nm", "--y", "fuel_lb"], "no such file"),
    "other schema": (lambda t: ["cruise", variant(t, schema_version=3)], "schema_version 3, this tool reads 2"),
    "not JSON": (lambda t: ["profile", SWEEP], "not a JSON file"),
    "no profile": (lambda t: ["profile", variant(t, status="stopped", message="CRUISE TABLE EMPTY", profile=[])],
                   "no profile to draw (status stopped: CRUISE TABLE EMPTY)"),
    "no x column": (lambda t: ["sweep", SWEEP, "--x", "range", "--y", "fuel_lb"], "--x range: no such column"),
    "no y column": (lambda t: ["sweep", SWEEP, "--x", "range_nm", "--y", "fuel"], "--y fuel: no such column"),
    "no by column": (lambda t: ["sweep", SWEEP, "--x", "range_nm", "--y", "fuel_lb", "--by", "tow"],
                     "--by tow: no such column"),
    "no plottable rows": (lambda t: ["sweep", SWEEP, "--x", "range_nm", "--y", "message"], "no row has a number"),
    "unknown format": (lambda t: ["profile", RESULT, "--dpi", "50"], None),
    "bad size": (lambda t: ["profile", RESULT, "--size", "10by8"], "--size 10by8"),
    "unknown option": (lambda t: ["profile", RESULT, "--colour"], "unrecognized arguments: --colour"),
}


@pytest.mark.parametrize("case", BAD)
def test_bad_input_is_one_line_and_exit_2(case, tmp_path):
    make_args, text = BAD[case]
    out = tmp_path / ("figure.eps" if case == "unknown format" else "figure.svg")
    r = run(*make_args(tmp_path), "-o", out)
    assert r.returncode == 2, r.stderr
    assert r.stdout == ""
    lines = r.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("quorvel-plot: "), r.stderr
    assert text is None or text in lines[0]
    assert not out.exists()


def test_unwritable_output_is_exit_1(tmp_path):
    out = tmp_path / "no-such-folder" / "profile.svg"
    r = run("profile", RESULT, "-o", out)
    assert r.returncode == 1
    assert len(r.stderr.splitlines()) == 1 and "cannot write" in r.stderr
