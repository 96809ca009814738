#!/usr/bin/env bash
# check_include_floors.sh [src/core]: lists every include that points from a lower floor of the
# core to a higher one, and fails when there is any. A folder may include its own floor and the
# floors below it. A folder not in the table counts as the top floor. An entry "folder/sub" gives
# that subfolder a floor of its own, apart from its folder's.
set -euo pipefail
core="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/core}"

# Lowest first; folders on one line share a floor.
floors=(
  "utils"
  "records acl"
  "sql_utils"
  "models"
  "qxj"
  "duckdb"
  "variables"
  "secrets"
  "formula field_propagation sql_generators"
  "sql_executor utils/qxj_status_log"
  "cli"
)

declare -A level
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do level[$folder]=$i; done
done
top=${#floors[@]}

bad=0
# The floor of a path below src/core, into $floor: its "folder/sub" entry when it has one, else
# its folder's.
floorOf() {
  local path=$1 folder=${1%%/*} rest sub
  rest=${path#*/}
  if [[ $rest == */* ]]; then
    sub="$folder/${rest%%/*}"
    if [[ -n ${level[$sub]+set} ]]; then floor=${level[$sub]}; return; fi
  fi
  floor=${level[$folder]:-$top}
}

pattern='^(([^/]+)/[^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"core/([^"]+)"'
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
done < <(cd "$core" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/[^/]+/' . --include='*.h' --include='*.cpp' | sed 's#^\./##')

if (( bad > 0 )); then
  echo "$bad include(s) point from a lower floor to a higher one"
  exit 1
fi
echo "include floors: every include points to its own floor or a lower one"
