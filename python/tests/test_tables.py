"""The tables of a run and of a sweep: their dtypes as docs/python.md lists
them, their values against quorvel.json as the command line writes it, a
stopped case that leaves every column's type, and the xarray grid against
the frame."""
import json
import re

import numpy as np
import pytest

import quorvel
from conftest import MISSIONS, SOURCE, copy_examples, files_of

pandas = pytest.importorskip("pandas")

DOCS = SOURCE / "docs" / "python.md"


def documented_dtypes():
    """frame -> {column: dtype} from the table "frame | dtype | columns" of
    docs/python.md; a categorical's dtype is ("category", its names)."""
    text = DOCS.read_text()
    table = text[text.index("| frame | dtype | columns |"):].split("\n\n")[0].splitlines()[2:]
    frames, frame = {}, None
    for line in table:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        name, dtype, columns = cells
        if name:
            frame = name.strip("`")
            frames[frame] = {}
        if dtype.startswith("category: "):
            dtype = ("category", tuple(c.strip() for c in dtype[len("category: "):].split(",")))
        names = re.findall(r"`(\w+)`", columns)
        if columns.startswith("the climb's"):
            names = [c for c, d in frames["Result.climb"].items() if d == dtype] + names
        for c in names:
            frames[frame][c] = dtype
    return frames


def dtype_of(series):
    if isinstance(series.dtype, pandas.CategoricalDtype):
        return ("category", tuple(series.cat.categories))
    return str(series.dtype)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    return copy_examples(tmp_path_factory.mktemp("tables"))


def run_example(folder, mission, monkeypatch):
    monkeypatch.chdir(folder)
    general, wind, table, engine = files_of(mission)
    return quorvel.run(general, engine=engine, wind=wind, table=table, out_dir=f"out-{mission}")


def test_every_frame_has_the_dtypes_docs_python_md_lists(folder, monkeypatch):
    docs = documented_dtypes()
    r = run_example(folder, "mission_compute", monkeypatch)
    # A sweep with a stopped case: the heavier weight lies above the cruise
    # table's heaviest (190,000 lb), so its start of cruise is outside it.
    rows = quorvel.sweep("mission_compute.toml", grid={"range_nm": [1000, 1500], "takeoff_weight_lb": [185000, 200000]})
    frames = {"Result.to_pandas()": r.to_pandas(), "Result.climb": r.climb, "Result.descent": r.descent,
              "Result.iterations": r.iterations, "Result.cruise_table": r.cruise_table, "quorvel.sweep()": rows}
    assert set(docs) == set(frames)
    for name, frame in frames.items():
        listed = docs[name]
        if name == "quorvel.sweep()":
            # "every result column": the CSV's columns not listed by name are float64.
            listed = {c: listed.get(c, "float64") for c in frame.columns}
        assert set(listed) == set(frame.columns), name
        assert {c: dtype_of(frame[c]) for c in frame.columns} == listed, name


def test_a_stopped_case_leaves_every_column_its_type(folder, monkeypatch):
    monkeypatch.chdir(folder)
    rows = quorvel.sweep("mission_compute.toml", grid={"range_nm": [1000, 1500], "takeoff_weight_lb": [185000, 200000]})
    # Cases in the order of quorvel sweep: range slowest, the weight fastest.
    assert list(rows.takeoff_weight_lb) == [185000, 200000] * 2
    stopped = rows.takeoff_weight_lb == 200000
    assert list(rows.status[stopped]) == ["stopped", "stopped"]
    assert rows.range_met.dtype == "boolean" and rows.iterations.dtype == "Int64"
    assert rows.range_met[stopped].isna().all() and rows.iterations[stopped].isna().all()
    assert rows.fuel_lb[stopped].isna().all()
    # The mask of the issue: the rows that met their range, the stopped ones not.
    assert list(rows[rows.range_met].case) == [1, 3]
    assert rows.status.dtype == "category" and rows.message.dtype == "string"


def float32_of(values):
    """The JSON's numbers read back as the run's float32 (docs/results.md), widened; null as NaN."""
    return np.array([np.nan if v is None else v for v in values], dtype=np.float32).astype(np.float64)


