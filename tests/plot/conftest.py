"""What the tests of quorvel-plot share: the tool, its fixtures, the runs of
the example missions by the built program, and headless Chromium."""
import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
EXAMPLES = HERE.parents[1] / "examples"
TOOL = os.environ.get("QUORVEL_PLOT", str(HERE.parents[1] / "python" / "bin" / "quorvel-plot"))
RESULT = HERE / "quorvel.json"  # mission_compute as the program writes it, its rows sampled
MISSIONS = sorted(p.stem for p in EXAMPLES.glob("mission_*.answers"))


def run_tool(*args, cwd=None, timeout=120):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, cwd=cwd, timeout=timeout)


def variant(folder, name="quorvel.json", text=None, **changes):
    """The fixture with top-level keys changed, written to folder/name."""
    doc = json.loads(RESULT.read_text())
    doc.update(changes)
    path = Path(folder) / name
    path.write_text(text if text is not None else json.dumps(doc))
    return path


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("QUORVEL_BIN")
    if not path:
        pytest.fail("QUORVEL_BIN must name the built program (CTest sets it)")
    return path


def run_mission(program, work, mission):
    with open(work / f"{mission}.answers") as answers:
        r = subprocess.run([program], stdin=answers, cwd=work, capture_output=True, timeout=120)
    doc = json.loads((work / "quorvel.json").read_text())
    assert r.returncode == doc["exit_status"], f"{mission}: exit {r.returncode}"
    return work


@pytest.fixture(scope="session")
def runs(program, tmp_path_factory):
    """Each example mission run in a copy of examples/, and one more whose
    general input has an unreadable record 2 (mission_read_error)."""
    folder = tmp_path_factory.mktemp("examples")
    out = {}
    for mission in MISSIONS:
        work = folder / mission
        shutil.copytree(EXAMPLES, work)
        out[mission] = run_mission(program, work, mission)
    work = folder / "mission_read_error"
    shutil.copytree(EXAMPLES, work)
    general = work / "mission_compute.inp"
    lines = general.read_text().splitlines(keepends=True)
    lines[1] = "X" + lines[1][1:]
    general.write_text("".join(lines))
    out["mission_read_error"] = run_mission(program, work, "mission_compute")
    return out


def report_lines(work):
    """The last CLIMB, CRUISE, DESCEND and TOTAL lines of the report, split
    into fields: fuel, distance, time, cost, cost per distance."""
    lines = (Path(work) / "quorvel.out").read_text().splitlines()
    total = max(i for i, l in enumerate(lines) if l.startswith(" TOTAL "))
    out = {"total": lines[total]}
    for label, key in (("CLIMB", "climb"), ("DESCEND", "descent"), ("CRUISE", "cruise")):
        out[key] = next(lines[i] for i in range(total, -1, -1) if lines[i].startswith(f" {label} "))
    landing = next(l for l in lines[total:] if l.startswith("LANDING WEIGHT ="))
    fields = {k: l[len(l.split()[0]) + 1:] for k, l in out.items()}
    # Fixed columns: F10.2 fuel, F10.2 distance, 4 blanks, I2:I2:I2 time, F10.2 cost.
    parsed = {}
    for k, rest in fields.items():
        fuel, dist, clock, cost = rest[0:10], rest[10:20], rest[24:32], rest[32:42]
        h, m, s = (int(v) for v in clock.split(":"))
        parsed[k] = dict(fuel_lb=fuel.strip(), distance_nm=dist.strip(), time=f"{h}:{m:02d}:{s:02d}",
                         cost_usd=cost.strip())
    parsed["landing_weight_lb"] = landing.split("=")[1].strip().rstrip(".")
    return parsed


CHROMIUM = shutil.which("chromium")


def chromium(page, *flags, tmp_path, timeout=120):
    """Headless Chromium on a page opened from its file, with a fresh profile."""
    profile = tmp_path / f"profile-{len(list(tmp_path.glob('profile-*')))}"
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    cmd = [CHROMIUM, "--headless", *sandbox, "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           f"--user-data-dir={profile}", *flags, Path(page).resolve().as_uri()]
    r = subprocess.run(cmd, capture_output=True, timeout=timeout)
    assert r.returncode == 0, r.stderr.decode(errors="replace")[-2000:]
    return r


def outside_references(text):
    """What in a page could fetch from elsewhere: a URL with a scheme, a
    script, a src attribute, an href or url() that is not to an id in the page."""
    import re
    found = re.findall(r"\w+://", text) + re.findall(r"<script\b", text, re.I) + re.findall(r"\bsrc\s*=", text)
    found += re.findall(r"""\bhref\s*=\s*(?!["']?#)\S*""", text) + re.findall(r"""url\(\s*(?!["']?#)""", text)
    found += re.findall(r"@import", text)
    return found
