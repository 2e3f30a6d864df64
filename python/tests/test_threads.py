"""Runs on Python threads side by side give what they give one after another."""
from concurrent.futures import ThreadPoolExecutor

import quorvel
from conftest import copy_examples

RANGES = [800, 1000, 1200, 1400, 1600, 1800, 2000, 2200]


def test_eight_threads_give_the_sequential_results(tmp_path, monkeypatch):
    monkeypatch.chdir(copy_examples(tmp_path))
    lines = (tmp_path / "mission_compute.inp").read_text().splitlines(True)
    names = []
    for r in RANGES:
        # Record 4, columns 11-20: the trip range, with its point.
        lines[3] = lines[3][:10] + f"{r}.".rjust(10) + lines[3][20:]
        names.append(f"range_{r}.inp")
        (tmp_path / names[-1]).write_text("".join(lines))

    def one(name):
        r = quorvel.run(name, engine="engine.dat", wind="wind.dat")
        return r.document, r.report, r.log

    alone = [one(n) for n in names]
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(one, names * 3))
    assert together == alone * 3
    assert sorted({d["range_nm"] for d, _, _ in alone}) == RANGES
