"""Every file the package reads is opened as the command line opens it: a
FIFO without a writer is refused at once instead of hanging, /dev/zero ends
on the line bound instead of filling memory, each with the command line's
message. Each call runs in a process of its own, at a time limit, which
reports the exception, its message, the time taken and how much its
resident memory grew."""
import json
import os
import subprocess
import sys

import pytest

from conftest import copy_examples, program

CALL = r"""
import json, resource, sys, time
import quorvel

class NoCluster:
    "A client that would fail if the sweep got as far as using it."
    def nthreads(self):
        raise AssertionError("the cluster was used before the files were read")

calls = {
    "Mission.load general": lambda p: quorvel.Mission.load(p),
    "Mission.load toml": lambda p: quorvel.Mission.load(p),
    "sweep base": lambda p: quorvel.sweep(p, engine="engine.dat", wind="wind.dat", grid={"range_nm": [900]}),
    "sweep cases": lambda p: quorvel.sweep("mission_compute.toml", cases=p),
    "dask wind": lambda p: quorvel.sweep("mission_compute.toml", wind=p, grid={"range_nm": [900]}, client=NoCluster()),
    "dask engine": lambda p: quorvel.sweep("mission_compute.toml", engine=p, grid={"range_nm": [900]}, client=NoCluster()),
    "run engine": lambda p: quorvel.run("mission_compute.inp", engine=p, wind="wind.dat"),
}
call, path = sys.argv[1], sys.argv[2]
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.monotonic()
try:
    calls[call](path)
    out = {"raised": None}
except Exception as e:
    out = {"raised": [c.__name__ for c in type(e).__mro__], "message": str(e)}
out["seconds"] = time.monotonic() - start
out["grown_kb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(json.dumps(out))
"""

# (call, the file's name in the folder, what it is, words of the message).
# The messages are the command line's for the same file (quorvel sweep's,
# quorvel run's), checked against it below.
CASES = [
    ("Mission.load general", "fifo.inp", "fifo", "cannot open the general input file 'fifo.inp': not a regular file or character device"),
    ("Mission.load general", "zero.inp", "zero", "read error in file 'zero.inp', record 1: record longer than 4096 characters"),
    ("Mission.load toml", "fifo.toml", "fifo", "fifo.toml: cannot open the mission file: not a regular file or character device"),
    ("Mission.load toml", "zero.toml", "zero", "zero.toml, line 1: a line longer than 4096 characters"),
    ("sweep base", "fifo.inp", "fifo", "cannot open the general input file 'fifo.inp': not a regular file or character device"),
    ("sweep base", "zero.inp", "zero", "read error in file 'zero.inp', record 1: record longer than 4096 characters"),
    ("sweep cases", "fifo.csv", "fifo", "cannot open the cases file 'fifo.csv': not a regular file or character device"),
    ("sweep cases", "zero.csv", "zero", "zero.csv, line 1: longer than 4096 characters"),
    ("dask wind", "fifo.dat", "fifo", "cannot open the wind data file 'fifo.dat': not a regular file or character device"),
    ("dask wind", "zero.dat", "zero", "read error in file 'zero.dat', record 1: record longer than 4096 characters"),
    ("dask engine", "fifo.dat", "fifo", "cannot open the engine data file 'fifo.dat': not a regular file or character device"),
    ("dask engine", "zero.dat", "zero", "read error in file 'zero.dat', record 1: record longer than 4096 characters"),
    ("run engine", "fifo.dat", "fifo", "cannot open the engine data file 'fifo.dat'"),
]


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    f = copy_examples(tmp_path_factory.mktemp("inputs"))
    for name in ("fifo.inp", "fifo.toml", "fifo.csv", "fifo.dat"):
        os.mkfifo(f / name)
    for name in ("zero.inp", "zero.toml", "zero.csv", "zero.dat"):
        os.symlink("/dev/zero", f / name)
    return f


@pytest.mark.parametrize("call, name, kind, message", CASES, ids=[f"{c} {k}" for c, _, k, _ in CASES])
def test_a_fifo_or_dev_zero_is_refused_at_once(folder, call, name, kind, message):
    p = subprocess.run([sys.executable, "-c", CALL, call, name], cwd=folder, capture_output=True, text=True,
                       timeout=60, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    assert p.returncode == 0, p.stderr
    out = json.loads(p.stdout)
    assert out["raised"] is not None, out
    assert "InputError" in out["raised"] or "MissionError" in out["raised"], out
    assert message in out["message"], out
    # Refused before any waiting or reading beyond the first line: well under
    # a second, and the memory of a few lines (the 64 KiB buffer), not of a file.
    assert out["seconds"] < 5, out
    assert out["grown_kb"] < 20_000, out


@pytest.mark.parametrize("args, name, message", [
    (["sweep", "--general", "fifo.inp", "--wind", "wind.dat", "--engine", "engine.dat", "--range", "900"], "fifo.inp",
     "cannot open the general input file 'fifo.inp': not a regular file or character device"),
    (["sweep", "--general", "zero.inp", "--wind", "wind.dat", "--engine", "engine.dat", "--range", "900"], "zero.inp",
     "read error in file 'zero.inp', record 1: record longer than 4096 characters"),
    (["sweep", "--mission", "mission_compute.toml", "--cases", "fifo.csv"], "fifo.csv",
     "cannot open the cases file 'fifo.csv': not a regular file or character device"),
    (["sweep", "--mission", "mission_compute.toml", "--cases", "zero.csv"], "zero.csv",
     "zero.csv, line 1: longer than 4096 characters"),
    (["run", "fifo.toml"], "fifo.toml", "fifo.toml: cannot open the mission file: not a regular file or character device"),
    (["run", "zero.toml"], "zero.toml", "zero.toml, line 1: a line longer than 4096 characters"),
])
def test_the_messages_are_the_command_lines(folder, args, name, message):
    out = folder / "out.csv"
    p = subprocess.run([program(), *args, *(["-o", str(out)] if args[0] == "sweep" else [])], cwd=folder,
                       capture_output=True, text=True, timeout=60)
    assert p.returncode == 2 and message in p.stderr, p.stderr
