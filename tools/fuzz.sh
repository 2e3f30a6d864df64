#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz, seeds each corpus from examples/ and fuzzes every target for
# the given number of seconds. Fails when any target finds a crash, a leak, a
# sanitizer report or an input that runs longer than the time-out.
#   tools/fuzz.sh <seconds> [target ...]      targets: general engine wind table run mission grid cases command
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_PARALLEL
# (1 = run the targets side by side; default when the machine has 5 cores or
# more), FUZZ_TIMEOUT (seconds one input may run, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:?usage: tools/fuzz.sh <seconds> [target ...]}
shift
targets=("$@")
((${#targets[@]} > 0)) || targets=(general engine wind table run mission grid cases command)
build=${FUZZ_BUILD:-build-fuzz}
timeout=${FUZZ_TIMEOUT:-10}
if [[ -z ${FUZZ_PARALLEL:-} ]]; then
  if (($(nproc) >= 5)); then FUZZ_PARALLEL=1; else FUZZ_PARALLEL=0; fi
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DQUORVEL_FUZZ=ON -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

seed() {
  local target=$1 dir=$2
  mkdir -p "$dir"
  case $target in
    general | run) cp examples/*.inp "$dir"/ ;;
    engine) cp examples/engine.dat "$dir"/ ;;
    wind) cp examples/wind.dat "$dir"/ ;;
    table) cp examples/*.table "$dir"/ ;;
    mission) cp examples/*.toml "$dir"/ ;;
    grid) printf '300:3000:100' >"$dir/range"; printf '0.1:0.7:0.1' >"$dir/cost"; printf '1.5e3' >"$dir/one" ;;
    cases) printf 'range_nm,takeoff_weight_lb,time_cost_usd_per_hr\n1200,180000,2500\n1500,185000,\n2100,,3000\n' >"$dir/cases.csv"
      printf '\xef\xbb\xbfrange_nm\r\n"1000"\r\n' >"$dir/bom.csv" ;;
    command)
      printf 'mission_compute.inp\0wind.dat\0t.table\0engine.dat' >"$dir/run"
      printf -- '-q\0-C\0out\0mission_readback.inp\0wind.dat\0mission_compute.table\0engine.dat' >"$dir/quiet"
      printf 'check\0--general\0mission_compute.inp\0--engine\0engine.dat' >"$dir/check"
      printf 'sweep\0--general\0mission_compute.inp\0--wind\0wind.dat\0--engine\0engine.dat\0--cases\0cases.csv\0-o\0o.csv' >"$dir/sweep" ;;
  esac
}

run_one() {
  local target=$1
  local corpus="$root/$build/corpus/$target" findings="$root/$build/findings/$target"
  seed "$target" "$corpus"
  mkdir -p "$findings"
  "$root/$build/tests/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$root/$build/fuzz_$target.log" 2>&1
}

status=0
failed=()
declare -A pids=()
for t in "${targets[@]}"; do
  if ((FUZZ_PARALLEL)); then
    run_one "$t" &
    pids[$t]=$!
  else
    run_one "$t" || failed+=("$t")
  fi
done
for t in "${!pids[@]}"; do
  wait "${pids[$t]}" || failed+=("$t")
done
for t in "${failed[@]}"; do
  echo "== fuzz_$t FAILED; the end of its log:"
  tail -n 60 "$build/fuzz_$t.log"
  status=1
done
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || true)
  verdict=clean
  [[ " ${failed[*]} " == *" $t "* ]] && verdict=FAILED
  echo "fuzz_$t: $verdict, ${runs:-?} executions"
done
exit $status
