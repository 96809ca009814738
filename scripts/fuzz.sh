#!/usr/bin/env bash
# fuzz.sh [seconds] [jobs]: builds the libFuzzer harnesses of fuzz/ with clang (ASan + UBSan)
# in build/Fuzz and runs each for the given seconds (default 600), at most `jobs` at a time
# (default 3). Findings go to build/Fuzz/findings/, the grown corpora to build/Fuzz/corpus/.
# Without clang it says so and exits 0, so a machine without it skips the step.
# FUZZ_SEED fixes libFuzzer's seed (the test suite's smoke step uses it to stay repeatable).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
jobs="${2:-3}"
dir="$root/build/Fuzz"

cxx=""
for candidate in clang++ clang++-14 clang++-15 clang++-16 clang++-17 clang++-18; do
  if command -v "$candidate" >/dev/null; then cxx="$candidate"; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ on this machine; the harnesses are not built"
  exit 0
fi
cc="${cxx/clang++/clang}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC="$cc" CXX="$cxx" cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNHOLLOW_FUZZ=ON \
  "${launcher[@]}" >/dev/null
harnesses=()
for source in "$root"/fuzz/*_fuzzer.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
cmake --build "$dir" -j "$jobs" --target "${harnesses[@]}"

mkdir -p "$dir/findings" "$dir/logs"
run_one() {
  local name="$1" family="${1%_fuzzer}"
  local corpus="$dir/corpus/$family"
  mkdir -p "$corpus"
  # The grown corpus first (libFuzzer writes there), the checked-in seeds after it.
  local status=0 seed=()
  [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
  "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$root/fuzz/fernhollow.dict" -close_fd_mask=1 -print_final_stats=1 "${seed[@]}" \
    -artifact_prefix="$dir/findings/$family-" "$corpus" "$root/fuzz/corpus/$family" \
    >"$dir/logs/$family.log" 2>&1 || status=$?
  echo "$status" >"$dir/logs/$family.status"
}

failed=0
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait
for name in "${harnesses[@]}"; do
  family="${name%_fuzzer}"
  if [ "$(cat "$dir/logs/$family.status")" = "0" ]; then status="ok"; else status="FINDING"; failed=1; fi
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$family.log" | grep -o '[0-9]*$' || echo "?")"
  printf 'fuzz: %-16s %-8s %s runs in %ss (log: build/Fuzz/logs/%s.log)\n' "$family" "$status" "$runs" "$seconds" "$family"
  [ "$status" = "ok" ] || tail -n 30 "$dir/logs/$family.log"
done
exit "$failed"
