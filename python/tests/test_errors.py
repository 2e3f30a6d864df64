"""Bad input raises the documented exception with its fields; a run that
stops is a Result."""
import subprocess
import sys

import pytest

import quorvel
from conftest import copy_examples

FILES = dict(engine="engine.dat", wind="wind.dat")


@pytest.fixture
def folder(tmp_path, monkeypatch):
    monkeypatch.chdir(copy_examples(tmp_path))
    return tmp_path


def with_record(folder, name, record, first, text):
    """mission_compute.inp with `text` written over record `record` from column `first`."""
    lines = (folder / "mission_compute.inp").read_text().splitlines()
    line = lines[record - 1].ljust(first - 1 + len(text))
    lines[record - 1] = line[:first - 1] + text + line[first - 1 + len(text):]
    (folder / name).write_text("\n".join(lines) + "\n")
    return name


# (general, other files, file, record, columns, text) of the InputError; a
# record of None for a file that does not open.
CASES = [
    pytest.param(lambda f: "missing.inp", {}, "missing.inp", None, None, None, id="missing general input"),
    pytest.param(lambda f: "mission_compute.inp", {"engine": "missing.dat"}, "missing.dat", None, None, None,
                 id="missing engine data"),
    pytest.param(lambda f: "mission_compute.inp", {"wind": "."}, ".", None, None, None, id="wind data a folder"),
    pytest.param(lambda f: with_record(f, "weight.inp", 4, 1, "  abcdefgh"), {}, "weight.inp", 4, (1, 10),
                 "  abcdefgh", id="take-off weight not a number"),
    pytest.param(lambda f: with_record(f, "option.inp", 1, 21, "   x"), {}, "option.inp", 1, (21, 24), "   x",
                 id="fuel model option not an integer"),
]


@pytest.mark.parametrize("general, files, file, record, columns, text", CASES)
def test_an_input_error_names_where(folder, general, files, file, record, columns, text):
    with pytest.raises(quorvel.InputError) as e:
        quorvel.run(general(folder), **{**FILES, **files})
    err = e.value
    assert (err.file, err.record, err.columns, err.text) == (file, record, columns, text)
    assert file in str(err)
    assert err.result.status == "read_error" and err.result.exit_status == 2


def test_a_missing_record_has_no_columns(folder):
    (folder / "short.inp").write_text("".join((folder / "mission_compute.inp").read_text().splitlines(True)[:3]))
    with pytest.raises(quorvel.InputError) as e:
        quorvel.run("short.inp", **FILES)
    assert (e.value.file, e.value.record, e.value.columns) == ("short.inp", 4, None)
    # What was written before the error is kept.
    assert "OPTIMIZING OVER V ONLY" in e.value.result.report


def test_a_read_back_run_needs_its_table(folder):
    with pytest.raises(quorvel.InputError, match="table="):
        quorvel.run("mission_readback.inp", **FILES)


def test_files_must_be_named(folder):
    with pytest.raises(TypeError, match="engine"):
        quorvel.run("mission_compute.inp", wind="wind.dat")
    with pytest.raises(TypeError, match="mission"):
        quorvel.run(42, **FILES)


def test_without_pandas_the_frames_say_what_is_missing(folder):
    code = """
import sys
sys.modules["pandas"] = None
import quorvel
r = quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat")
try:
    r.to_pandas()
except ImportError as e:
    assert "pandas" in str(e), e
else:
    raise SystemExit("no ImportError")
rows = quorvel.sweep("mission_compute.inp", engine="engine.dat", wind="wind.dat", grid={"range_nm": "1000:1400:200"})
assert [r["range_nm"] for r in rows] == [1000, 1200, 1400], rows
assert [r["case"] for r in rows] == [1, 2, 3]
assert all(r["status"] == "final_pass" or r["status"] == "converged" for r in rows), rows
"""
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr + p.stdout


def test_a_run_that_writes_no_report_does_not_take_an_older_one(folder):
    (folder / "out").mkdir()
    (folder / "out" / "quorvel.out").write_text("an older run's report\n")
    with pytest.raises(quorvel.InputError) as e:
        quorvel.run("mission_compute.inp", engine="missing.dat", wind="wind.dat", out_dir="out")
    assert e.value.result.report == "" and e.value.file == "missing.dat"


def numpy_value(kind, v):
    import numpy
    return getattr(numpy, kind)(v)


