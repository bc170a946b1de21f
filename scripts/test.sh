#!/usr/bin/env bash
# Installs what is missing, builds into build/, starts a private MariaDB on
# loopback, runs every test through ctest, stops the server. Non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

# The server and its folder go away however the run ends: the clean-up names
# everything by absolute path (the run itself moves into build/), and an
# interrupt ends the run through the same clean-up.
dbdir=$(mktemp -d /tmp/tavimo-testdb.XXXXXX)
cleanup() {
  "$root/scripts/db.sh" stop "$dbdir" >/dev/null 2>&1 || true
  rm -rf "$dbdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export TAVIMO_DB_PASSWORD=${TAVIMO_DB_PASSWORD:-'tvn#kqw_ZRT%'}
port=$("$root/scripts/db.sh" start "$dbdir" | tail -n 1)
export TAVIMO_TEST_DB_HOST=127.0.0.1
export TAVIMO_TEST_DB_PORT=$port
export TAVIMO_TEST_DB_PASSWORD=$TAVIMO_DB_PASSWORD
export QT_QPA_PLATFORM=offscreen
# Tests keep their registry and settings files away from the user's.
export TAVIMO_REGISTRY_DIR="$dbdir/registry"

cd build
ctest --output-on-failure -j "$jobs" --timeout 900
