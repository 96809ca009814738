#!/usr/bin/env bash
# Installs what the build needs and fetches DuckDB. Idempotent; quiet when all is present.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-svg-dev libgl-dev
  nlohmann-json3-dev libsodium-dev libpcre2-dev zlib1g-dev libssl-dev libzip-dev libexpat1-dev libxlsxwriter-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc postgresql
  libpoppler-cpp-dev poppler-utils libmpv-dev cron
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libpng-dev
  fonts-dejavu-core fonts-material-design-icons-iconfont
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb libxtst-dev
  python3 python3-openpyxl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come from elsewhere than Debian; only ask for it when there is none.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# DuckDB: header and shared library from the npm registry, checked against pinned hashes.
deps="$root/.deps/duckdb"
source "$root/scripts/duckdb_pins.sh"
verify() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }
if ! verify "$deps/duckdb.h" "$DUCKDB_HEADER_SHA256" || ! verify "$deps/libduckdb.so" "$DUCKDB_LIB_SHA256"; then
  echo "Fetching DuckDB $DUCKDB_VERSION"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "duckdb@$DUCKDB_VERSION" "$DUCKDB_BINDINGS_PACKAGE" >/dev/null 2>&1)
  mkdir -p "$work/h" "$work/l" "$deps"
  tar -xzf "$work"/duckdb-"$DUCKDB_VERSION".tgz -C "$work/h" package/src/duckdb/src/include/duckdb.h
  tar -xzf "$work"/duckdb-node-bindings-linux-x64-*.tgz -C "$work/l" package/libduckdb.so
  cp "$work/h/package/src/duckdb/src/include/duckdb.h" "$deps/duckdb.h"
  cp "$work/l/package/libduckdb.so" "$deps/libduckdb.so"
  if ! verify "$deps/duckdb.h" "$DUCKDB_HEADER_SHA256"; then
    rm -f "$deps/duckdb.h"; echo "duckdb.h does not match its pinned SHA-256" >&2; exit 1
  fi
  if ! verify "$deps/libduckdb.so" "$DUCKDB_LIB_SHA256"; then
    rm -f "$deps/libduckdb.so"; echo "libduckdb.so does not match its pinned SHA-256" >&2; exit 1
  fi
fi
