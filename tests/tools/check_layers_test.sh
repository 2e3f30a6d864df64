#!/usr/bin/env bash
# The layer check itself: clean on a copy of the tree, and for each include
# that runs back up (a model layer including the sweep, state including
# numerics, python including the command line or the process entry) it names
# the file and the two layers and exits 1.
# Usage: check_layers_test.sh PROJECT_DIR LAYER...
set -uo pipefail
project=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

copy() {
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  cp -r "$project/src" "$project/python" "$work/tree/"
}

copy
if ! out=$("$project/tools/check_layers.sh" "$work/tree" "$@"); then
  echo "the check fails on the tree as it is: $out"
  fail=1
fi

# file to plant the include in | header it includes | what the check must say
cases=(
  "src/aero/drag.cpp|sweep/sweep.h|aero includes sweep, which is not below it"
  "src/state/state.h|numerics/search.h|state includes numerics, which is not below it"
  "src/io/format.cpp|state/state.h|io includes state, which is not below it"
  "src/cli/command.h|app/main.h|cli includes app, which is not below it"
  "python/module.cpp|cli/command.h|python includes cli, which is not below it"
  "python/module.cpp|app/main.h|python includes app, which is not below it"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file header message <<<"$c"
  copy
  printf '#include "%s"\n' "$header" >>"$work/tree/$file"
  out=$("$project/tools/check_layers.sh" "$work/tree" "$@")
  status=$?
  if ((status != 1)) || [[ $out != "$file:"*": $message" ]]; then
    echo "an include of $header in $file: exit $status, said '$out', expected '$file:N: $message'"
    fail=1
  fi
done
exit $fail
