"""Ctrl-C during a local sweep: SIGINT stops it within two seconds, the rows
done so far come with the exception, and the interpreter goes on.

The sweep runs in a Python process of its own. A thread there waits until
the process has spent 0.5 s of CPU time since the sweep began (its threads
are then well into its cases, past the cruise table they share) and sends the process
SIGINT; the main thread, in the sweep, reports what it got."""
import json
import subprocess
import sys

import pytest

from conftest import copy_examples

CHILD = r"""
import json, os, signal, threading, time
import quorvel

sent = {}

def interrupt(start):
    while time.process_time() - start < 0.5:
        time.sleep(0.005)
    sent["at"] = time.monotonic()
    os.kill(os.getpid(), signal.SIGINT)

# 10,801 ranges of one flight: one cruise table, then cases of a fraction of
# a ms each, some 2.5 s of CPU in all, well past the 0.5 s the signal waits for.
grid = {"range_nm": "300:3000:0.25"}
threading.Thread(target=interrupt, args=(time.process_time(),), daemon=True).start()
out = {}
try:
    quorvel.sweep("mission_compute.toml", grid=grid, threads=2)
    out["raised"] = None
except quorvel.SweepInterrupted as e:
    out["stopped_after_s"] = time.monotonic() - sent["at"]
    out["raised"] = [c.__name__ for c in type(e).__mro__]
    rows = e.rows
    out["cases"] = [int(c) for c in rows.case]
    # The rows so far are those of a sweep of their cases alone.
    again = quorvel.sweep("mission_compute.toml", grid={"range_nm": [float(v) for v in rows.range_nm]}, threads=2)
    out["same_rows"] = (rows.drop(columns="case").equals(again.drop(columns="case")))
# The interpreter is usable: a run after it.
out["after"] = quorvel.run("mission_compute.toml").status
print(json.dumps(out))
"""


def test_sigint_stops_a_local_sweep_with_the_rows_so_far(tmp_path):
    folder = copy_examples(tmp_path)
    p = subprocess.run([sys.executable, "-c", CHILD], cwd=folder, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    out = json.loads(p.stdout)
    assert out["raised"] is not None, "the sweep ran to its end: no SIGINT came during it"
    assert "KeyboardInterrupt" in out["raised"]
    assert out["stopped_after_s"] < 2.0, out["stopped_after_s"]
    # The first cases in order, none missing, and not the whole sweep.
    cases = out["cases"]
    assert cases == list(range(1, len(cases) + 1)) and 0 < len(cases) < 10801, cases[-5:]
    assert out["same_rows"]
    assert out["after"] == "final_pass"
