#!/usr/bin/env bash
# The short-trip grid of the cost iteration, by a program's default (or the
# options given after the program): bench/short_trips.toml in the wind and
# in calm air, ranges 100-900 NM by 20, take-off weights 140,000-185,000 lb
# by 5,000, cost indices 0, 30, 60, 90, temperature deviations -10, +5,
# +20 K: 2 x 41 x 10 x 4 x 3 = 9,840 cases. Prints the count of each status
# by range band, the share of cases that meet the trip, and the message of
# every case without a result.
#
#   bench/short_trips.sh PROGRAM [SWEEP OPTIONS...]   e.g. --iteration fitted, -j 4
set -euo pipefail
prog=$(realpath "${1:?usage: bench/short_trips.sh PROGRAM [SWEEP OPTIONS...]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
examples=$(cd "$here/../examples" && pwd)
for air in wind calm; do
  wind_run=1
  [[ $air == calm ]] && wind_run=0
  sed -e "s|^wind_run = .*|wind_run = $wind_run|" -e "s|\.\./examples/|$examples/|" "$here/short_trips.toml" \
    >"$work/$air.toml"
  "$prog" sweep --mission "$work/$air.toml" --range 100:900:20 --takeoff-weight 140000:185000:5000 \
    --cost-index 0:90:30 --temp-dev -10:20:15 "$@" -o "$work/$air.csv" 2>/dev/null || true
done
python3 - "$work/wind.csv" "$work/calm.csv" <<'PY'
import collections, csv, sys
rows = []
for path, air in zip(sys.argv[1:], ("wind", "calm")):
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            r["air"] = air
            rows.append(r)
bands = [(100, 190), (200, 290), (300, 390), (400, 490), (500, 590), (600, 900)]
def band(r):
    d = float(r["range_nm"])
    return next(f"{a}-{b}" for a, b in bands if a <= d <= b)
statuses = sorted({r["status"] for r in rows})
print("%-10s" % "range NM" + "".join("%20s" % s for s in statuses) + "%8s%10s" % ("cases", "met %"))
for a, b in bands:
    name = f"{a}-{b}"
    sel = [r for r in rows if band(r) == name]
    counts = collections.Counter(r["status"] for r in sel)
    met = sum(r["range_met"] == "true" for r in sel)
    print("%-10s" % name + "".join("%20d" % counts[s] for s in statuses) + "%8d%10.2f" % (len(sel), 100.0 * met / len(sel)))
counts = collections.Counter(r["status"] for r in rows)
met = sum(r["range_met"] == "true" for r in rows)
print("%-10s" % "all" + "".join("%20d" % counts[s] for s in statuses) + "%8d%10.2f" % (len(rows), 100.0 * met / len(rows)))
if "iteration_used" in rows[0]:
    print("iteration used:", dict(collections.Counter(r["iteration_used"] for r in rows)))
print()
missed = [r for r in rows if r["range_met"] != "true"]
print(f"{len(missed)} cases without a result:")
for r in missed:
    print(f'  {r["air"]} {r["range_nm"]} NM {r["takeoff_weight_lb"]} lb CI {r["cost_index"]} {r["temp_dev_k"]} K: '
          f'{r["status"]}: {r["message"]}')
PY
