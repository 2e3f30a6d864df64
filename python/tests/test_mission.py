"""quorvel.Mission: missions by name, their general input, their runs and
their faults."""
import json

import pytest

import quorvel
from conftest import copy_examples

FILES = dict(engine="engine.dat", wind="wind.dat")


@pytest.fixture
def folder(tmp_path, monkeypatch):
    monkeypatch.chdir(copy_examples(tmp_path))
    return tmp_path


def records(text):
    return text.splitlines()


def test_keyword_fields_make_the_general_input(folder):
    m = quorvel.Mission(takeoff_weight_lb=160000, range_nm=2200, cost_index=45, fuel_cost_usd_per_lb=0.37)
    r = records(m.to_general_input())
    # Record 2: fuel cost, then the time cost of the cost index, 45 x 37 cents/lb = 1665 $/hr.
    assert r[1][:20] == "      0.37     1665."
    # Record 4: take-off weight and range, each with its point, right-justified in 10 columns.
    assert r[3] == "   160000.     2200."
    assert (m.range_nm, m.takeoff_weight_lb, m.cost_index, m.time_cost_usd_per_hr) == (2200, 160000, 45, 1665)


def test_a_loaded_general_input_runs_as_its_file(folder):
    m = quorvel.Mission.load("mission_compute.inp")
    assert m.to_general_input() == (folder / "mission_compute.inp").read_text()
    a = quorvel.run(m, **FILES)
    b = quorvel.run("mission_compute.inp", **FILES)
    assert a.document == b.document and a.report == b.report


def test_replace_changes_a_copy(folder):
    m = quorvel.Mission.load("mission_compute.inp")
    longer = m.replace(range_nm=2200)
    assert (m.range_nm, longer.range_nm) == (1500, 2200)
    # A cost index in place of the file's time cost: 50 x 37 cents/lb.
    indexed = m.replace(cost_index=50)
    assert (indexed.time_cost_usd_per_hr, m.time_cost_usd_per_hr) == (1850, 2500)
    assert indexed.replace(time_cost_usd_per_hr=2000).cost_index is None
    r = quorvel.run(longer, **FILES)
    assert r.document["range_nm"] == 2200 and r.document["inputs"]["takeoff_weight_lb"] == 185000


def test_a_mission_file_round_trips_and_runs_as_its_general_input(folder):
    m = quorvel.Mission.load("mission_compute.inp").replace(range_nm=1800)
    (folder / "m.toml").write_text(m.to_toml())
    again = quorvel.Mission.load("m.toml")
    assert again.to_general_input() == m.to_general_input()
    (folder / "m.inp").write_text(m.to_general_input())
    # The mission file's [files] name the engine, wind and cruise table files.
    by_toml = quorvel.run("m.toml", out_dir="out")
    by_inp = quorvel.run("m.inp", table="check.table", **FILES)
    assert by_toml.report == by_inp.report and by_toml.log == by_inp.log
    assert json.loads((folder / "out" / "quorvel.json").read_text()) == by_toml.document
    assert by_toml.document["inputs"]["files"]["general"] == "m.toml"
    assert (folder / "mission_compute.table").read_bytes() == (folder / "check.table").read_bytes()


@pytest.mark.parametrize("fields, key", [
    ({"rnge_nm": 2200}, "range_nm"),                               # unknown: named, with the nearest key
    ({"range_nm": "2200 NM"}, "range_nm"),                         # wrong type
    ({"range_nm": 123456.7891}, "range_nm"),                       # does not fit 10 columns
    ({"trace": 12345}, "trace"),                                   # an option of 4 columns
    ({"fuel_model": 1.5}, "fuel_model"),                           # a real for an integer
    ({"cost_index": 40, "time_cost_usd_per_hr": 1500}, "time_cost_usd_per_hr"),  # both ways to the time cost
    ({"range_nm": [2200]}, "range_nm"),                            # not a value at all
])
def test_a_bad_field_is_a_value_error_naming_it(fields, key):
    with pytest.raises(ValueError, match=key):
        quorvel.Mission(**fields)


def test_a_required_field_is_named_when_missing():
    with pytest.raises(ValueError, match="range_nm"):
        quorvel.Mission(takeoff_weight_lb=160000).to_general_input()


def test_a_bad_mission_file_names_file_line_and_key(folder):
    (folder / "bad.toml").write_text("[mission]\ntakeoff_weight_lb = 160000.0\nrange_nm = \"far\"\n")
    with pytest.raises(quorvel.MissionError) as e:
        quorvel.Mission.load("bad.toml")
    assert (e.value.file, e.value.line, e.value.key, e.value.found) == ("bad.toml", 3, "mission.range_nm", '"far"')


def test_a_general_input_that_does_not_read_is_an_input_error(folder):
    text = (folder / "mission_compute.inp").read_text().splitlines(True)
    text[3] = "   18x000.     1500.\n"
    (folder / "bad.inp").write_text("".join(text))
    with pytest.raises(quorvel.InputError) as e:
        quorvel.Mission.load("bad.inp")
    assert (e.value.file, e.value.record, e.value.columns, e.value.text) == ("bad.inp", 4, (1, 10), "   18x000.")


def test_a_mission_files_run_writes_nothing_without_out_dir(folder):
    before = {p.name: p.read_bytes() for p in folder.iterdir()}
    r = quorvel.run(quorvel.Mission.load("mission_compute.toml").replace(cost_index=90))
    assert r.document["inputs"]["time_cost_usd_per_hr"] == 90 * 37
    assert {p.name: p.read_bytes() for p in folder.iterdir()} == before
