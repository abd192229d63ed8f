#!/usr/bin/env bash
# Installs the dependencies (cached) and builds everything into build/ (or $PARLAVOX_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="${PARLAVOX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "${PARLAVOX_JOBS:-$(nproc)}"
