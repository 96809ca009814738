#!/usr/bin/env bash
# record_tour_clips.sh [build dir]: records the guided tour's demonstration clips from the
# assembled application on a virtual X server and writes them, small and silent, to assets/ftx/.
# The recorder (tests/recorder/tour_clip_recorder.cpp) walks the tour doing each step's own action
# with real pointer and keyboard input on an X server of its own (Xvfb), and grabs the screen into
# one clip per step.
# The walk runs in a private mount of /home holding only /home/auditor, so what the clips show of
# folders (the project's path, the export's folder) is a user's home, not this machine's.
# Needs Xvfb, ffmpeg and unshare (util-linux); afterwards look at the clips and run
# tour_clips_test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/Debug}"
for tool in Xvfb ffmpeg unshare; do
  command -v "$tool" >/dev/null || { echo "record_tour_clips: $tool is not installed" >&2; exit 1; }
done
cmake --build "$build" -j2 --target tour_clip_recorder make_tour_sample_project >/dev/null

out="$root/assets/ftx"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Inside the private mount: the home, an empty project in it (the tour brings its own data), a
# settings folder of the walk's own (the tour is offered), then the walk.
walk() {
  mount -t tmpfs -o mode=0755 tmpfs /home
  mkdir -p /home/auditor/Documents /home/auditor/.local/share
  export HOME=/home/auditor XDG_DATA_HOME=/home/auditor/.local/share XDG_CONFIG_HOME=/home/auditor/.config
  cd "$HOME"
  "$build/tests/make_tour_sample_project" "$HOME/Documents/Tour sample.qxj"
  QT_QPA_PLATFORM=xcb "$build/tests/tour_clip_recorder" "$HOME/Documents/Tour sample.qxj" "$out"
}
export -f walk
export build out
if ! unshare --mount --map-root-user --propagation private bash -c walk 2>"$work/recorder.log"; then
  echo "record_tour_clips: the recorder stopped early (see below)" >&2
  tail -20 "$work/recorder.log" >&2
  exit 1
fi
grep "did not complete" "$work/recorder.log" >&2 || true
echo "record_tour_clips: $(ls "$out"/*.mp4 | wc -l) clips, $(du -ch "$out"/*.mp4 | tail -1 | cut -f1) in all"
