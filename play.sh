#!/usr/bin/env bash
# Installs what building and playing need when it is missing, builds the
# game, and starts it in a window (arguments go to the game).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --play
cd "${VS_BUILD_DIR:-build}"
exec ./voidskimmer "$@"
