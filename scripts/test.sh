#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest on all cores.
# FERNHOLLOW_BUILD_TYPE=Asan runs it under AddressSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${FERNHOLLOW_BUILD_TYPE:-Debug}"
dir="$root/build/$type"
# Each stage says how long it took, so a slow one shows in CI's output.
stage_start=$SECONDS
stage_done() {
  local took=$((SECONDS - stage_start))
  printf '=== stage %s: %dm %02ds\n' "$1" $((took / 60)) $((took % 60))
  stage_start=$SECONDS
}
"$root/scripts/setup.sh"
stage_done setup
# A fresh machine gains nothing from a compiler cache and pays for it in disk: only when asked.
[ -n "${FERNHOLLOW_CCACHE:-}" ] || export CCACHE_DISABLE=1
# The suite needs assertions and a backtrace's line numbers, not full debug information; a new
# compiler warning fails the build. -Og costs the build little and the tests a third less CPU.
"$root/scripts/build.sh" "$type" "$dir" -DFERNHOLLOW_LINE_TABLES_ONLY=ON -DFERNHOLLOW_WERROR=ON -DFERNHOLLOW_DEBUG_OPTIMIZE=ON
stage_done build
export QT_QPA_PLATFORM=offscreen
# The tests' projects go to memory where it has room: every commit DuckDB makes waits for the
# disk (fsync), and a suite of projects written, closed and reopened spends half its time so.
# The suite peaks under 200 MB there. FERNHOLLOW_TEST_TMPDIR names another folder.
suite_tmp="${FERNHOLLOW_TEST_TMPDIR:-}"
if [ -z "$suite_tmp" ] && [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR==2{print $4}')" -gt 4194304 ]; then
  suite_tmp="$(mktemp -d /dev/shm/fernhollow-suite.XXXXXX)"
  trap 'rm -rf "$suite_tmp"' EXIT
fi
# One job more than cores: a journey waiting on its window, a peer or the application it started
# leaves its core idle (on two cores, three jobs keep both about 93% busy).
TMPDIR="${suite_tmp:-${TMPDIR:-/tmp}}" ctest --test-dir "$dir" -j "$(($(nproc) + 1))" --output-on-failure --timeout 600
stage_done suite
# The whole tree (application, tests and benchmarks) is also built in Release with warnings as
# errors: the optimiser sees what the Debug build cannot, in the tests' and benchmarks' code too. It
# costs about 42 CPU-minutes, so it runs by itself only where there are four cores or more;
# FERNHOLLOW_RELEASE_CHECK=1 forces it, =0 skips it.
release_check="${FERNHOLLOW_RELEASE_CHECK:-}"
[ -n "$release_check" ] || { [ "$(nproc)" -ge 4 ] && release_check=1 || release_check=0; }
if [ "$release_check" = 1 ]; then
  "$root/scripts/build.sh" Release "$root/build/Release-check" -DFERNHOLLOW_WERROR=ON
  stage_done release-check
else
  echo "Release check skipped on $(nproc) cores (FERNHOLLOW_RELEASE_CHECK=1 runs it)."
fi
# Smoke check of the fuzz harnesses, only where clang is installed: the seeds and regressions,
# then a fixed number of mutations from a fixed seed, so a commit passes or fails alike everywhere.
"$root/scripts/fuzz.sh" --smoke 2000 3
stage_done fuzz-smoke
printf '=== all stages: %dm %02ds\n' $((SECONDS / 60)) $((SECONDS % 60))
