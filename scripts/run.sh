#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
exec "${PARLAVOX_BUILD_DIR:-$root/build}/bin/parlavox" "$@"
