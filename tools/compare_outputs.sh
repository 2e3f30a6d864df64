#!/usr/bin/env bash
# Compares, byte for byte, every output of two quorvel programs (less what the
# newer program adds: tools/compare_normalise.py): each example
# mission's report, log, cruise table file, quorvel.json, quorvel_profile.csv,
# console text and exit status, as a prompted run in a fresh copy of
# examples/, and the CSV of a 4,000-case sweep (40 ranges x 10 take-off
# weights x 10 time costs: one cruise table per time cost) and of a
# 390-case sweep over temperature deviation and fuel cost of the mission
# with the other fuel model and the variable-speed climb; every example
# mission file run by quorvel run, and a cost-index x heading sweep of one.
#
#   tools/compare_outputs.sh BASE_PROGRAM TREE_PROGRAM [JOBS]
#
# The tree's program runs mission files and sweeps with --iteration fitted,
# the base program's only iteration (their default is auto), and what the
# base program does not write is left out of the tree's outputs before they
# are compared: quorvel.json's iteration_used, iteration_turn, distance_jump
# and no_cruise (fitted and null in a fitted run) and inputs.iteration, and
# the sweep CSV's last column, iteration_used, and the line of standard
# error saying that --iteration auto may fly a trip the fitted run misses.
#
# Prints each difference and exits 1 when there is one, 0 when every output
# is the same. JOBS (default 4) is the sweeps' thread count; the rows come out
# in case order whatever it is.
set -uo pipefail
base=$(realpath "${1:?usage: tools/compare_outputs.sh BASE_PROGRAM TREE_PROGRAM [JOBS]}")
tree=$(realpath "${2:?usage: tools/compare_outputs.sh BASE_PROGRAM TREE_PROGRAM [JOBS]}")
jobs=${3:-4}
cd "$(dirname "$0")/.."
examples=$(pwd)/examples

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
compared=0

# The JSON, the CSV files and the console text are compared without what the
# program added since the base (tools/compare_normalise.py lists it); every
# other file as it is.
normalise=$(pwd)/tools/compare_normalise.py
same() {  # label, file a, file b
  compared=$((compared + 1))
  case $2 in
    *.json | *.csv | */console.txt)
      if ! cmp -s <("$normalise" "$2") <("$normalise" "$3"); then
        echo "DIFFERS: $1"
        differ=1
      fi
      return ;;
  esac
  if ! cmp -s "$2" "$3"; then
    echo "DIFFERS: $1"
    differ=1
  fi
}

for answers in "$examples"/*.answers; do
  mission=$(basename "$answers" .answers)
  for side in base tree; do
    rm -rf "$work/$side"
    cp -r "$examples" "$work/$side"
    prog=$base
    [[ $side == tree ]] && prog=$tree
    (cd "$work/$side" && "$prog" <"$mission.answers" >console.txt 2>&1; echo "exit $?" >>console.txt)
  done
  # Every file either side left (new or changed), the inputs included.
  files=$( (cd "$work/base" && ls; cd "$work/tree" && ls) | sort -u)
  for f in $files; do
    if [[ ! -e "$work/base/$f" || ! -e "$work/tree/$f" ]]; then
      echo "DIFFERS: $mission: $f written by one program only"
      differ=1
      continue
    fi
    same "$mission: $f" "$work/base/$f" "$work/tree/$f"
  done
done

# Every mission file run by quorvel run, in a fresh copy of examples/: every
# file either side wrote, with the console text and exit status.
for mission_file in "$examples"/*.toml; do
  mission=$(basename "$mission_file" .toml)
  for side in base tree; do
    rm -rf "$work/run-$side"
    cp -r "$examples" "$work/run-$side"
    prog=$base
    [[ $side == tree ]] && prog=$tree
    fitted=()
    [[ $side == tree ]] && fitted=(--iteration fitted)
    (cd "$work/run-$side" && "$prog" run -C out "${fitted[@]}" "$mission.toml" >console.txt 2>&1; echo "exit $?" >>console.txt)
  done
  # The cruise table a computing mission writes is an output now, in out/
  # (the base wrote it beside the mission file): the same text, then left out.
  for t in "$work/run-tree/out/"*.table; do
    [[ -e $t ]] || continue
    same "run $mission: $(basename "$t") (in out/)" "$work/run-base/$(basename "$t")" "$t"
    rm "$t"
  done
  files=$( (cd "$work/run-base" && find . -type f; cd "$work/run-tree" && find . -type f) | sort -u)
  for f in $files; do
    if [[ ! -e "$work/run-base/$f" || ! -e "$work/run-tree/$f" ]]; then
      echo "DIFFERS: run $mission: $f written by one program only"
      differ=1
      continue
    fi
    QUORVEL_COMPARE_MISSION_RUN=1 same "run $mission: $f" "$work/run-base/$f" "$work/run-tree/$f"
  done
done

sweep() {  # label, general input, sweep options...
  local label=$1 general=$2
  shift 2
  for side in base tree; do
    prog=$base
    fitted=()
    [[ $side == tree ]] && prog=$tree && fitted=(--iteration fitted)
    (cd "$examples" && "$prog" sweep --general "$general" --wind wind.dat --engine engine.dat "$@" "${fitted[@]}" \
      -j "$jobs" -o "$work/$label.$side.csv" 2>/dev/null)
    echo "exit $?" >>"$work/$label.$side.csv"
  done
  same "sweep $label CSV" "$work/$label.base.csv" "$work/$label.tree.csv"
  echo "sweep $label: $(($(wc -l <"$work/$label.tree.csv") - 2)) cases"
}

sweep range-weight-timecost mission_compute.inp --range 500:2450:50 --takeoff-weight 150000:195000:5000 --time-cost 500:5000:500
sweep tempdev-fuelcost mission_vpi.inp --range 1500 --temp-dev -20:25:5 --fuel-cost 0.2:0.58:0.01

# A cost-index and heading sweep of a mission file (one cruise table per cost
# index): the rows carry the cost index the mission file types.
for side in base tree; do
  prog=$base
  fitted=()
  [[ $side == tree ]] && prog=$tree && fitted=(--iteration fitted)
  (cd "$examples" && "$prog" sweep --mission mission_compute.toml --cost-index 0:200:5 --heading 0:270:90 \
    "${fitted[@]}" -j "$jobs" -o "$work/cost-index.$side.csv" 2>/dev/null)
  echo "exit $?" >>"$work/cost-index.$side.csv"
done
same "sweep cost-index-heading CSV" "$work/cost-index.base.csv" "$work/cost-index.tree.csv"
echo "sweep cost-index-heading: $(($(wc -l <"$work/cost-index.tree.csv") - 2)) cases"

echo "$compared files compared"
if ((differ)); then
  echo "the two programs' outputs differ"
  exit 1
fi
echo "every output is the same"
