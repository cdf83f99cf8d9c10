#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (or $VS_WEB_BUILD_DIR):
#   site/                      the page: index.html, its JS and wasm, the title picture
#   voidskimmer-replay.js      the runner for node, with the native runner's arguments
#   test_*.js                  the core's test programs, run under node
# The native build (build/ or $VS_BUILD_DIR) is configured and its glyph
# converter, picture tool and icon tool built first: the web build uses their
# output.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
native="${VS_BUILD_DIR:-build}"
case "$native" in /*) ;; *) native="$root/$native" ;; esac
web="${VS_WEB_BUILD_DIR:-$native/web}"
case "$web" in /*) ;; *) web="$root/$web" ;; esac

if ! command -v emcmake > /dev/null; then
  echo "build-web: emcmake is not installed (the Debian package emscripten; scripts/setup.sh installs it)" >&2
  exit 1
fi
# Debian's emscripten runs its JS tools with node, which has to find the
# modules Debian keeps in /usr/share/nodejs.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$native" -j "$(nproc)" --target glyph_gen vskim-picture vskim-icon vskim-page-help

mkdir -p "$web"
emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DVS_NATIVE_BUILD_DIR="$native" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node > "$web/configure.log" 2>&1 || {
  cat "$web/configure.log"
  exit 1
}
cmake --build "$web" -j "$(nproc)"
echo "The page is in $web/site (serve it as static files), the runner is $web/voidskimmer-replay.js"
