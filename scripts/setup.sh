#!/usr/bin/env bash
# Installs the Debian packages the game needs when they are missing, then
# configures and builds it (CMake, Release) in build/ (or $VS_BUILD_DIR).
# With --play (as ./play.sh runs it) only what building and playing need is
# installed, and only the game and the runner that verifies its recorded runs
# are built; otherwise the score board service's libraries and the test tools
# too.
# With --web (as ./test.sh runs it) it also sets up the browser's version
# and its tests: Debian's emscripten and chromium, the web build in
# build/web/ (scripts/build-web.sh) and playwright-core from npm in
# build/web-test-tools/ (nothing global). What of that cannot be installed is
# said in one line, and the web tests that need it skip, each saying why.
set -euo pipefail

cd "$(dirname "$0")/.."

mode="${1:-}"
# Building and playing.
play_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libx11-dev console-data libpng-dev zlib1g-dev nlohmann-json3-dev
)
# The score board service (built only where these are found): HTTP, SOCI with
# its SQLite and PostgreSQL backends and the headers they need, ICU's
# character classes for players' names, OpenSSL's digests. The HTTP library
# and ICU also let the window send a score to the board.
service_packages=(
  libcpp-httplib-dev libsoci-dev libboost-dev libsqlite3-dev libpq-dev libicu-dev libssl-dev
)
# Testing, the benchmarks, the fuzzers and the Debian package; PostgreSQL
# for the board's tests, which start a cluster of their own (installing it
# starts the system's, which they leave alone).
test_packages=(
  googletest libgtest-dev libbenchmark-dev postgresql
  xvfb xdotool x11-utils imagemagick sox libxfixes-dev openbox weston
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream man-db lintian
)
# Installs those of the given packages that are missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
build_dir="${VS_BUILD_DIR:-build}"
if [ "$mode" = "--play" ]; then
  install_missing "${play_packages[@]}"
  # A build folder set up for the tests before keeps them; a new one leaves
  # them out (their tools are not installed).
  tests=OFF
  if grep -qs '^VS_BUILD_TESTS:BOOL=ON' "$build_dir/CMakeCache.txt"; then tests=ON; fi
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVS_BUILD_TESTS=$tests ${VS_CMAKE_ARGS:-}
  cmake --build "$build_dir" -j "$(nproc)" --target voidskimmer voidskimmer-replay title_picture
  exit 0
fi
install_missing "${play_packages[@]}" "${service_packages[@]}" "${test_packages[@]}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVS_BUILD_TESTS=ON ${VS_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"

[ "$mode" = "--web" ] || exit 0

if ! install_missing emscripten chromium > "$build_dir/web-setup.log" 2>&1; then
  echo "setup: could not install emscripten or chromium (see $build_dir/web-setup.log); the web tests that need them will skip"
fi
if command -v emcmake > /dev/null; then
  scripts/build-web.sh > "$build_dir/web-build.log" 2>&1 || {
    tail -30 "$build_dir/web-build.log"
    echo "setup: the web build failed (the whole log: $build_dir/web-build.log)" >&2
    exit 1
  }
  echo "Built the browser's version in $build_dir/web"
fi
tools="$build_dir/web-test-tools"
if [ ! -f "$tools/node_modules/playwright-core/package.json" ]; then
  if ! command -v npm > /dev/null; then
    echo "setup: npm is not installed, so neither is playwright-core; the browser tests will skip"
  elif ! { mkdir -p "$tools" && npm install --prefix "$tools" --no-audit --no-fund --no-save \
    playwright-core@1 > "$build_dir/web-npm.log" 2>&1; }; then
    echo "setup: could not install playwright-core from npm (see $build_dir/web-npm.log); the browser tests will skip"
  fi
fi
