#!/usr/bin/env bash
# The CPU a sweep with --refine (and --refine=wide) takes against the same
# sweep without it, on one thread, for the main and the wind example:
#
#   bench/refine_ratio.sh [PROGRAM] [RUNS]
#
#   the trips of 1,000, 1,500 and 2,500 NM at time costs 0 to 6,000 $/hr by 250 (75 cases)
#   a grid of 500 to 2,500 NM by 100 at the same time costs (525 cases)
#
# Each figure is the median of RUNS runs (default 5) of the user plus system
# CPU time, in ms, and the ratio to the sweep without refinement; "wide" is
# timed on the 75 cases only, in one run. PROGRAM defaults to
# build/quorvel. Every refined row is checked to cost no more than its row
# without refinement.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
program=$(realpath "${1:-build/quorvel}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo "range_nm,time_cost_usd_per_hr"
  for r in 1000 1500 2500; do
    for t in $(seq 0 250 6000); do echo "$r,$t"; done
  done
} >"$work/cases.csv"

cpu_ms() {  # out.csv, sweep arguments...: CPU of one sweep (user plus system), ms
  local out=$1
  shift
  (cd "$root/examples" && /usr/bin/time -f "%U %S" -o "$work/time" "$program" sweep "$@" -j 1 -o "$out" \
    >/dev/null 2>&1) || true
  tail -n 1 "$work/time" | awk '{printf "%d\n", ($1 + $2) * 1000}'
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The refined rows cost no more than the rows without refinement.
check_rows() {  # plain.csv, refined.csv, label
  python3 - "$1" "$2" "$3" <<'PY'
import csv, sys
plain = {r["case"]: r for r in csv.DictReader(open(sys.argv[1]))}
worse = [r["case"] for r in csv.DictReader(open(sys.argv[2]))
         if r["cost_usd"] and plain[r["case"]]["cost_usd"] and float(r["cost_usd"]) > float(plain[r["case"]]["cost_usd"])]
if worse:
    print(f"  {sys.argv[3]}: {len(worse)} refined rows cost more than without refinement: {worse[:10]}")
PY
}

printf '%-8s %-28s %10s %10s %7s\n' example sweep plain_ms refine_ms ratio
for example in mission_compute mission_wind; do
  for kind in trips grid; do
    if [[ $kind == trips ]]; then args=(--cases "$work/cases.csv"); else args=(--range 500:2500:100 --time-cost 0:6000:250); fi
    plain=() refined=()
    for ((i = 0; i < runs; i++)); do
      plain+=("$(cpu_ms "$work/plain.csv" --mission "$example.toml" "${args[@]}")")
      refined+=("$(cpu_ms "$work/refined.csv" --mission "$example.toml" "${args[@]}" --refine)")
    done
    p=$(printf '%s\n' "${plain[@]}" | median)
    q=$(printf '%s\n' "${refined[@]}" | median)
    label=$([[ $kind == trips ]] && echo "1000/1500/2500 NM x 0:6000:250" || echo "500:2500:100 NM x 0:6000:250")
    printf '%-8s %-28s %10s %10s %7s\n' "${example#mission_}" "$label" "$p" "$q" \
      "$(awk -v a="$p" -v b="$q" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')"
    check_rows "$work/plain.csv" "$work/refined.csv" "$example $kind"
    if [[ $kind == trips ]]; then
      w=$(cpu_ms "$work/wide.csv" --mission "$example.toml" "${args[@]}" --refine=wide)
      printf '%-8s %-28s %10s %10s %7s\n' "${example#mission_}" "  the same, --refine=wide" "$p" "$w" \
        "$(awk -v a="$p" -v b="$w" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')"
      check_rows "$work/plain.csv" "$work/wide.csv" "$example wide"
    fi
  done
done
