"""quorvel.run against the command line's run of every example mission: the
same document, profile, report and log, and with out_dir the same files."""
import csv
import json
import os
import subprocess

import numpy as np
import pytest

import quorvel
from conftest import EXAMPLES, MISSIONS, OUTPUTS, assert_frames_hold_the_same, copy_examples, files_of, program


def csv_columns(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return {name: [r[i] for r in rows[1:]] for i, name in enumerate(rows[0])}


def run_example(mission, **kw):
    general, wind, table, engine = files_of(mission)
    return quorvel.run(general, engine=engine, wind=wind, table=table, **kw)


@pytest.mark.parametrize("mission", MISSIONS)
def test_in_memory_run_gives_the_command_lines_results(mission, cli_runs, tmp_path, monkeypatch):
    cli, status = cli_runs[mission]
    monkeypatch.chdir(copy_examples(tmp_path))
    before = sorted(p.name for p in tmp_path.iterdir())
    r = run_example(mission)

    assert r.exit_status == status
    assert r.document == json.loads((cli / "out" / "quorvel.json").read_text())
    assert r.status == r.document["status"] and r.message == r.document["message"]
    assert r.report == (cli / "out" / "quorvel.out").read_text()
    assert r.log == (cli / "out" / "quorvel.log").read_text()

    columns = csv_columns(cli / "out" / "quorvel_profile.csv")
    assert list(r.profile) == list(columns)
    assert list(r.profile["segment"]) == columns["segment"]
    for name in quorvel.PROFILE_COLUMNS[1:]:
        assert r.profile[name].dtype == np.float32
        np.testing.assert_array_equal(r.profile[name], np.array(columns[name], dtype=np.float64).astype(np.float32))

    trajectory = r.document["trajectory"]
    if trajectory is None:
        assert r.totals == {} and r.range_met is None
    else:
        for segment in ("climb", "cruise", "descent", "total"):
            assert r.totals[segment] == trajectory[segment]
        # The run's own tolerance on the trip range, as the document says.
        assert r.range_met == (abs(r.document["distance_nm"] - r.document["range_nm"]) <= 5)
        assert r.range_met is r.document["range_met"]
    # Nothing was written but the cruise table file a computing run rewrites.
    assert sorted(p.name for p in tmp_path.iterdir()) == before


@pytest.mark.parametrize("mission", MISSIONS)
def test_out_dir_holds_the_command_lines_files(mission, cli_runs, tmp_path, monkeypatch):
    cli, _ = cli_runs[mission]
    monkeypatch.chdir(copy_examples(tmp_path))
    r = run_example(mission, out_dir="out")
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(OUTPUTS)
    for name in OUTPUTS:
        assert (tmp_path / "out" / name).read_bytes() == (cli / "out" / name).read_bytes(), name
    table = files_of(mission)[2]
    assert (tmp_path / table).read_bytes() == (cli / table).read_bytes()
    assert r.report == (cli / "out" / "quorvel.out").read_text()
    assert r.document == json.loads((cli / "out" / "quorvel.json").read_text())


def test_a_computing_run_without_a_table_file_writes_nothing(cli_runs, tmp_path, monkeypatch):
    cli, _ = cli_runs["mission_compute"]
    general, wind, _, engine = files_of("mission_compute")
    monkeypatch.chdir(tmp_path)
    r = quorvel.run(cli / general, engine=cli / engine, wind=cli / wind)
    assert list(tmp_path.iterdir()) == []
    assert r.report == (cli / "out" / "quorvel.out").read_text()
    assert r.document["inputs"]["files"]["cruise_table"] == ""
    assert r.document["trajectory"] == json.loads((cli / "out" / "quorvel.json").read_text())["trajectory"]


def test_a_stopped_run_is_a_result(cli_runs, monkeypatch):
    monkeypatch.chdir(cli_runs["mission_stopped"][0])
    r = run_example("mission_stopped")
    assert (r.status, r.exit_status) == ("stopped", 5)
    assert r.totals == {} and r.range_met is None
    # The message is the report's closing lines, joined, then the cause and
    # remedy in the user's words.
    said, cause = r.message.split("RUN STOPPED; ")
    assert (said + "RUN STOPPED").split("; ")[-1] in r.report.splitlines()[-1]
    assert cause.startswith("the start-of-cruise weight") and "raise the heaviest cruise weight" in cause


def test_to_pandas_is_the_profile(cli_runs, monkeypatch):
    pandas = pytest.importorskip("pandas")
    cli, _ = cli_runs["mission_compute"]
    monkeypatch.chdir(cli)
    frame = run_example("mission_compute").to_pandas()
    # The CSV's numbers read back as the float32 the run holds, widened to float64.
    expected = pandas.read_csv(cli / "out" / "quorvel_profile.csv", dtype={c: np.float32 for c in quorvel.PROFILE_COLUMNS[1:]})
    expected = expected.astype({c: np.float64 for c in quorvel.PROFILE_COLUMNS[1:]})
    expected["segment"] = expected["segment"].astype("category")
    assert_frames_hold_the_same(frame, expected)


TOML_MISSIONS = sorted(p.stem for p in EXAMPLES.glob("mission_*.toml"))


@pytest.mark.parametrize("mission", TOML_MISSIONS)
def test_a_mission_file_writes_the_files_of_quorvel_run(mission, tmp_path):
    cli = copy_examples(tmp_path / "cli")
    subprocess.run([program(), "run", f"{mission}.toml", "-q", "-C", "out"], cwd=cli, capture_output=True)
    py = copy_examples(tmp_path / "py")
    os.chdir(py)
    try:
        quorvel.run(f"{mission}.toml", out_dir="out")
    finally:
        os.chdir(tmp_path)
    for name in OUTPUTS:
        assert (py / "out" / name).read_bytes() == (cli / "out" / name).read_bytes(), name
    # The cruise table is an output: a computing mission writes it into out/,
    # both ways alike, and leaves the one beside the mission file as it was.
    table = files_of(mission)[2]
    assert (py / "out" / table).exists() == (cli / "out" / table).exists()
    if (cli / "out" / table).exists():
        assert (py / "out" / table).read_bytes() == (cli / "out" / table).read_bytes()
    assert (py / table).read_bytes() == (cli / table).read_bytes() == (EXAMPLES / table).read_bytes()


def test_the_iteration_is_chosen_by_name(cli_runs, monkeypatch):
    """mission_longer's fitted flight is 34 NM long: fitted misses the trip
    (exit status 5), auto and bracketed fly it with the bracketed iteration."""
    monkeypatch.chdir(cli_runs["mission_longer"][0])
    fitted = run_example("mission_longer", iteration="fitted")
    assert (fitted.exit_status, fitted.document["iteration_used"], fitted.range_met) == (5, "fitted", False)
    for kw in ({}, {"iteration": "auto"}, {"iteration": "bracketed"}, {"bracketed": True}):
        r = run_example("mission_longer", **kw)
        assert (r.exit_status, r.document["iteration_used"], r.range_met) == (0, "bracketed", True), kw
        assert r.document["inputs"]["iteration"] == kw.get("iteration", "bracketed" if kw else "auto")
    with pytest.raises(ValueError, match="'fitted', 'bracketed' or 'auto'"):
        run_example("mission_longer", iteration="sideways")
    with pytest.raises(ValueError, match="disagree"):
        run_example("mission_longer", iteration="fitted", bracketed=True)


def test_a_run_that_stops_after_a_flight_of_the_range_has_not_met_it(tmp_path, monkeypatch):
    # The last flight printed covers the 2437 NM; then the final pass's cruise
    # weight falls below the lightest cruise weight and the run stops.
    monkeypatch.chdir(copy_examples(tmp_path))
    m = quorvel.Mission.load("mission_compute.toml").replace(
        range_nm=2437, takeoff_weight_lb=161000, time_cost_usd_per_hr=1250, temp_dev_k=8)
    r = quorvel.run(m)
    assert (r.status, r.exit_status) == ("stopped", 5)
    assert r.document["trajectory"] is not None
    assert r.range_met is False and r.document["range_met"] is False


# The user's slips, one at a time in the example mission (0.37 $/lb, cruise
# weights 190,000 to 120,000 lb): the field, its value, the warning's code and
# a piece of its hint (the reasons are those of tests/cli/run_messages_test.cpp:
# 35 x 100 x 0.37 = 1295 $/hr, flight level 015 = 1500 ft, 78,018 kg x 2.2046
# = 171,998 lb, 37 cents = 0.37 $/lb).
SLIPS = {
    "195,000 lb": ("takeoff_weight_lb", 195000, "takeoff_above_cruise_weights", "at least the take-off weight"),
    "35 $/hr": ("time_cost_usd_per_hr", 35, "time_cost_as_cost_index", "did you mean cost_index = 35?"),
    "15 ft": ("final_altitude_ft", 15, "altitude_as_flight_level", "flight level 015 is 1500 ft"),
    "78,018 lb": ("takeoff_weight_lb", 78018, "weight_in_kg", "78018 kg is 171998 lb"),
    "37 $/lb": ("fuel_cost_usd_per_lb", 37, "fuel_cost_in_cents", "37 cents is 0.37 $/lb"),
    "8,000 NM": ("range_nm", 8000, "out_of_bounds", "outside 50 to 6000 NM"),
}


@pytest.mark.parametrize("slip", sorted(SLIPS))
def test_each_slip_is_a_warning_of_the_result_and_strict_refuses_it(slip, tmp_path, monkeypatch):
    key, value, code, hint = SLIPS[slip]
    monkeypatch.chdir(copy_examples(tmp_path))
    m = quorvel.Mission.load("mission_compute.toml").replace(**{key: value})
    r = quorvel.run(m)
    first = r.warnings[0]
    assert (first["code"], first["key"], first["value"]) == (code, key, value)
    assert hint in first["message"] and "column" not in first["message"]
    assert r.warnings == r.document["warnings"]
    with pytest.raises(quorvel.InputError) as e:
        quorvel.run(m, strict=True)
    assert "--strict" in str(e.value)
    assert e.value.result.warnings[0]["code"] == code
    assert e.value.result.report == ""  # nothing ran


def test_a_clean_mission_has_no_warnings(tmp_path, monkeypatch):
    monkeypatch.chdir(copy_examples(tmp_path))
    r = quorvel.run("mission_compute.toml", strict=True)
    assert (r.status, r.warnings) == ("final_pass", [])
