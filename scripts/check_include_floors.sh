#!/usr/bin/env bash
# check_include_floors.sh [src/core]: lists every include that points from a lower floor of the
# core to a higher one, and fails when there is any. A folder may include its own floor and the
# floors below it. A folder not in the table counts as the top floor.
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
  "sql_executor"
  "cli"
)

declare -A level
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do level[$folder]=$i; done
done
top=${#floors[@]}

bad=0
pattern='^([^/]+)/[^:]*:([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"core/([^/]+)/'
while IFS= read -r line; do
  [[ $line =~ $pattern ]] || continue
  from=${BASH_REMATCH[1]} lineNo=${BASH_REMATCH[2]} target=${BASH_REMATCH[3]}
  fromFloor=${level[$from]:-$top} targetFloor=${level[$target]:-$top}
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
