#!/usr/bin/env bash
# Installs the Debian packages the game needs when they are missing, then
# configures and builds it (CMake, Release) in build/ (or $VS_BUILD_DIR).
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libx11-dev console-data libpng-dev zlib1g-dev nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick sox libxfixes-dev openbox
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build_dir="${VS_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release ${VS_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
