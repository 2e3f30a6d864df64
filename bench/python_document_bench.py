#!/usr/bin/env python3
"""The document path of quorvel.run on the main example, of two builds of
the Python module: each in its own process (two builds of quorvel._core
cannot share one interpreter), in turns, so that only ratios within one run
of this script count on a shared machine. Per build, the best of the turns'
medians, wall and CPU time, of quorvel.run alone, of quorvel.run with
Result.document read, and of the document alone (a fresh result each time).

Usage: bench/python_document_bench.py BASE_PYTHONPATH [TREE_PYTHONPATH] [--turns N] [--reps N]
(TREE_PYTHONPATH defaults to build/python of this tree.)
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]

WORKER = r'''
import json, statistics, sys, time
import quorvel
reps = int(sys.argv[1])
def run():
    return quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat")
run().document
out = {}
for label, call in (("run", run), ("run+document", lambda: run().document)):
    wall, cpu = [], []
    for _ in range(reps):
        w0, c0 = time.perf_counter(), time.process_time()
        call()
        wall.append(time.perf_counter() - w0)
        cpu.append(time.process_time() - c0)
    out[label] = (statistics.median(wall), statistics.median(cpu))
wall, cpu = [], []
for _ in range(reps):
    r = run()
    w0, c0 = time.perf_counter(), time.process_time()
    r.document
    wall.append(time.perf_counter() - w0)
    cpu.append(time.process_time() - c0)
out["document"] = (statistics.median(wall), statistics.median(cpu))
print(json.dumps(out))
'''


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("base", help="PYTHONPATH of the base build (its folder holding quorvel/)")
    p.add_argument("tree", nargs="?", default=str(SOURCE / "build" / "python"))
    p.add_argument("--turns", type=int, default=7)
    p.add_argument("--reps", type=int, default=60, help="calls of each kind in a turn")
    a = p.parse_args()
    folder = Path(tempfile.mkdtemp(prefix="quorvel-docbench-"))
    try:
        for f in (SOURCE / "examples").iterdir():
            if f.is_file():
                shutil.copy(f, folder / f.name)
        best = {}
        for _ in range(a.turns):
            for side, path in (("base", a.base), ("tree", a.tree)):
                env = dict(os.environ, PYTHONPATH=path, PYTHONDONTWRITEBYTECODE="1")
                out = subprocess.run([sys.executable, "-c", WORKER, str(a.reps)], cwd=folder, env=env,
                                     capture_output=True, text=True, check=True).stdout
                for k, v in json.loads(out).items():
                    b = best.setdefault((side, k), [float("inf")] * 2)
                    best[(side, k)] = [min(x, y) for x, y in zip(b, v)]
        for k in ("run", "run+document", "document"):
            b, t = best[("base", k)], best[("tree", k)]
            print(f"{k:13s} base wall {b[0] * 1e3:7.3f} ms cpu {b[1] * 1e3:7.3f} ms | tree wall {t[0] * 1e3:7.3f} ms "
                  f"cpu {t[1] * 1e3:7.3f} ms | tree/base wall {t[0] / b[0]:.3f} cpu {t[1] / b[1]:.3f}")
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
