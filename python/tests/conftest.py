"""Shared fixtures of the Python module's tests: the example missions, each
run once by the built program in a copy of examples/ of its own."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("QUORVEL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"
MISSIONS = sorted(p.stem for p in EXAMPLES.glob("mission_*.answers"))
OUTPUTS = ("quorvel.out", "quorvel.log", "quorvel.json", "quorvel_profile.csv")


def files_of(mission):
    """The four file names the example's answers give: general, wind, table, engine."""
    return (EXAMPLES / f"{mission}.answers").read_text().split()


def program():
    path = os.environ.get("QUORVEL_BIN")
    if not path:
        pytest.fail("QUORVEL_BIN must name the built program (CTest sets it)")
    return path


def copy_examples(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for f in EXAMPLES.iterdir():
        if f.is_file():
            shutil.copy(f, folder / f.name)
    return folder


@pytest.fixture(scope="session")
def cli_runs(tmp_path_factory):
    """Each example run by the command line with -C out and the cost
    iteration Python runs by default (auto), in its own copy of examples/:
    mission -> (folder, exit status)."""
    runs = {}
    for m in MISSIONS:
        folder = copy_examples(tmp_path_factory.mktemp(m))
        p = subprocess.run([program(), "-C", "out", "-q", "--iteration", "auto", *files_of(m)], cwd=folder, capture_output=True)
        runs[m] = (folder, p.returncode)
    return runs


def read_sweep_csv(path):
    """The CSV that quorvel sweep writes, as the frame quorvel.sweep documents
    for it (docs/python.md): each number read back to the precision the run
    holds it in (single precision, but the cost index in double) and
    widened to float64, the counts (case number, iterations, the
    refinement's flights, warnings) nullable Int64,
    range_met nullable boolean, the status categorical, the message text."""
    import numpy as np
    import pandas
    text = pandas.read_csv(path, dtype=str, keep_default_na=False)
    out = {}
    for name in text.columns:
        cells = list(text[name])
        if name in ("case", "iterations", "refine_flights", "warnings"):
            out[name] = pandas.array([None if c == "" else int(c) for c in cells], dtype="Int64")
        elif name == "range_met":
            assert set(cells) <= {"true", "false", ""}, name
            out[name] = pandas.array([None if c == "" else c == "true" for c in cells], dtype="boolean")
        elif name == "status":
            out[name] = pandas.Series(cells, dtype="category")
        elif name == "iteration_used":
            out[name] = pandas.Series([None if c == "" else c for c in cells], dtype="category")
        elif name == "message":
            out[name] = pandas.array(cells, dtype="string")
        else:
            precision = np.float64 if name == "cost_index" else np.float32
            out[name] = np.array([precision(c) if c != "" else np.nan for c in cells], dtype=precision).astype(np.float64)
    return pandas.DataFrame(out)


def assert_frames_hold_the_same(rows, expected):
    """Every column of the same name and dtype kind, every value equal (NaN
    and <NA> where the other has them); categoricals by their labels."""
    import pandas
    assert list(rows.columns) == list(expected.columns)
    assert len(rows) == len(expected)
    for name in rows.columns:
        a, b = rows[name], expected[name]
        if isinstance(a.dtype, pandas.CategoricalDtype):
            assert isinstance(b.dtype, pandas.CategoricalDtype), name
            a, b = a.astype(object), b.astype(object)
        else:
            assert a.dtype == b.dtype, (name, a.dtype, b.dtype)
        pandas.testing.assert_series_equal(a.reset_index(drop=True), b.reset_index(drop=True), check_exact=True,
                                           check_names=False)