# (call, exception types it must be, words of its message, words it must not
# hold); each a mistake a user makes, and the message that names it.
BAD_CALLS = [
    pytest.param(lambda: quorvel.run("mission_compute.inp"), (TypeError,),
                 ["run() missing the argument 'engine'", "engine data file"], [], id="run without engine"),
    pytest.param(lambda: quorvel.sweep("mission_compute.inp", engine="engine.dat", grid={"range_nm": [900]}),
                 (TypeError,), ["sweep() missing the argument 'wind'"], [], id="sweep without wind"),
    pytest.param(lambda: quorvel.Mission.load("missing.toml"), (FileNotFoundError, quorvel.MissionError),
                 ["missing.toml: cannot open the mission file: No such file or directory"], ["Errno"],
                 id="missing mission file"),
    pytest.param(lambda: quorvel.Mission.load("missing.inp"), (FileNotFoundError, quorvel.InputError),
                 ["cannot open the general input file 'missing.inp': No such file or directory"], [],
                 id="missing general input"),
    pytest.param(lambda: quorvel.Mission.load("."), (IsADirectoryError, quorvel.InputError),
                 ["'.': Is a directory"], [], id="folder as general input"),
    pytest.param(lambda: quorvel.Mission.load("sub.toml"), (IsADirectoryError, quorvel.MissionError),
                 ["sub.toml: cannot open the mission file"], [], id="folder as mission file"),
    pytest.param(lambda: quorvel.run("mission_compute.inp", engine="missing.dat", wind="wind.dat"),
                 (FileNotFoundError, quorvel.InputError),
                 ["cannot open the engine data file 'missing.dat'", "No such file or directory"], [],
                 id="run with a missing engine data file"),
    pytest.param(lambda: quorvel.sweep("missing.inp", engine="engine.dat", wind="wind.dat", grid={"range_nm": [900]}),
                 (FileNotFoundError, quorvel.InputError), ["cannot open the general input file 'missing.inp'"], [],
                 id="sweep of a missing base"),
    pytest.param(lambda: quorvel.sweep("mission_compute.toml", cases="missing.csv"),
                 (FileNotFoundError, quorvel.InputError), ["cannot open the cases file 'missing.csv'"], [],
                 id="missing cases file"),
    pytest.param(lambda: quorvel.Mission(range_nm=None), (quorvel.MissionError,),
                 ["key mission.range_nm", "None where a number"], [], id="None as a value"),
    pytest.param(lambda: quorvel.Mission(range_nm=[1500]), (quorvel.MissionError,),
                 ["key mission.range_nm", "found [1500]", "a list where a number"], [], id="list as a value"),
    pytest.param(lambda: quorvel.Mission(range_nm=10**30), (quorvel.MissionError,),
                 ["key mission.range_nm", "does not fit the 10 columns"], [], id="integer too large"),
    pytest.param(lambda: quorvel.Mission(range_nm=numpy_value("float32", 1e30)), (quorvel.MissionError,),
                 ["key mission.range_nm", "does not fit"], [], id="numpy float too large"),
    pytest.param(lambda: quorvel.Mission(**{"range\0nm": 1500}), (quorvel.MissionError,),
                 ["key range\\x00nm", "found 1500", "no such key"], [], id="key holding a NUL"),
    pytest.param(lambda: quorvel.Mission(cost_index=40, time_cost_usd_per_hr=1000), (quorvel.MissionError,),
                 ["a time cost and a cost index are both given"], ["line 0", "(line"], id="cost index and time cost"),
    pytest.param(lambda: quorvel.sweep("mission_compute.toml", grid={"rang_nm": [900]}), (ValueError,),
                 ["'rang_nm' is not an input", "did you mean range_nm?"], [], id="grid key misspelt"),
    pytest.param(lambda: quorvel.sweep("mission_compute.toml", grid={"range_nm": []}), (ValueError,),
                 ["grid range_nm: no value given"], [], id="empty grid axis"),
    pytest.param(lambda: quorvel.sweep("mission_compute.toml", grid={"range_nm": [True]}), (ValueError,),
                 ["grid range_nm: True is not a number"], [], id="boolean in a grid"),
    pytest.param(lambda: quorvel.run("mission_compute.toml", out_dir="engine.dat"), (FileExistsError,),
                 ["File exists", "engine.dat"], [], id="out_dir a file"),
    pytest.param(lambda: quorvel.run("mission_compute.toml", out_dir="/dev/null"), (FileExistsError,),
                 ["File exists", "/dev/null"], [], id="out_dir a device"),
    pytest.param(lambda: quorvel.run("mission_compute.toml", out_dir="engine.dat/out"), (NotADirectoryError,),
                 ["Not a directory"], [], id="out_dir under a file"),
]


@pytest.mark.parametrize("call, kinds, words, absent", BAD_CALLS)
def test_each_mistake_raises_its_exception_with_its_message(folder, call, kinds, words, absent):
    (folder / "sub.toml").mkdir()
    with pytest.raises(kinds[0]) as e:
        call()
    for kind in kinds:
        assert isinstance(e.value, kind), (type(e.value).__mro__, kind)
    text = str(e.value)
    assert len(text.splitlines()) == 1, text
    for w in words:
        assert w in text, (w, text)
    for w in absent:
        assert w not in text, (w, text)


@pytest.mark.parametrize("value, expected", [
    # numpy's scalars are taken as the numbers they are: a float32 as the
    # shortest decimal of its own precision (0.37, not 0.3700000047683716).
    (("int64", 2200), 2200), (("int32", 2200), 2200), (("float64", 2200.5), 2200.5), (("float32", 0.37), 0.37),
])
def test_numpy_scalars_are_numbers(folder, value, expected):
    m = quorvel.Mission(range_nm=numpy_value(*value), fuel_cost_usd_per_lb=numpy_value("float32", 0.37))
    assert m.range_nm == expected and m.fuel_cost_usd_per_lb == 0.37
    rows = quorvel.sweep("mission_compute.toml", grid={"range_nm": [numpy_value("int64", 1000)]})
    assert list(rows.range_nm) == [1000]


def test_the_version_is_the_programs(folder):
    from conftest import program
    p = subprocess.run([program(), "--version"], capture_output=True, text=True)
    assert quorvel.__version__ in p.stdout.split()


def test_help_of_sweep_names_every_grid_key():
    # help(quorvel.sweep) is where a user looks for the keys a grid takes.
    from quorvel import _core
    for key in _core.grid_keys():
        assert key in quorvel.sweep.__doc__, key
