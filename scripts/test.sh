#!/usr/bin/env bash
# Builds everything and runs every test under the services they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
build="${PARLAVOX_BUILD_DIR:-$root/build}"
"$root/scripts/with-services.sh" \
  ctest --test-dir "$build" --output-on-failure -j "${PARLAVOX_JOBS:-$(nproc)}"
