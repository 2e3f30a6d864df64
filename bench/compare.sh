#!/usr/bin/env bash
# Times the program of a given commit against the program of the current tree
# on the example missions.
#
#   bench/compare.sh BASE_COMMIT [RUNS]
#
# Builds both in Release (BASE_COMMIT from a `git archive` copy in
# build-compare/base, the current working tree in build-compare/current),
# then runs the two programs in turn, RUNS times each (default 201), on every
# example mission in its own fresh copy of examples/, and prints per mission
# the median wall time of each and the ratio current / base. The runs
# alternate so that a change of the machine's load touches both alike.
# Besides timing, each mission's report, log and table file of the two
# programs are compared, and a difference is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
base=${1:?usage: bench/compare.sh BASE_COMMIT [RUNS]}
runs=${2:-201}
out="$root/build-compare"
mkdir -p "$out"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build() {  # source dir, build dir
  {
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=OFF "${launcher[@]}" &&
      cmake --build "$2" -j4 --target quorvel
  } >"$2.log" 2>&1 || { echo "build of $1 failed, see $2.log" >&2; exit 1; }
}

rm -rf "$out/base-src"
mkdir -p "$out/base-src"
git archive "$base" | tar -x -C "$out/base-src"
echo "building $base and the current tree (Release)"
build "$out/base-src" "$out/base"
build "$root" "$out/current"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Milliseconds of one run of program $1 in folder $2 on answers $3.
time_one() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$1" <"$3" >/dev/null 2>&1 || true
  t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{ printf "%.4f\n", ($2 - $1) * 1000 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-24s %12s %12s %8s\n' mission "base ms" "current ms" ratio
for answers in examples/*.answers; do
  mission=$(basename "$answers" .answers)
  for side in base current; do
    rm -rf "$work/$side"
    cp -r examples "$work/$side"
  done
  : >"$work/base.times"
  : >"$work/current.times"
  for ((i = 0; i < runs; i++)); do
    for side in base current; do
      (cd "$work/$side" && time_one "$out/$side/quorvel" "$work/$side" "$mission.answers") >>"$work/$side.times"
    done
  done
  mb=$(median <"$work/base.times")
  mc=$(median <"$work/current.times")
  printf '%-24s %12.3f %12.3f %8.3f\n' "$mission" "$mb" "$mc" "$(echo "$mc $mb" | awk '{ print $1 / $2 }')"
  for f in quorvel.out quorvel.log; do
    cmp -s "$work/base/$f" "$work/current/$f" || echo "  $f differs between the two programs"
  done
  for t in "$work/base"/*.table; do
    cmp -s "$t" "$work/current/$(basename "$t")" || echo "  $(basename "$t") differs between the two programs"
  done
done
