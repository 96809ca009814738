#!/usr/bin/env bash
# build.sh <build-type> <build-dir> [cmake options...]: configure and build with all cores, the
# sources compiled in batches (unity build) and linked with lld where it is installed.
# FERNHOLLOW_BUILD_TARGET names the one target to build (default: all).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${1:-Release}"
dir="${2:-$root/build/$type}"
shift $(($# < 2 ? $# : 2))
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DFERNHOLLOW_UNITY_BUILD=ON "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${FERNHOLLOW_BUILD_TARGET:+--target "$FERNHOLLOW_BUILD_TARGET"}
