#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cd "${VS_BUILD_DIR:-build}"
exec ./voidskimmer
