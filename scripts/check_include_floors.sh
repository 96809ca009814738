#!/usr/bin/env bash
# check_include_floors.sh [src/core | src/ui]: lists every include that points from a lower floor
# of the layer (the core, or the window layer) to a higher one, and fails when there is any. A
# folder may include its own floor and the floors below it. A folder not in the table counts as
# the top floor. An entry "folder/sub" gives that subfolder a floor of its own, apart from its
# folder's.
set -euo pipefail
dir="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/core}"
layer=$(basename "$dir")

# Lowest first; folders on one line share a floor.
core_floors=(
  "utils"
  "records acl"
  "sql_utils"
  "models"
  "qxj"
  "duckdb"
  "variables"
  "secrets"
  "formula field_propagation sql_generators"
  "sql_executor stored_flow utils/qxj_status_log"
  "cli"
)

# The window layer: the worker that runs every statement, the frame and theme, the dialogs, then
# the screens, the guided tour that listens to them (through the shell's TourHooks), and the
# assembly that puts them together on top.
ui_floors=(
  "worker"
  "shell"
  "dialogs"
  "session scheduler formula canvas secrets"
  "acl chatbot editors importers interchange page runs sidebar viewer visualization"
  "tour"
  "alteryx_import app_settings help"
  "assembly"
)

case $layer in
  core) floors=("${core_floors[@]}") ;;
  ui) floors=("${ui_floors[@]}") ;;
  *) echo "no floors known for $dir" >&2; exit 2 ;;
esac

declare -A level
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do level[$folder]=$i; done
done
top=${#floors[@]}

bad=0
# The floor of a path below the layer's folder, into $floor: its "folder/sub" entry when it has
# one, else its folder's.
floorOf() {
  local path=$1 folder=${1%%/*} rest sub
  rest=${path#*/}
  if [[ $rest == */* ]]; then
    sub="$folder/${rest%%/*}"
    if [[ -n ${level[$sub]+set} ]]; then floor=${level[$sub]}; return; fi
  fi
  floor=${level[$folder]:-$top}
}

pattern='^(([^/]+)/[^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"'"$layer"'/([^"]+)"'
while IFS= read -r line; do
  [[ $line =~ $pattern ]] || continue
  fromPath=${BASH_REMATCH[1]} lineNo=${BASH_REMATCH[3]} targetPath=${BASH_REMATCH[4]}
  from=${fromPath%/*} target=${targetPath%/*}
  floorOf "$fromPath"; fromFloor=$floor
  floorOf "$targetPath"; targetFloor=$floor
  if (( targetFloor > fromFloor )); then
    echo "${line%%:*}:$lineNo: $from (floor $fromFloor) includes $target (floor $targetFloor)"
    bad=$((bad + 1))
  fi
done < <(cd "$dir" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"'"$layer"'/[^/]+/' . --include='*.h' --include='*.cpp' | sed 's#^\./##')

# The window layer's own parts of the core stand on their window floor: the screens below the tour
# tell it through TourHooks and include neither its window nor its core half.
if [[ $layer == ui ]]; then
  declare -A coreOwner=([tour]=tour)
  while IFS= read -r line; do
    [[ $line =~ ^(([^/]+)/[^:]*):([0-9]+):.*\"core/([^/\"]+)/ ]] || continue
    fromPath=${BASH_REMATCH[1]} lineNo=${BASH_REMATCH[3]} owner=${coreOwner[${BASH_REMATCH[4]}]:-}
    [[ -n $owner ]] || continue
    floorOf "$fromPath"; fromFloor=$floor
    if (( level[$owner] > fromFloor )); then
      echo "$fromPath:$lineNo: ${fromPath%/*} (floor $fromFloor) includes core/${BASH_REMATCH[4]} (floor ${level[$owner]})"
      bad=$((bad + 1))
    fi
  done < <(cd "$dir" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/[^/"]+/' . --include='*.h' --include='*.cpp' | sed 's#^\./##')
fi

# The core sits below the whole window layer.
if [[ $layer == core ]]; then
  while IFS= read -r line; do
    echo "$line: the core includes the window layer"
    bad=$((bad + 1))
  done < <(cd "$dir" && grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/[^"]+"' . --include='*.h' --include='*.cpp' | sed 's#^\./##')
fi

if (( bad > 0 )); then
  echo "$bad include(s) point from a lower floor to a higher one"
  exit 1
fi
echo "include floors: every include points to its own floor or a lower one"
