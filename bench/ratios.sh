#!/usr/bin/env bash
# Speed of the current tree's program against a base commit's, as ratios
# measured in one run (the runs of the two programs alternate, so that a
# change of the machine's load touches both alike):
#
#   bench/ratios.sh BASE_COMMIT [RUNS]
#
#   sweep, range x take-off weight (one cruise table), -j 1: cases/s, tree / base
#     (the 200-case grid and the 981-case one)
#   sweep, time cost (one cruise table per case), -j 1:       cases/s, tree / base
#   a single computing run with its result files:             wall time, tree / base
#   the traced read-back (mission_vpi_readback):              wall time, tree / base
#   the 200-case and 981-case sweeps refined (--refine) over the same sweeps
#     unrefined, both the tree's:                              CPU time, refined / unrefined
#     (and the 200-case one's callgrind instructions, refined / unrefined)
#   a computing run's instructions (callgrind, when valgrind is there): tree / base
#   the time-cost sweep's instructions (callgrind):                       base / tree
#
# When the tree's program has --iteration, its sweeps are run with
# --iteration fitted, the iteration the base program has.
#
# Each figure is the median of RUNS runs of each program (default 15), wall
# and CPU time (base / tree in ms, then the ratio). The
# base is built in Release from a `git archive` copy in build-compare/base
# (as bench/compare.sh does); BASE_PROGRAM=path uses an already built
# program instead. Every run's outputs are compared too (the sweeps' CSV,
# the runs' report, log, table, JSON and profile CSV) and a difference is
# printed; tools/compare_outputs.sh compares all examples and larger sweeps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
base_commit=${1:?usage: bench/ratios.sh BASE_COMMIT [RUNS]}
runs=${2:-15}
out="$root/build-compare"
mkdir -p "$out"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build() {  # source dir, build dir
  {
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=OFF -DQUORVEL_TESTS=OFF "${launcher[@]}" &&
      cmake --build "$2" -j4 --target quorvel
  } >"$2.log" 2>&1 || { echo "build of $1 failed, see $2.log" >&2; exit 1; }
}

if [[ -n "${BASE_PROGRAM:-}" ]]; then
  base=$(realpath "$BASE_PROGRAM")
else
  rm -rf "$out/base-src"
  mkdir -p "$out/base-src"
  git archive "$base_commit" | tar -x -C "$out/base-src"
  echo "building $base_commit (Release)"
  build "$out/base-src" "$out/base"
  base=$out/base/quorvel
fi
echo "building the current tree (Release)"
build "$root" "$out/current"
tree=$out/current/quorvel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in base tree; do cp -r examples "$work/$side"; done
iteration=""
"$tree" sweep --help 2>/dev/null | grep -q -- '--iteration' && iteration="--iteration fitted"

