#!/usr/bin/env bash
# record_tour_clips.sh [build dir] [clip...]: records the guided tour's demonstration clips from
# the application itself on a virtual X server and writes them, small and silent, to assets/ftx/.
# Each clip shows the window on a sample project for a few seconds. Needs Xvfb, ffmpeg and g++.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/Debug}"
shift || true
app="$build/src/app/fernhollow"
for tool in Xvfb ffmpeg g++; do
  command -v "$tool" >/dev/null || { echo "record_tour_clips: $tool is not installed" >&2; exit 1; }
done
[[ -x "$app" ]] || { echo "record_tour_clips: build the fernhollow target first ($app)" >&2; exit 1; }

# Clip name and the seconds it lasts.
clips=("FTX_AddNewTable 4" "FTX_CreateFlow 4")
if (( $# > 0 )); then
  clips=()
  for name in "$@"; do clips+=("$name 4"); done
fi

out="$root/assets/ftx"
mkdir -p "$out"
work="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done

# The sample project every clip opens: a ledger of 20 rows, made through the application's core.
g++ -std=c++20 -o "$work/make_sample_project" "$root/scripts/tour_clips/make_sample_project.cpp" -I"$root/src" \
  -I"$root/.deps/duckdb" -L"$build/src/core" -lfernhollow_core -L"$root/.deps/duckdb" -lduckdb \
  -Wl,-rpath,"$build/src/core:$root/.deps/duckdb"
project="$work/Tour sample.qxj"
"$work/make_sample_project" "$project" \
  "CREATE TABLE Ledger AS SELECT range AS id, 'ACC-' || (range % 3) AS account, range * 10.5 AS amount FROM range(20)" \
  >/dev/null

for entry in "${clips[@]}"; do
  read -r name seconds <<<"$entry"
  # A settings folder and project of the run's own, so nothing of the user's is read or shown.
  export XDG_DATA_HOME="$work/data-$name"
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$app" "$project" >"$work/$name.log" 2>&1 &
  app_pid=$!
  sleep 3
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -framerate 10 -t "$seconds" -i "$display" \
    -vf "scale=640:-2" -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p -an -movflags +faststart \
    "$out/$name.mp4"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "recorded $out/$name.mp4 ($(stat -c %s "$out/$name.mp4") bytes)"
done
