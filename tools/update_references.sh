#!/bin/sh
# Rewrites the end-to-end references: builds the program, runs every example
# mission (examples/*.answers) in a fresh copy of examples/, and stores its
# report and log as tests/e2e/reference/<mission>.out and .log. The missions
# that compute their cruise table run first and their freshly written table
# files are copied back into examples/, so that the read-back missions read
# them. Review the diff before committing it.
#
# Usage: tools/update_references.sh [build directory, default build]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j --target quorvel >/dev/null

refs=$root/tests/e2e/reference
mkdir -p "$refs"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-references-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Prints the first integer of the general input file named by the mission's
# answers: 0 when the mission computes its cruise table.
itable() {
    inp=$(sed -n 1p "$root/examples/$1.answers")
    v=$(sed -n 1p "$root/examples/$inp" | cut -c1-4 | tr -d ' ')
    echo "${v:-0}"
}

run() {
    mission=$1
    dir=$scratch/$mission
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$root"/examples/* "$dir"/
    status=0
    (cd "$dir" && "$build/quorvel" <"$mission.answers" >"$scratch/$mission.stdout" 2>"$scratch/$mission.stderr") || status=$?
    # A mission may stop without a result (status 5) by design; its report
    # up to the stop is its reference, and standard error says why.
    if { [ "$status" -ne 0 ] && [ "$status" -ne 5 ]; } || { [ "$status" -eq 0 ] && [ -s "$scratch/$mission.stderr" ]; }; then
        echo "$mission: exit status $status" >&2
        cat "$scratch/$mission.stderr" >&2
        exit 1
    fi
    cp "$dir/quorvel.out" "$refs/$mission.out"
    cp "$dir/quorvel.log" "$refs/$mission.log"
    if [ "$(itable "$mission")" = 0 ]; then
        table=$(sed -n 3p "$root/examples/$mission.answers")
        cp "$dir/$table" "$root/examples/$table"
    fi
    echo "$mission"
}

for answers in "$root"/examples/*.answers; do
    mission=$(basename "$answers" .answers)
    if [ "$(itable "$mission")" = 0 ]; then run "$mission"; fi
done
for answers in "$root"/examples/*.answers; do
    mission=$(basename "$answers" .answers)
    if [ "$(itable "$mission")" != 0 ]; then run "$mission"; fi
done
