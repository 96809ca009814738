#!/usr/bin/env bash
# record_tour_clips.sh [build dir]: records the guided tour's demonstration clips from the
# application itself on a virtual X server and writes them, small and silent, to assets/ftx/.
# The recorder (tests/recorder/tour_clip_recorder.cpp) walks the tour on the assembled window
# and prints when each step's action starts and ends; the screen is recorded meanwhile and cut
# into one clip per step. Needs Xvfb, ffmpeg and g++.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/Debug}"
for tool in Xvfb ffmpeg g++; do
  command -v "$tool" >/dev/null || { echo "record_tour_clips: $tool is not installed" >&2; exit 1; }
done
recorder="$build/tests/tour_clip_recorder"
if [[ ! -x "$recorder" ]]; then
  taskset -c 1-7 ninja -C "$build" -j2 tour_clip_recorder
fi

out="$root/assets/ftx"
mkdir -p "$out"
work="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
grabber=""
cleanup() {
  [[ -n "$grabber" ]] && kill "$grabber" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done

# The project the tour runs in, made through the application's core; the tour brings its own data.
g++ -std=c++20 -o "$work/make_sample_project" "$root/scripts/tour_clips/make_sample_project.cpp" -I"$root/src" \
  -I"$root/.deps/duckdb" -L"$build/src/core" -lfernhollow_core -L"$root/.deps/duckdb" -lduckdb \
  -Wl,-rpath,"$build/src/core:$root/.deps/duckdb"
project="$work/Tour sample.qxj"
"$work/make_sample_project" "$project" >/dev/null

# The whole walk is recorded once, then cut at the recorder's marks.
session="$work/session.mkv"
started=$(date +%s%3N)
ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -framerate 10 -draw_mouse 1 -i "$display" \
  -c:v libx264 -preset ultrafast -crf 16 -pix_fmt yuv420p "$session" </dev/null &
grabber=$!
sleep 1
# A settings folder of the run's own: nothing of the user's is read or shown, and the tour is offered.
XDG_DATA_HOME="$work/data" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$recorder" "$project" >"$work/marks.txt" 2>"$work/recorder.log" || {
  echo "record_tour_clips: the recorder stopped early (see below)" >&2
  tail -20 "$work/recorder.log" >&2
}
sleep 1
kill -INT "$grabber"
wait "$grabber" 2>/dev/null || true
grabber=""

count=0
while read -r kind name start end; do
  [[ "$kind" == clip ]] || continue
  # From a little before the action to its end, in seconds of the recording.
  from=$(awk -v s="$start" -v t="$started" 'BEGIN { v = (s - t) / 1000 - 0.5; if (v < 0) v = 0; printf "%.2f", v }')
  length=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1000 + 0.5 }')
  ffmpeg -loglevel error -y -ss "$from" -t "$length" -i "$session" -vf "fps=8,scale=640:-2" -c:v libx264 \
    -preset veryslow -crf 32 -pix_fmt yuv420p -an -movflags +faststart "$out/$name.mp4"
  echo "recorded $out/$name.mp4 ($(stat -c %s "$out/$name.mp4") bytes, ${length}s)"
  count=$((count + 1))
done <"$work/marks.txt"
echo "record_tour_clips: $count clips, $(du -ch "$out"/*.mp4 | tail -1 | cut -f1) in all"
