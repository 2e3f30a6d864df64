"""quorvel.sweep against quorvel sweep on a 200-case grid, locally and on a
Dask cluster of two worker processes."""
import subprocess

import pytest

import quorvel
from quorvel import _core
from conftest import EXAMPLES, assert_frames_hold_the_same, copy_examples, program, read_sweep_csv

# 10 ranges x 5 take-off weights x 4 time costs, four cruise tables.
CLI_GRID = ["--range", "600:2400:200", "--takeoff-weight", "165000:185000:5000", "--time-cost", "1500:4500:1000"]
GRID = {"time_cost_usd_per_hr": [1500, 2500, 3500, 4500], "takeoff_weight_lb": "165000:185000:5000",
        "range_nm": "600:2400:200"}
FILES = dict(engine="engine.dat", wind="wind.dat")


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """A copy of examples/ with the command line's sweep.csv of the grid."""
    f = copy_examples(tmp_path_factory.mktemp("sweep"))
    p = subprocess.run([program(), "sweep", "--general", "mission_compute.inp", "--wind", "wind.dat", "--engine",
                        "engine.dat", *CLI_GRID, "-o", "sweep.csv"], cwd=f, capture_output=True, text=True)
    assert p.returncode in (0, 5), p.stderr
    return f


def test_the_rows_are_the_command_lines_csv(folder, monkeypatch):
    pandas = pytest.importorskip("pandas")
    monkeypatch.chdir(folder)
    rows = quorvel.sweep("mission_compute.inp", grid=GRID, threads=4, **FILES)
    expected = read_sweep_csv(folder / "sweep.csv")
    assert len(expected) == 200
    assert_frames_hold_the_same(rows, expected)


def test_the_lines_are_the_csvs_lines_whatever_the_files_are_named(folder, monkeypatch):
    """The rows from the files' contents under names that open nothing are the rows of the files."""
    monkeypatch.chdir(folder)
    lines = (folder / "sweep.csv").read_text().splitlines()
    assert _core.sweep_header() == lines[0]
    general = (folder / "mission_compute.inp").read_text()
    grid = {k: v if isinstance(v, str) else [str(x) for x in v] for k, v in GRID.items()}
    rows = _core.sweep_rows("mission_compute.inp", general, "no/such/wind.dat", (folder / "wind.dat").read_bytes(),
                            "no/such/engine.dat", (folder / "engine.dat").read_bytes(), grid, None, "", 3, "",
                            "auto", None)
    assert rows == lines[1:]
    # A shard is every third case from its first, with the whole sweep's numbers.
    shard = _core.sweep_rows("mission_compute.inp", general, "wind.dat", None, "engine.dat", None, grid, None, "",
                             2, "2/3", "auto", None)
    assert shard == lines[2::3]


def test_cases_in_place_of_the_grid(folder, monkeypatch):
    pandas = pytest.importorskip("pandas")
    monkeypatch.chdir(folder)
    all_rows = read_sweep_csv(folder / "sweep.csv")
    cases = [{"range_nm": 1800, "takeoff_weight_lb": 175000, "time_cost_usd_per_hr": 3500},
             {"range_nm": 600, "takeoff_weight_lb": 165000, "time_cost_usd_per_hr": 1500}]
    rows = quorvel.sweep("mission_compute.inp", cases=cases, **FILES)
    for i, c in enumerate(cases):
        match = all_rows[(all_rows.range_nm == c["range_nm"]) & (all_rows.takeoff_weight_lb == c["takeoff_weight_lb"])
                         & (all_rows.time_cost_usd_per_hr == c["time_cost_usd_per_hr"])]
        # Empty cells (the refinement's columns of a sweep without one) read as NaN, never equal to itself.
        assert list(rows.iloc[i].fillna(""))[1:] == list(match.iloc[0].fillna(""))[1:]
    assert list(rows["case"]) == [1, 2]


@pytest.mark.parametrize("grid, named", [
    ({"range": "500:900:100"}, "range"),
    ({"range_nm": "900:500:100"}, "range_nm"),
    ({"range_nm": ["12e"]}, "range_nm"),
])
def test_a_bad_grid_is_a_value_error_naming_its_input(folder, monkeypatch, grid, named):
    monkeypatch.chdir(folder)
    with pytest.raises(ValueError, match=named):
        quorvel.sweep("mission_compute.inp", grid=grid, **FILES)


