#!/usr/bin/env bash
# Checks the layering: every file of a layer folder includes, from the
# project's folders, only its own folder and the layers before it in the
# list given (the CMake list QUORVEL_LAYERS, lowest first); numerics/ and
# state/ stand side by side and include neither the other, and so do cli/
# and python/ (nor does python/ include app/). A layer is the
# folder src/LAYER of the project, or LAYER at its root (python/). Prints
# every include that breaks it and exits 1 when there is one.
# Usage: tools/check_layers.sh PROJECT_DIR LAYER...
set -euo pipefail
src=$1
shift
layers=("$@")
bad=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  layer=${layers[i]}
  dir=$src/src/$layer
  [[ -d $dir ]] || dir=$src/$layer
  [[ -d $dir ]] || continue
  allowed=("${layers[@]:0:i+1}")
  [[ $layer == state ]] && allowed=("${allowed[@]/numerics/}")
  if [[ $layer == python ]]; then
    allowed=("${allowed[@]/cli/}")
    allowed=("${allowed[@]/app/}")
  fi
  while IFS=: read -r file line text; do
    target=$(sed 's/.*#include "\([^/"]*\)\/.*/\1/' <<<"$text")
    in_list=0 ok=0
    for l in "${layers[@]}"; do [[ $l == "$target" ]] && in_list=1; done
    for l in "${allowed[@]}"; do [[ $l == "$target" ]] && ok=1; done
    if ((in_list && !ok)); then
      echo "${file#"$src"/}:$line: $layer includes $target, which is not below it"
      bad=1
    fi
  done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include "[^/"]*/' "$dir" || true)
done
exit $bad
