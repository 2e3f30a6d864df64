#!/usr/bin/python3
"""The text of one output with what the program has added since the base
program left out, for tools/compare_outputs.sh: both programs' outputs go
through it, and the rest must then be the same byte for byte.

    tools/compare_normalise.py FILE

Left out:
- quorvel.json: the top-level `warnings`, and `refinement` when null (a run
  without --refine); in the profile, climb_rows and
  descent_rows, the members fuel_flow_lb_per_hr, thrust_lb, epr,
  path_angle_deg and wind_along_track_kt where the base had none of them;
  inputs.cruise_table_from; the cause and remedy after "RUN STOPPED; " in
  `message`; for a mission file's run (QUORVEL_COMPARE_MISSION_RUN set),
  inputs.files.cruise_table, which names the table in the output folder;
- quorvel_profile.csv: the columns fuel_flow_lb_per_hr, thrust_lb, epr,
  path_angle_deg, wind_along_track_kt;
- a sweep's CSV: the columns warnings, refine_gain_pct and refine_flights; the cause after "RUN STOPPED; " in
  `message`;
- console.txt: the lines "quorvel: warning: ...", the cause line after a
  stop's message, the cause in the summary line's message, the line
  "quorvel: --iteration auto may fly this trip ..." of a fitted run that
  misses its trip;
- quorvel.json of a fitted run (the tree's program runs mission files and
  sweeps with --iteration fitted): iteration_used "fitted",
  iteration_turn, distance_jump and no_cruise null, inputs.iteration
  "fitted" (any other value stays, and differs);
- a sweep's CSV: the column iteration_used.
Numbers keep their text as written (the JSON is parsed with every number
kept as its text).
"""
import csv
import io
import json
import os
import re
import sys

PROFILE_COLUMNS = ("fuel_flow_lb_per_hr", "thrust_lb", "epr", "path_angle_deg", "wind_along_track_kt")
SWEEP_COLUMNS = ("warnings", "refine_gain_pct", "refine_flights", "iteration_used")
AUTO_HINT = "quorvel: --iteration auto may fly this trip"
CAUSE = re.compile(r"(RUN STOPPED); [a-z][^\"]*")


class Number(str):
    """A number as written."""


def without_cause(text):
    return CAUSE.sub(r"\1", text)


def dump(v, out, depth=0):
    pad = "  " * (depth + 1)
    if isinstance(v, dict):
        if not v:
            out.append("{}")
            return
        out.append("{\n")
        for i, (k, x) in enumerate(v.items()):
            out.append(pad + json.dumps(k) + ": ")
            dump(x, out, depth + 1)
            out.append(",\n" if i + 1 < len(v) else "\n")
        out.append("  " * depth + "}")
    elif isinstance(v, list):
        if not v:
            out.append("[]")
            return
        out.append("[\n")
        for i, x in enumerate(v):
            out.append(pad)
            dump(x, out, depth + 1)
            out.append(",\n" if i + 1 < len(v) else "\n")
        out.append("  " * depth + "]")
    elif isinstance(v, Number):
        out.append(str(v))
    else:
        out.append(json.dumps(v, ensure_ascii=False))


def rows_without(rows, keys):
    for r in rows:
        if isinstance(r, dict):
            for k in keys:
                r.pop(k, None)


def normal_json(text):
    d = json.loads(text, parse_float=Number, parse_int=Number, object_pairs_hook=dict)
    if not isinstance(d, dict):
        return text
    d.pop("warnings", None)
    # The members of the iteration choice, as a fitted run writes them.
    for key, fitted in (("iteration_used", "fitted"), ("iteration_turn", None), ("distance_jump", None),
                        ("no_cruise", None)):
        if key in d and d[key] == fitted:
            d.pop(key)
    if isinstance(d.get("inputs"), dict) and d["inputs"].get("iteration") == "fitted":
        d["inputs"].pop("iteration")
    if "refinement" in d and d["refinement"] is None:
        del d["refinement"]
    if isinstance(d.get("message"), str):
        d["message"] = without_cause(d["message"])
    if isinstance(d.get("inputs"), dict):
        d["inputs"].pop("cruise_table_from", None)
        if os.environ.get("QUORVEL_COMPARE_MISSION_RUN") and isinstance(d["inputs"].get("files"), dict):
            d["inputs"]["files"].pop("cruise_table", None)
    rows_without(d.get("profile") or [], PROFILE_COLUMNS)
    # The rows of the profile tables had epr and path_angle_deg before.
    new_row_keys = ("fuel_flow_lb_per_hr", "thrust_lb", "wind_along_track_kt")
    rows_without(d.get("climb_rows") or [], new_row_keys)
    rows_without(d.get("descent_rows") or [], new_row_keys)
    out = []
    dump(d, out)
    return "".join(out) + "\n"


def normal_csv(text, drop):
    lines = list(csv.reader(io.StringIO(text)))
    if not lines:
        return text
    keep = [i for i, c in enumerate(lines[0]) if c not in drop]
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    for row in lines:
        w.writerow([without_cause(row[i]) if i < len(row) else "" for i in keep])
    return out.getvalue()


def normal_console(text):
    out = []
    after_stop = False
    for line in text.splitlines(keepends=True):
        if line.startswith("quorvel: warning: ") or line.startswith(AUTO_HINT):
            continue
        if after_stop and line.startswith("quorvel: the ") and "run stopped" not in line:
            after_stop = False
            continue
        after_stop = line.startswith("quorvel: the run stopped without a result: ")
        out.append(without_cause(line))
    return "".join(out)


def main(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    name = path.rsplit("/", 1)[-1]
    try:
        if name.endswith(".json"):
            text = normal_json(text)
        elif name == "quorvel_profile.csv":
            text = normal_csv(text, PROFILE_COLUMNS)
        elif name.endswith(".csv"):
            # A sweep's CSV ends with a line "exit N" that compare_outputs.sh adds.
            lines = text.splitlines(keepends=True)
            tail = lines.pop() if lines and lines[-1].startswith("exit ") else ""
            text = normal_csv("".join(lines), SWEEP_COLUMNS) + tail
        elif name == "console.txt":
            text = normal_console(text)
    except (ValueError, csv.Error):
        pass  # not what its name says: compared as it is
    sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
