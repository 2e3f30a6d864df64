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