# Wall and CPU (user + system) seconds of a command run REPEAT times in a
# row. On a shared machine under load the CPU time is the steadier figure.
seconds() {
  local repeat=$1
  shift
  local TIMEFORMAT='%3R %3U %3S'
  { time (for ((k = 0; k < repeat; k++)); do "$@" >/dev/null 2>&1 || true; done); } 2>"$work/time.txt"
  awk -v n="$repeat" '{ printf "%.6f %.6f\n", $1 / n, ($2 + $3) / n }' "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# label, "rate" (cases/s: base time / tree time) or "wall" (tree / base),
# repeats in one sample, command with PROG and OUT
measure() {
  local label=$1 kind=$2 repeat=$3 cmd=$4
  : >"$work/b.t"
  : >"$work/t.t"
  for ((i = 0; i < runs; i++)); do
    for side in base tree; do
      local prog=$base
      [[ $side == tree ]] && prog=$tree
      local c=${cmd//PROG/$prog}
      if [[ $side == tree ]]; then c=${c//ITER/$iteration}; else c=${c//ITER/}; fi
      c=${c//OUT/$work/$side.out.csv}
      (cd "$work/$side" && seconds "$repeat" bash -c "$c") >>"$work/${side:0:1}.t"
    done
  done
  local wb wt cb ct
  wb=$(cut -d' ' -f1 "$work/b.t" | median)
  wt=$(cut -d' ' -f1 "$work/t.t" | median)
  cb=$(cut -d' ' -f2 "$work/b.t" | median)
  ct=$(cut -d' ' -f2 "$work/t.t" | median)
  awk -v l="$label" -v k="$kind" -v wb="$wb" -v wt="$wt" -v cb="$cb" -v ct="$ct" 'BEGIN {
    if (k == "rate") printf "%-58s wall %7.1f / %7.1f ms  cases/s ratio %.3f   cpu %7.1f / %7.1f ms  ratio %.3f\n", l, wb * 1000, wt * 1000, wb / wt, cb * 1000, ct * 1000, cb / ct;
    else printf "%-58s wall %7.1f / %7.1f ms  time ratio %.3f      cpu %7.1f / %7.1f ms  ratio %.3f\n", l, wb * 1000, wt * 1000, wt / wb, cb * 1000, ct * 1000, ct / cb }'
  for f in out.csv base/quorvel.out base/quorvel.log base/quorvel.json base/quorvel_profile.csv base/mission_compute.table; do
    local a=$work/$f b=$work/${f/base/tree}
    [[ $f == out.csv ]] && a=$work/base.out.csv b=$work/tree.out.csv
    [[ -e $a || -e $b ]] || continue
    # Less what the tree's program adds since the base (tools/compare_normalise.py).
    cmp -s <("$root/tools/compare_normalise.py" "$a" 2>&1) <("$root/tools/compare_normalise.py" "$b" 2>&1) ||
      echo "  $(basename "$f") differs between the two programs"
  done
  rm -f "$work/base.out.csv" "$work/tree.out.csv" "$work"/{base,tree}/quorvel.{out,log,json} "$work"/{base,tree}/quorvel_profile.csv
}

sweep="PROG sweep --general mission_compute.inp --wind wind.dat --engine engine.dat -j 1 ITER -o OUT"
measure "sweep range x take-off weight, 200 cases, one table, -j 1" rate 1 \
  "$sweep --range 1000:2950:50 --takeoff-weight 160000:180000:5000"
measure "sweep range x take-off weight, 981 cases, one table, -j 1" rate 1 \
  "$sweep --range 300:3000:25 --takeoff-weight 150000:190000:5000"
measure "sweep time cost, 19 cases, one table each, -j 1" rate 1 "$sweep --range 1500 --time-cost 500:5000:250"
measure "computing run with result files (mission_compute)" wall 10 "PROG <mission_compute.answers"
measure "traced read-back (mission_vpi_readback)" wall 10 "PROG <mission_vpi_readback.answers"

# The refinement's cost: the tree's sweeps refined against the same sweeps
# unrefined, alternating, on both grids; on the 200-case grid also the
# instructions of each (callgrind, when valgrind is there).
if "$tree" sweep --help 2>/dev/null | grep -q -- '--refine'; then
  c=${sweep//PROG/$tree}
  c=${c//ITER/$iteration}
  for grid in "--range 1000:2950:50 --takeoff-weight 160000:180000:5000" \
    "--range 300:3000:25 --takeoff-weight 150000:190000:5000"; do
    : >"$work/u.t"
    : >"$work/r.t"
    for ((i = 0; i < runs; i++)); do
      (cd "$work/tree" && seconds 1 bash -c "${c//OUT/$work/u.csv} $grid") >>"$work/u.t"
      (cd "$work/tree" && seconds 1 bash -c "${c//OUT/$work/r.csv} $grid --refine") >>"$work/r.t"
    done
    cu=$(cut -d' ' -f2 "$work/u.t" | median)
    cr=$(cut -d' ' -f2 "$work/r.t" | median)
    n=$(($(wc -l <"$work/u.csv") - 1))
    awk -v cu="$cu" -v cr="$cr" -v n="$n" 'BEGIN { printf "%-58s cpu %7.1f / %7.1f ms  refined / unrefined %.3f\n", "sweep " n " cases refined (--refine) over unrefined, tree", cr * 1000, cu * 1000, cr / cu }'
  done
  if command -v valgrind >/dev/null 2>&1; then
    grid="--range 1000:2950:50 --takeoff-weight 160000:180000:5000"
    count() {  # extra arguments
      # shellcheck disable=SC2086  # the iteration and the grid are words
      (cd "$work/tree" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$tree" sweep \
        --general mission_compute.inp --wind wind.dat --engine engine.dat -j 1 $iteration -o "$work/cg.csv" \
        $grid "$@" >/dev/null 2>&1) || true
      awk '/^summary:/ { print $2 }' "$work/cg.out"
      rm -f "$work/cg.out"
    }
    iu=$(count)
    ir=$(count --refine)
    awk -v u="$iu" -v r="$ir" 'BEGIN { printf "%-58s instructions %.1f / %.1f M  refined / unrefined %.3f\n", "sweep 200 cases refined over unrefined, tree, callgrind", r / 1e6, u / 1e6, r / u }'
  fi
fi

# A computing run's instructions, counted by callgrind (steady under load).
if command -v valgrind >/dev/null 2>&1; then
  instructions() {  # program
    (cd "$work/$2" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$1" <mission_compute.answers >/dev/null 2>&1)
    awk '/^summary:/ { print $2 }' "$work/cg.out"
    rm -f "$work/cg.out"
  }
  ib=$(instructions "$base" base)
  it=$(instructions "$tree" tree)
  awk -v b="$ib" -v t="$it" 'BEGIN { printf "%-58s instructions %.1f / %.1f M  ratio %.3f\n", "computing run (mission_compute), callgrind", b / 1e6, t / 1e6, t / b }'
  # The time-cost sweep's instructions: base / tree, as its cases/s ratio.
  sweep_instructions() {  # program, side, iteration words
    # shellcheck disable=SC2086  # the iteration is words
    (cd "$work/$2" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$1" sweep \
      --general mission_compute.inp --wind wind.dat --engine engine.dat -j 1 $3 -o "$work/cg.csv" \
      --range 1500 --time-cost 500:5000:250 >/dev/null 2>&1) || true
    awk '/^summary:/ { print $2 }' "$work/cg.out"
    rm -f "$work/cg.out" "$work/cg.csv"
  }
  sb=$(sweep_instructions "$base" base "")
  st=$(sweep_instructions "$tree" tree "$iteration")
  awk -v b="$sb" -v t="$st" 'BEGIN { printf "%-58s instructions %.1f / %.1f M  base / tree %.3f\n", "sweep time cost, 19 cases, -j 1, callgrind", b / 1e6, t / 1e6, b / t }'
fi
