"""examples/notebook.ipynb executed as a user would, by jupyter nbconvert
--execute in a copy of examples/: every cell runs without an error (a cell
that raises fails nbconvert, and so this test and CI), the figures come out
as images and the result as its inline page."""
import json
import os
import shutil
import subprocess

import pytest

from conftest import copy_examples

NBCONVERT = shutil.which("jupyter-nbconvert")


@pytest.mark.skipif(NBCONVERT is None, reason="needs jupyter-nbconvert (Debian: jupyter-nbconvert, python3-ipykernel)")
def test_the_notebook_runs_every_cell(tmp_path):
    folder = copy_examples(tmp_path / "examples")
    # The kernel is the system's Python, which finds the package where the
    # tests do (PYTHONPATH, set by CTest to the build's package).
    p = subprocess.run([NBCONVERT, "--to", "notebook", "--execute", "--output", "executed.ipynb",
                        "--ExecutePreprocessor.timeout=600", "notebook.ipynb"], cwd=folder, capture_output=True,
                       text=True, timeout=900, env={**os.environ, "PYDEVD_DISABLE_FILE_VALIDATION": "1"})
    assert p.returncode == 0, p.stderr[-4000:]
    cells = [c for c in json.loads((folder / "executed.ipynb").read_text())["cells"] if c["cell_type"] == "code"]
    for c in cells:
        c["source"] = "".join(c["source"])
    assert all(c["execution_count"] for c in cells)
    outputs = [o for c in cells for o in c["outputs"]]
    assert not [o for o in outputs if o["output_type"] == "error"]
    # Two figures: the run's profile and the sweep's fuel and time.
    images = [c["source"] for c in cells if any("image/png" in o.get("data", {}) for o in c["outputs"])]
    assert len(images) == 2 and 'r.plot("profile")' in images[0], images
    # The result shown inline: its banner and segment table.
    html = [o["data"]["text/html"] for c in cells if c["source"].strip().endswith("\nr") for o in c["outputs"]]
    assert html and "status final_pass" in "".join(html[0]) and 'data-segment="total"' in "".join(html[0])
    # The sweep with a stopped weight: both statuses counted.
    counts = [o["data"]["text/plain"] for c in cells if "groupby" in c["source"] and "status" in c["source"]
              for o in c["outputs"]]
    assert "stopped" in "".join(counts[0]) and "final_pass" in "".join(counts[0])
    assert (folder / "report.html").read_text().startswith("<!DOCTYPE html>")
