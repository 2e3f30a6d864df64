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
    # The message is the report's closing lines, joined.
    assert r.message.split("; ")[-1] in r.report.splitlines()[-1]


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
    table = files_of(mission)[2]
    assert (py / table).read_bytes() == (cli / table).read_bytes()