def test_a_dask_cluster_gives_the_local_rows(folder, monkeypatch):
    pandas = pytest.importorskip("pandas")
    distributed = pytest.importorskip("distributed")
    monkeypatch.chdir(folder)
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        rows = quorvel.sweep("mission_compute.inp", grid=GRID, client=client, **FILES)
    assert_frames_hold_the_same(rows, read_sweep_csv(folder / "sweep.csv"))


def test_a_cost_index_sweep_of_a_mission_file_is_the_command_lines(folder, monkeypatch):
    pandas = pytest.importorskip("pandas")
    monkeypatch.chdir(folder)
    p = subprocess.run([program(), "sweep", "--mission", "mission_compute.toml", "--cost-index", "0:200:20",
                        "--takeoff-weight", "165000:185000:20000", "-o", "ci.csv"], cwd=folder, capture_output=True,
                       text=True)
    assert p.returncode in (0, 5), p.stderr
    rows = quorvel.sweep("mission_compute.toml",
                         grid={"takeoff_weight_lb": [165000, 185000], "cost_index": "0:200:20"})
    assert_frames_hold_the_same(rows, read_sweep_csv(folder / "ci.csv"))
    assert list(rows.cost_index) == list(range(0, 201, 20)) * 2
    with pytest.raises(ValueError, match="cost_index"):
        quorvel.sweep("mission_compute.toml", grid={"cost_index": "0:10:10", "time_cost_usd_per_hr": [1000]})


def test_a_missions_cost_index_follows_the_fuel_cost(folder, monkeypatch):
    """A base that gives a cost index: each fuel cost gets the time cost of that index."""
    pandas = pytest.importorskip("pandas")
    monkeypatch.chdir(folder)
    text = (folder / "mission_compute.toml").read_text().replace("time_cost_usd_per_hr = 2500.0", "cost_index = 50")
    (folder / "indexed.toml").write_text(text)
    p = subprocess.run([program(), "sweep", "--mission", "indexed.toml", "--fuel-cost", "0.3:0.5:0.1", "-o",
                        "indexed.csv"], cwd=folder, capture_output=True, text=True)
    assert p.returncode in (0, 5), p.stderr
    rows = quorvel.sweep(quorvel.Mission.load("indexed.toml"), grid={"fuel_cost_usd_per_lb": "0.3:0.5:0.1"})
    assert_frames_hold_the_same(rows, read_sweep_csv(folder / "indexed.csv"))
    # 50 x 30, 40 and 50 cents/lb.
    assert list(rows.time_cost_usd_per_hr) == [1500, 2000, 2500]


@pytest.mark.parametrize("grid, cases", [
    ({"takeoff_weight_lb": [185000.5], "range_nm": [1234.5678]}, None),
    ({"takeoff_weight_lb": 185000.5, "range_nm": 1234.5678}, None),
    (None, [{"takeoff_weight_lb": 185000.5, "range_nm": 1234.5678}]),
], ids=["lists", "single values", "cases"])
def test_a_float_flies_every_digit_it_was_given(folder, monkeypatch, grid, cases):
    """A Python float is the decimal it prints as, however many digits that has: 185000.5 lb and
    1234.5678 NM are flown as the command line's sweep flies them typed, not rounded to fewer digits.
    The rows hold the single-precision values the run read (docs/results.md), so they are compared as such."""
    pandas = pytest.importorskip("pandas")
    numpy = pytest.importorskip("numpy")
    monkeypatch.chdir(folder)
    p = subprocess.run([program(), "sweep", "--mission", "mission_compute.toml", "--takeoff-weight", "185000.5",
                        "--range", "1234.5678", "-o", "digits.csv"], cwd=folder, capture_output=True, text=True)
    assert p.returncode in (0, 5), p.stderr
    rows = quorvel.sweep("mission_compute.toml", grid=grid, cases=cases)
    assert [numpy.float32(v) for v in rows.takeoff_weight_lb] == [numpy.float32(185000.5)]
    assert [numpy.float32(v) for v in rows.range_nm] == [numpy.float32(1234.5678)]
    assert_frames_hold_the_same(rows, read_sweep_csv(folder / "digits.csv"))
