#!/usr/bin/env bash
# Sets up, builds (Release) and starts Fernhollow with the given arguments. Only the executable and
# what it links are built: the tests and benchmarks are scripts/test.sh's business.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
FERNHOLLOW_BUILD_TARGET=fernhollow "$root/scripts/build.sh" Release "$root/build/Release" >/dev/null
exec "$root/build/Release/src/app/fernhollow" "$@"
