"""A few hundred mutated general inputs through quorvel.run: each gives a
Result or an InputError, and the interpreter lives on."""
import random
import shutil

import pytest

import quorvel
from conftest import EXAMPLES

BASES = ["mission_compute", "mission_readback", "mission_vpi_wind", "mission_short", "mission_stopped"]
KNOWN = {"converged", "final_pass", "first_flight_longer", "iteration_limit", "stopped", "read_error"}


def mutate(text, rng):
    lines = text.splitlines(True)
    if not lines:
        return rng.choice(["", "\n", "   0"])
    kind = rng.randrange(7)
    if kind == 0:  # a character replaced
        i = rng.randrange(len(text))
        return text[:i] + rng.choice("0123456789.-+eE x\t\0\xff") + text[i + 1:]
    if kind == 1:  # a field given an extreme value
        r = rng.randrange(len(lines))
        c = rng.randrange(0, 40, 10)
        value = rng.choice(["1e30", "-1e30", "0.", "-0.", "1e-30", "99999999.", "nan", "inf", "-5000.", "9999"])
        line = lines[r].rstrip("\n").ljust(c + 10)
        lines[r] = line[:c] + value.rjust(10) + line[c + 10:] + "\n"
        return "".join(lines)
    if kind == 2:  # a record dropped or doubled
        r = rng.randrange(len(lines))
        return "".join(lines[:r] + lines[r + 1:] if rng.random() < 0.5 else lines[:r + 1] + lines[r:])
    if kind == 3:  # cut short
        return text[:rng.randrange(len(text))]
    if kind == 4:  # a record shifted by some columns
        r = rng.randrange(len(lines))
        lines[r] = " " * rng.randrange(1, 6) + lines[r]
        return "".join(lines)
    if kind == 5:  # a very long record
        r = rng.randrange(len(lines))
        lines[r] = lines[r].rstrip("\n") + "9" * rng.choice([100, 5000]) + "\n"
        return "".join(lines)
    # an option of record 1 set to another integer
    c = 4 * rng.randrange(7)
    line = lines[0].rstrip("\n").ljust(28)
    lines[0] = line[:c] + str(rng.choice([-1, 0, 1, 2, 3, 7, 99])).rjust(4) + line[c + 4:] + "\n"
    return "".join(lines)


def test_mutated_missions_give_results_or_input_errors(tmp_path, monkeypatch):
    for name in ("engine.dat", "wind.dat"):
        shutil.copy(EXAMPLES / name, tmp_path / name)
    monkeypatch.chdir(tmp_path)
    rng = random.Random(20261225)
    bases = {b: (EXAMPLES / f"{b}.inp").read_text(encoding="latin-1") for b in BASES}
    seen = {}
    for i in range(300):
        base = rng.choice(BASES)
        text = bases[base]
        for _ in range(rng.randrange(1, 4)):
            text = mutate(text, rng)
        general = tmp_path / "case.inp"
        general.write_bytes(text.encode("latin-1"))
        # A fresh cruise table each time: a mutated option may make the run write it.
        shutil.copy(EXAMPLES / "mission_compute.table", tmp_path / "case.table")
        try:
            r = quorvel.run("case.inp", engine="engine.dat", wind="wind.dat", table="case.table")
        except quorvel.InputError as e:
            r = e.result
            assert r.exit_status == 2 and r.status == "read_error"
            assert e.file is not None
        assert r.status in KNOWN, (i, r.status, r.message, text)
        assert r.exit_status in (0, 2, 5), (i, r.status, r.message)
        assert isinstance(r.document, dict) and r.document["status"] == r.status
        assert all(len(v) == len(r.profile["segment"]) for v in r.profile.values())
        seen[r.status] = seen.get(r.status, 0) + 1
    # The mutations reach both the readers and the runs.
    assert seen.get("read_error", 0) > 20 and seen.get("read_error", 0) < 280, seen
