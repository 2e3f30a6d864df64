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
