"""quorvel-plot on a structured result and a sweep CSV: each command writes a
figure that parses, with its labels and marks where the numbers put them, and
a bad input ends in one line on standard error with exit 2, leaving any
earlier output as it was; outputs are replaced whole or written in place."""
import json
import os
import signal
import struct
import subprocess
import time
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

from conftest import HERE, RESULT, TOOL, run_tool, variant

# quorvel sweep --general mission_compute.inp --wind wind.dat --engine engine.dat
#   --range 500:2000:500 --takeoff-weight 180000:200000:10000: the 200,000 lb cases stop without a result.
SWEEP = HERE / "sweep.csv"


def run(*args, cwd=None, timeout=120):
    return run_tool(*args, cwd=cwd, timeout=timeout)


def svg_texts(path):
    root = ET.parse(path).getroot()
    return {"".join(t.itertext()).strip() for t in root.iter("{http://www.w3.org/2000/svg}text")}


COMMANDS = {
    "profile": (["profile", RESULT],
                ["Altitude (ft)", "Distance from departure (NM)", "Mach number", "Indicated airspeed (kt)",
                 "Weight (lb)", "Time from departure (h)", "Climb", "Descent", "climb", "cruise", "descent"]),
    "cruise": (["cruise", RESULT],
               ["Altitude (ft)", "Cruise cost per distance ($/NM)", "Cruise weight (lb)", "Optimum altitude (ft)",
                "190,000 lb", "160,000 lb", "120,000 lb", "optimum", "start of cruise, estimate (optimum)",
                "start of cruise, flown"]),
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


def test_profile_marks_the_energy_state_trades_and_cruise_the_flown_start(tmp_path):
    # The file's own rows: the last climb row at 28,792.6 ft, Mach 0.8200,
    # then the start of cruise at 28,630.8 ft, Mach 0.8208, both at 87.8 NM
    # (162 ft given for speed); the end of cruise at 31,830.6 ft, Mach
    # 0.8205, then the top of descent at 33,421.6 ft, Mach 0.7600, both at
    # 1,406.7 NM and the end of cruise's 42,010.7 ft of energy (1,591 ft
    # taken from speed).
    out = tmp_path / "profile.svg"
    assert run("profile", RESULT, "-o", out).returncode == 0
    texts = svg_texts(out)
    expected = {"top of climb: energy-state trade", "-162 ft, Mach 0.820 \u2192 0.821",
                "top of descent: energy-state trade", "+1,591 ft, Mach 0.821 \u2192 0.760",
                "at one distance and energy (42,011 ft)"}
    assert not expected - texts, f"not in the SVG: {expected - texts}"
    # The cruise figure's flown start of cruise: the trajectory's, 28,631 ft
    # at 180,551 lb (the take-off weight less the climb's 4,449 lb of fuel).
    out = tmp_path / "cruise.svg"
    assert run("cruise", RESULT, "-o", out).returncode == 0
    assert "flown: 28,631 ft at 180,551 lb" in svg_texts(out)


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


BAD = {
    "missing result": (lambda t: ["profile", t / "absent.json"], "absent.json: no such file"),
    "missing sweep": (lambda t: ["sweep", t / "absent.csv", "--x", "range_nm", "--y", "fuel_lb"], "no such file"),
    "other schema": (lambda t: ["cruise", variant(t, schema_version=3)], "schema_version 3, this tool reads 1 and 2"),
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
    # Sizes beyond the pixel budget of 25 million pixels, or below an inch.
    "too many pixels": (lambda t: ["profile", RESULT, "--size", "100x100", "--dpi", "2000"],
                        "40,000 million pixels, more than the 25 million"),
    "just too many pixels": (lambda t: ["cruise", RESULT, "--size", "50x50", "--dpi", "101"],
                             "is 26 million pixels, more than the 25 million"),
    "tiny size": (lambda t: ["profile", RESULT, "--size", "1e-300x1"], "between 1 and 100 inches"),
    "not a size": (lambda t: ["profile", RESULT, "--size", "nanx5"], "between 1 and 100 inches"),
    "endless CSV": (lambda t: ["sweep", "/dev/zero", "--x", "range_nm", "--y", "fuel_lb"], "line 1 is longer than 1 MB"),
    "FIFO CSV": (lambda t: ["sweep", fifo(t), "--x", "range_nm", "--y", "fuel_lb"],
                 "not a regular file or a character device"),
    "one result to compare": (lambda t: ["compare", RESULT], "give two results or more"),
    "output is the input": (lambda t: ["report", RESULT, "--format", "html", "-o", RESULT], "is the input"),
    "unknown option": (lambda t: ["profile", RESULT, "--colour"], "unrecognized arguments: --colour"),
}


def fifo(folder):
    path = folder / "fifo"
    os.mkfifo(path)
    return path


def deep(folder):
    return variant(folder, text='{"schema_version": 1, "inputs": ' + "[" * 200_000 + "]" * 200_000 + "}")


def changed(doc, path, value):
    """doc with the value at a path of keys and indices replaced."""
    *head, last = path
    at = doc
    for k in head:
        at = at[k]
    at[last] = value
    return doc


def broken(folder, path, value):
    return variant(folder, text=json.dumps(changed(json.loads(RESULT.read_text()), path, value)))


# A result file that is not a run of the schema, or no file at all: each is
# refused with one line naming what is wrong, by every command that reads one.
NOT_UTF8_PREFIX = b'{"schema_version": 2, "status": "'


def not_utf8(folder):
    path = Path(folder) / "quorvel.json"
    path.write_bytes(NOT_UTF8_PREFIX + b'\xff"}')
    return path


BAD_RESULTS = {
    "missing": (lambda t: t / "absent.json", "absent.json: no such file"),
    "a folder": (lambda t: t, "is a folder"),
    "FIFO": (fifo, "not a regular file or a character device"),
    "endless": (lambda t: "/dev/zero", "larger than 16 MB"),
    "not JSON": (lambda t: SWEEP, "not a JSON file"),
    "no schema_version": (lambda t: variant(t, text="[1, 2]"), "no schema_version"),
    "schema_version 0": (lambda t: variant(t, schema_version=0), "schema_version 0, this tool reads 1 and 2"),
    "schema_version text": (lambda t: variant(t, schema_version="1"), 'schema_version "1"'),
    "inputs a list": (lambda t: variant(t, inputs=[1, 2]), "'inputs' is a list, not an object"),
    "weights a number": (lambda t: broken(t, ["cruise_table", "weights"], 3),
                         "'cruise_table.weights' is a number, not a list"),
    "time_s Infinity": (lambda t: variant(t, text=RESULT.read_text().replace('"time_s": 749.1951904296875',
                                                                             '"time_s": Infinity', 1)),
                        "'Infinity' is not a JSON number"),
    "time_s 1e400": (lambda t: variant(t, text=RESULT.read_text().replace('"time_s": 749.1951904296875',
                                                                          '"time_s": 1e400', 1)),
                     "beyond the range of a number"),
    "beyond single precision": (lambda t: broken(t, ["trajectory", "total", "fuel_lb"], 1e39),
                                "'trajectory.total.fuel_lb' is 1e+39, beyond single precision"),
    "status a number": (lambda t: variant(t, status=5), "'status' is a number, not a string"),
    "a profile row without its altitude": (lambda t: broken(t, ["profile", 2], {"segment": "climb"}),
                                           "'profile[2]' has no 'distance_nm'"),
    "idle a string": (lambda t: broken(t, ["climb_rows", 0, "idle"], "no"),
                      "'climb_rows[0].idle' is a string, not true or false"),
    "200,000 deep": (deep, "nested too deep"),
    "cut short": (lambda t: variant(t, text=RESULT.read_text()[:5000]), "not a JSON file"),
    # The byte that is not UTF-8 comes right after the prefix, at its length.
    "not UTF-8": (lambda t: not_utf8(t), f"not UTF-8 text at byte {len(NOT_UTF8_PREFIX)}"),
    "a raw line end in a string": (lambda t: variant(t, text=RESULT.read_text().replace(
        '"message": "', '"message": "\n', 1)), "not a JSON file: Invalid control character"),
}


def _svg_text(path):
    return " ".join(svg_texts(path))


# Strings a result may hold, each drawn and paged without stalling, without a
# fault and without a line on standard error: a figure's title carries at
# most 80 characters of a file's own text, escaped, and says how long the
# whole is; the page carries the whole text, a lone surrogate written as its
# escape.
HOSTILE_STRINGS = {
    "a 5 MB message": (dict(message="m" * (5 << 20)), "m" * 80 + "... (5242880 characters)", "m" * (5 << 20)),
    "a 200 KB general input name": (dict(files_general="g" * 200_000), "g" * 80 + "... (200000 characters)",
                                    "g" * 200_000),
    "a lone surrogate": (dict(message="\ud800 alone"), "\\ud800 alone", "\\ud800 alone"),
    "control characters": (dict(message="a\x01b\x1b[2Jc\x7fd\x85"), "a\\x01b\\x1b[2Jc\\x7fd\\x85", None),
}


@pytest.mark.parametrize("command", ["profile", "cruise", "report", "compare"])
@pytest.mark.parametrize("case", HOSTILE_STRINGS)
def test_long_and_unprintable_strings_are_drawn_in_bounded_time_and_quietly(case, command, tmp_path):
    changes, in_figure, in_page = HOSTILE_STRINGS[case]
    doc = json.loads(RESULT.read_text())
    if "files_general" in changes:
        doc["inputs"]["files"]["general"] = changes["files_general"]
    else:
        doc.update(changes)
    path = tmp_path / "hostile.json"
    path.write_text(json.dumps(doc))
    page = command in ("report", "compare")
    out = tmp_path / ("page.html" if page else "figure.svg")
    args = [command, RESULT, path] if command == "compare" else [command, path]
    # Before: a 5 MB message ran past 120 s; linear, it takes about a second.
    r = run(*args, "-o", out, timeout=60)
    assert r.returncode == 0 and r.stderr == "" and r.stdout == "", r.stderr[:2000]
    if command == "profile" or (command == "cruise" and "general" in case):
        assert in_figure in _svg_text(out)
    if command == "report":
        html = out.read_text()
        assert in_page is None or in_page in html
        assert "\ud800" not in html.encode("utf-8", "surrogatepass").decode("utf-8", "replace")


@pytest.mark.parametrize("command", ["profile", "cruise", "report", "compare"])
@pytest.mark.parametrize("case", BAD_RESULTS)
def test_bad_result_is_one_line_and_exit_2(case, command, tmp_path):
    make, text = BAD_RESULTS[case]
    bad = make(tmp_path)
    args = [command, RESULT, bad] if command == "compare" else [command, bad]
    out = tmp_path / ("page.html" if command in ("report", "compare") else "figure.svg")
    out.write_text("an earlier output")
    r = run(*args, "-o", out, timeout=30)
    assert r.returncode == 2, r.stderr
    assert r.stdout == ""
    lines = r.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("quorvel-plot: "), r.stderr
    assert text in lines[0]
    # The earlier output stands as it was, and no temporary file is left.
    assert out.read_text() == "an earlier output"
    assert not list(tmp_path.glob(".quorvel-plot-*"))


@pytest.mark.parametrize("case", BAD)
def test_bad_input_is_one_line_and_exit_2(case, tmp_path):
    make_args, text = BAD[case]
    out = tmp_path / ("figure.eps" if case == "unknown format" else "figure.svg")
    args = make_args(tmp_path)
    r = run(*args, *([] if "-o" in args else ["-o", out]), timeout=30)
    assert r.returncode == 2, r.stderr
    assert r.stdout == ""
    lines = r.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("quorvel-plot: "), r.stderr
    assert text is None or text in lines[0]
    assert not out.exists()
    assert json.loads(RESULT.read_text())["schema_version"] == 1


def test_unwritable_output_is_exit_1(tmp_path):
    out = tmp_path / "no-such-folder" / "profile.svg"
    r = run("profile", RESULT, "-o", out)
    assert r.returncode == 1
    assert len(r.stderr.splitlines()) == 1 and "cannot write" in r.stderr


def test_output_is_replaced_whole_not_rewritten(tmp_path):
    # Written under another name and renamed: a second link to the old file
    # keeps the old bytes, and no temporary file is left beside it.
    out = tmp_path / "report.html"
    out.write_text("old")
    os.link(out, tmp_path / "old.html")
    r = run("report", RESULT, "-o", out)
    assert r.returncode == 0, r.stderr
    assert out.read_text().startswith("<!DOCTYPE html>")
    assert (tmp_path / "old.html").read_text() == "old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.html", "report.html"]


