#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --web
ctest --test-dir "${VS_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
