#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (ASan + UBSan) in build/Fuzz and runs them,
# at most `jobs` at a time (default 3). Without clang it says so and exits 0, so a machine
# without it skips the step. Findings go to build/Fuzz/findings/, logs to build/Fuzz/logs/.
#
#   fuzz.sh [seconds] [jobs]       fuzzing: each harness for the given seconds (default 600),
#                                  from its grown corpus (build/Fuzz/corpus/), its seeds and its
#                                  regressions. FUZZ_SEED fixes libFuzzer's seed.
#   fuzz.sh --smoke [runs] [jobs]  the test suite's check: replays each harness's seeds
#                                  (fuzz/corpus/) and regressions (fuzz/regressions/), then a
#                                  fixed number of mutations (default 2000) from seed 1. It
#                                  reads nothing this machine grew and has no time limit, so a
#                                  commit gives the same result on every machine with the same clang.
#                                  It builds in build/FuzzSmoke without optimisation: the check
#                                  runs seconds, and -O0 compiles the sanitized core in less than
#                                  half the time -O2 takes.
set -euo pipefail
export LC_ALL=C  # one file order (globs) on every machine
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
  runs="${1:-2000}"
else
  seconds="${1:-600}"
fi
jobs="${2:-3}"
rel="build/Fuzz"
[ "$smoke" = 1 ] && rel="build/FuzzSmoke"
dir="$root/$rel"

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
# Batches and line tables only, as in the suite's build; a warning fails it there too.
optimise=()
[ "$smoke" = 1 ] && optimise=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g -DNDEBUG")
configure() {
  CC="$cc" CXX="$cxx" cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNHOLLOW_FUZZ=ON "${optimise[@]}" \
    -DFERNHOLLOW_UNITY_BUILD=ON -DFERNHOLLOW_LINE_TABLES_ONLY=ON -DFERNHOLLOW_WERROR=ON "${launcher[@]}" "$@" >/dev/null
}
harnesses=()
for source in "$root"/fuzz/*_fuzzer.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
# The harnesses link the core sources their includes reach; should that miss a source a harness
# needs, they are built again on the whole core, which always links.
configure -DFERNHOLLOW_FUZZ_WHOLE_CORE=OFF
if ! cmake --build "$dir" -j "$(nproc)" --target "${harnesses[@]}"; then
  echo "fuzz: the harnesses did not build on the sources scripts/fuzz_sources.py found; building them on the whole core"
  configure -DFERNHOLLOW_FUZZ_WHOLE_CORE=ON
  cmake --build "$dir" -j "$(nproc)" --target "${harnesses[@]}"
fi

mkdir -p "$dir/findings" "$dir/logs"
# The smoke runs start from the same address space every time: ASLR off where the machine allows
# it, a fixed environment and arguments that are the same text on every machine (paths relative
# to the checkout). libFuzzer's stack-depth and pointer-valued features then repeat exactly.
# flow_document runs DuckDB, whose clock and background work reach our code: its mutations do not
# repeat, so the smoke check only replays its inputs.
replay_only=(flow_document)
fixed=()
if [ "$smoke" = 1 ]; then
  scratch="$(mktemp -d /tmp/fernhollow-smoke.XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
  fixed=(env -i PATH=/usr/bin:/bin LC_ALL=C HOME="$scratch")
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed+=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: this machine does not let ASLR be turned off; mutation runs may differ between runs"
  fi
fi
run_one() {
  local name="$1" family="${1%_fuzzer}"
  local seeds="fuzz/corpus/$family" regressions="fuzz/regressions/$family"
  local inputs=()
  if [ "$smoke" = 1 ]; then
    # The seeds and regressions by name, in one fixed order, and no corpus folder: libFuzzer's
    # order for the files of a folder follows the file system, and the run keeps nothing.
    # use_cmp=0: compared values include addresses.
    local list="$rel/logs/$family.inputs" files=()
    for file in "$seeds"/* "$regressions"/*; do [ -f "$file" ] && files+=("$file"); done
    if [[ " ${replay_only[*]} " == *" $family "* ]]; then
      inputs=(-timeout=120 "${files[@]}")
    else
      (IFS=,; printf '%s' "${files[*]}") >"$list"
      inputs=(-runs="$runs" -seed=1 -use_cmp=0 -timeout=120 -seed_inputs="@$list")
    fi
  else
    mkdir -p "build/Fuzz/corpus/$family"
    inputs=(-max_total_time="$seconds" -timeout=10)
    [ -n "${FUZZ_SEED:-}" ] && inputs+=(-seed="$FUZZ_SEED")
    # libFuzzer keeps new inputs in the first folder (the grown corpus) and reads them all.
    inputs+=("build/Fuzz/corpus/$family" "$seeds")
    [ -d "$regressions" ] && inputs+=("$regressions")
  fi
  local status=0
  "${fixed[@]}" "$rel/fuzz/$name" "${inputs[@]}" -rss_limit_mb=2048 -max_len=65536 \
    -dict=fuzz/fernhollow.dict -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$rel/findings/$family-" \
    >"$dir/logs/$family.log" 2>&1 || status=$?
  echo "$status" >"$dir/logs/$family.status"
}

cd "$root"
failed=0
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait
for name in "${harnesses[@]}"; do
  family="${name%_fuzzer}"
  if [ "$(cat "$dir/logs/$family.status")" = "0" ]; then status="ok"; else status="FINDING"; failed=1; fi
  executed="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$family.log" | grep -o '[0-9]*$' || echo "?")"
  if [ "$smoke" = 0 ]; then limit="${seconds}s"
  elif [[ " ${replay_only[*]} " == *" $family "* ]]; then limit="seeds and regressions only"
  else limit="at most $runs runs"; fi
  printf 'fuzz: %-16s %-8s %s runs (%s; log: %s/logs/%s.log)\n' "$family" "$status" "$executed" "$limit" "$rel" "$family"
  [ "$status" = "ok" ] || tail -n 30 "$dir/logs/$family.log"
done
exit "$failed"