def test_devices_and_pipes_are_written_in_place(tmp_path):
    r = run("profile", RESULT, "-o", "/dev/stdout", "--format", "svg")
    assert r.returncode == 0, r.stderr
    assert "Altitude (ft)" in {"".join(t.itertext()) for t in ET.fromstring(r.stdout).iter("{http://www.w3.org/2000/svg}text")}
    r = run("report", RESULT, "-o", "/dev/null", "--format", "html")
    assert r.returncode == 0, r.stderr
    assert Path("/dev/null").is_char_device()
    # A FIFO that no one reads is an error at once, not a wait.
    r = run("report", RESULT, "-o", fifo(tmp_path), "--format", "html", timeout=30)
    assert r.returncode == 1 and "fifo: cannot write: no one reads it" in r.stderr


def test_folder_as_output_is_exit_1(tmp_path):
    (tmp_path / "page.html").mkdir()
    r = run("report", RESULT, "-o", tmp_path / "page.html")
    assert r.returncode == 1 and len(r.stderr.splitlines()) == 1 and "is a folder" in r.stderr


def _drawing(p, folder):
    # Matplotlib's Agg renderer is loaded: the tool handles signals and draws.
    try:
        with open(f"/proc/{p.pid}/maps") as maps:
            return "_backend_agg" in maps.read()
    except OSError:
        return False


