#!/usr/bin/env python3
"""Speed of the Python module, as ratios measured in one run of this script
(the machine may be shared: only ratios within one run count).

1. Threads: eight missions (the main example at eight trip ranges), run
   ROUNDS times each, one after another on one thread and then on eight
   Python threads at once; the results must be equal, and the ratio of the
   two wall times is the speed-up. As a reference of what eight threads get
   from the machine at that moment, the same ratio for the C++ sweep alone.
2. Python against C++: one quorvel.run of the main example (computing its
   cruise table, outputs in memory) against the C++ benchmark's whole run of
   the same mission (BM_WholeRunComputingTheCruiseTable, report and log
   written to files), and quorvel.run of the read-back example with out_dir
   (every file written) against BM_WholeRunReadingTheCruiseTableBackWithResultFiles.
   The two sides are measured in turns, REPEATS times, and the best of each
   side is kept; wall time and CPU time are both given.

Usage: PYTHONPATH=build/python bench/python_bench.py [--bench build/bench/quorvel_bench]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import quorvel

SOURCE = Path(__file__).resolve().parents[1]
RANGES = [800, 1000, 1200, 1400, 1600, 1800, 2000, 2200]


def work_folder():
    folder = Path(tempfile.mkdtemp(prefix="quorvel-pybench-"))
    for f in (SOURCE / "examples").iterdir():
        if f.is_file():
            shutil.copy(f, folder / f.name)
    return folder


def missions(folder):
    lines = (folder / "mission_compute.inp").read_text().splitlines(True)
    names = []
    for r in RANGES:
        lines[3] = lines[3][:10] + f"{r}.".rjust(10) + lines[3][20:]
        names.append(f"range_{r}.inp")
        (folder / names[-1]).write_text("".join(lines))
    return names


def run_one(name):
    r = quorvel.run(name, engine="engine.dat", wind="wind.dat")
    return r.status, r.totals, r.report


def threads_ratio(names, rounds):
    jobs = names * rounds
    t0, c0 = time.perf_counter(), time.process_time()
    alone = [run_one(n) for n in jobs]
    t_one, c_one = time.perf_counter() - t0, time.process_time() - c0

    together = [None] * len(names)

    def worker(k):
        together[k] = [run_one(names[k]) for _ in range(rounds)]

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(len(names))]
    t0, c0 = time.perf_counter(), time.process_time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    t_eight, c_eight = time.perf_counter() - t0, time.process_time() - c0
    same = all(together[k][i] == alone[i * len(names) + k] for k in range(len(names)) for i in range(rounds))
    return t_one, c_one, t_eight, c_eight, same


def cpp_times(bench, name, min_time):
    out = subprocess.run([bench, f"--benchmark_filter=^{name}$", f"--benchmark_min_time={min_time}",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    b = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale, b["cpu_time"] * scale


def python_times(call, seconds):
    n = 0
    wall0, cpu0 = time.perf_counter(), time.process_time()
    while time.perf_counter() - wall0 < seconds or n < 20:
        call()
        n += 1
    return (time.perf_counter() - wall0) / n, (time.process_time() - cpu0) / n


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--bench", default=str(SOURCE / "build" / "bench" / "quorvel_bench"))
    p.add_argument("--rounds", type=int, default=20, help="runs of each mission in the threads benchmark")
    p.add_argument("--repeats", type=int, default=5, help="turns of each side in the Python-against-C++ benchmark")
    p.add_argument("--seconds", type=float, default=1.0, help="length of one turn")
    a = p.parse_args()

    folder = work_folder()
    os.chdir(folder)
    try:
        names = missions(folder)
        run_one(names[0])
        t_one, c_one, t_eight, c_eight, same = threads_ratio(names, a.rounds)
        jobs = len(names) * a.rounds
        # CPU time over wall time: the cores the process had on average (on a
        # shared machine, fewer than its threads when the others are busy).
        print(f"threads: {jobs} runs, one thread {t_one:.3f} s wall ({c_one / t_one:.2f} cores), "
              f"eight threads {t_eight:.3f} s wall ({c_eight / t_eight:.2f} cores): "
              f"{t_one / t_eight:.2f} times as fast; CPU time per run eight/one {c_eight / c_one:.2f}; "
              f"results equal: {same}")
        print(f"load average: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        # What eight threads get from this machine now without Python: the
        # C++ sweep of 64 cases that each compute a cruise table of their
        # own (64 time costs), on one thread and on eight.
        grid = {"time_cost_usd_per_hr": "1000:4150:50"}
        t0 = time.perf_counter()
        one = quorvel.sweep("mission_compute.inp", engine="engine.dat", wind="wind.dat", grid=grid, threads=1)
        t_sweep_one = time.perf_counter() - t0
        t0 = time.perf_counter()
        eight = quorvel.sweep("mission_compute.inp", engine="engine.dat", wind="wind.dat", grid=grid, threads=8)
        t_sweep_eight = time.perf_counter() - t0
        print(f"reference, the C++ sweep of {len(one)} cruise tables: one thread {t_sweep_one:.3f} s, eight threads "
              f"{t_sweep_eight:.3f} s: {t_sweep_one / t_sweep_eight:.2f} times as fast; rows equal: "
              f"{str(one) == str(eight)}")

        pairs = [
            ("compute, in memory", "BM_WholeRunComputingTheCruiseTable",
             lambda: quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat")),
            ("compute, in memory, document and profile read", "BM_WholeRunComputingTheCruiseTable",
             lambda: (lambda r: (r.document, r.profile))(
                 quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat"))),
            ("read back, every file written", "BM_WholeRunReadingTheCruiseTableBackWithResultFiles",
             lambda: quorvel.run("mission_readback.inp", engine="engine.dat", wind="wind.dat",
                                 table="mission_compute.table", out_dir="out")),
        ]
        for label, cpp_name, call in pairs:
            best_py, best_cpp = [float("inf")] * 2, [float("inf")] * 2
            for _ in range(a.repeats):
                c = cpp_times(a.bench, cpp_name, a.seconds)
                py = python_times(call, a.seconds)
                best_cpp = [min(x, y) for x, y in zip(best_cpp, c)]
                best_py = [min(x, y) for x, y in zip(best_py, py)]
            print(f"python/c++ {label}: wall {best_py[0] * 1e3:.2f} ms / {best_cpp[0] * 1e3:.2f} ms = "
                  f"{best_py[0] / best_cpp[0]:.3f}; cpu {best_py[1] * 1e3:.2f} ms / {best_cpp[1] * 1e3:.2f} ms = "
                  f"{best_py[1] / best_cpp[1]:.3f}  ({cpp_name})")
    finally:
        os.chdir("/")
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