def assert_column(frame, name, values):
    got = frame[name]
    if got.dtype == "boolean":
        assert list(got.astype(object).where(got.notna(), None)) == list(values), name
    elif isinstance(got.dtype, pandas.CategoricalDtype):
        assert list(got.astype(object)) == list(values), name
    elif got.dtype == "Int64":
        assert list(got) == list(values), name
    else:
        np.testing.assert_array_equal(got.to_numpy(), float32_of(values), err_msg=name)


@pytest.mark.parametrize("mission", MISSIONS)
def test_each_table_holds_the_json_documents_values(folder, monkeypatch, mission):
    r = run_example(folder, mission, monkeypatch)
    doc = json.loads((folder / f"out-{mission}" / "quorvel.json").read_text())
    for frame, rows in ((r.climb, doc["climb_rows"]), (r.descent, doc["descent_rows"])):
        assert len(frame) == len(rows)
        for name in frame.columns:
            assert_column(frame, name, [row.get(name) for row in rows])
    assert_column(r.iterations, "flight", range(1, len(doc["iterations"]) + 1))
    for name in ("pc", "distance_nm", "fuel_lb", "time_s", "cost_usd", "step"):
        assert_column(r.iterations, name, [it.get(name) for it in doc["iterations"]])
    weights = doc["cruise_table"]["weights"]
    cells = [(w, row) for w in weights for row in w["rows"]]
    assert len(r.cruise_table) == len(cells)
    assert_column(r.cruise_table, "weight_lb", [w["weight_lb"] for w, _ in cells])
    for name in ("altitude_ft", "energy_ft", "cost_usd_per_nm", "fuel_flow_lb_per_hr"):
        assert_column(r.cruise_table, name, [row[name] for _, row in cells])
    # The optimum is one of each weight's rows: its altitude and energy.
    optimum = r.cruise_table[r.cruise_table.optimum]
    assert list(optimum.weight_lb) == list(float32_of([w["weight_lb"] for w in weights]))
    assert list(optimum.altitude_ft) == list(float32_of([w["altitude_ft"] for w in weights]))
    profile = r.to_pandas()
    for name in quorvel.PROFILE_COLUMNS:
        assert_column(profile, name, [p[name] for p in doc["profile"]])


def test_the_xarray_grid_holds_the_frames_rows(folder, monkeypatch):
    pytest.importorskip("xarray")
    monkeypatch.chdir(folder)
    grid = {"cost_index": [0, 50, 100], "range_nm": "1000:2000:500", "takeoff_weight_lb": [185000, 200000]}
    rows = quorvel.sweep("mission_compute.toml", grid=grid)
    ds = quorvel.sweep("mission_compute.toml", grid=grid, as_xarray=True)
    # One dimension per grid key, in the sweep's order (range first), whatever the dict's order.
    assert list(ds.sizes.items()) == [("range_nm", 3), ("takeoff_weight_lb", 2), ("cost_index", 3)]
    assert list(ds.range_nm.values) == [1000, 1500, 2000] and list(ds.cost_index.values) == [0, 50, 100]
    assert set(ds.data_vars) == set(rows.columns) - {"range_nm", "takeoff_weight_lb", "cost_index"}
    for _, row in rows.iterrows():
        at = ds.sel(range_nm=row.range_nm, takeoff_weight_lb=row.takeoff_weight_lb, cost_index=row.cost_index)
        for name in ("case", "fuel_lb", "time_s", "status", "message", "iterations", "range_met"):
            want, got = row[name], at[name].item()
            if pandas.isna(want):
                assert got is None or (isinstance(got, float) and np.isnan(got)), (name, got)
            else:
                assert got == want, (name, got, want)
    # Stopped cases (200,000 lb) make the nullable columns numpy ones with gaps.
    assert ds.iterations.dtype == np.float64 and ds.range_met.dtype == object
    with pytest.raises(ValueError, match="grid sweep"):
        quorvel.sweep("mission_compute.toml", cases=[{"range_nm": 1000}], as_xarray=True)