def _writing(p, folder):
    # The temporary file beside the output is there: the tool writes it.
    return bool(list(folder.glob(".quorvel-plot-*")))


def _wait_for(p, state, folder, limit=300):
    """Waits until state(p, folder) holds or the tool has ended; whether it held."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if state(p, folder):
            return True
        try:
            p.wait(timeout=0.001)  # back at once when the tool ends
            return False
        except subprocess.TimeoutExpired:
            pass
    return False


@pytest.mark.parametrize("stage", ["starting", "drawing", "writing"])
def test_sigterm_leaves_the_whole_figure_or_none(stage, tmp_path):
    # A figure of 25 million pixels, the most the budget allows, takes a
    # second or two; whenever SIGTERM comes (at once, while the figure is
    # drawn, once its temporary file is there), the name asked for holds the
    # whole PNG or nothing.
    out = tmp_path / "big.png"
    p = subprocess.Popen([TOOL, "profile", str(RESULT), "-o", str(out), "--size", "50x50", "--dpi", "100"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    state = {"starting": None, "drawing": _drawing, "writing": _writing}[stage]
    reached = state is None or _wait_for(p, state, tmp_path)
    if reached:
        p.send_signal(signal.SIGTERM)
    _, err = p.communicate(timeout=300)
    if stage == "drawing":
        # The drawing takes far longer than the wait's step: the signal comes
        # before it ends, and is handled.
        assert reached and p.returncode == 128 + signal.SIGTERM, err
    assert p.returncode in (0, 128 + signal.SIGTERM, -signal.SIGTERM), err
    if p.returncode == 0:
        data = out.read_bytes()
        assert struct.unpack(">II", data[16:24]) == (5000, 5000) and data.endswith(b"IEND\xaeB`\x82")
    else:
        assert not out.exists()
    assert not list(tmp_path.glob(".quorvel-plot-*"))
