#!/usr/bin/env bash
# Sets up, builds (Release) and starts Fernhollow with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release "$root/build/Release" >/dev/null
exec "$root/build/Release/src/app/fernhollow" "$@"
