#!/usr/bin/env bash
# The browser's version: the web runner's speed under node beside the native
# runner's, as a ratio, over the level-clearing script (762 ticks, each run
# timed whole, start-up included, the median of five); the page's files
# against their budget of 400 KB (the service worker and the icons too); and
# in headless Chromium, how long the page takes to be ready and to show its
# first frame, and how busy its main thread is in play against a bare page
# presenting the same frames at the same rate; and how long a seek in a
# five-minute run watched in the page takes, against the native runner
# replaying that run.
#
#   bench/web.sh              builds what is missing first (scripts/build-web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${VS_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
web="${VS_WEB_BUILD_DIR:-$build/web}"

if [ ! -f "$web/voidskimmer-replay.js" ] || [ ! -x "$build/voidskimmer-replay" ]; then
  scripts/build-web.sh > "$build/bench-web-build.log" 2>&1 || {
    tail -30 "$build/bench-web-build.log"
    exit 1
  }
  cmake --build "$build" -j "$(nproc)" --target voidskimmer-replay title_picture > /dev/null
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$build/vskim.vsk" "$scratch/"
keys="$root/tests/data/scripts/clear_level.keys"

# Prints the median wall time of five runs of a command, in seconds.
median_seconds() {
  local times=() i start end
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    (cd "$scratch" && "$@" > /dev/null) || [ $? -eq 4 ]
    end=$(date +%s%N)
    times+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{printf "%.4f", $1 / 1e6}'
}
ticks=762
native=$(median_seconds "$build/voidskimmer-replay" --keys "$keys")
webrun=$(median_seconds node "$web/voidskimmer-replay.js" --keys "$keys")
# Start-up: the same programs stopped at the first tick.
native0=$(median_seconds "$build/voidskimmer-replay" --keys "$keys" --max-ticks 1)
webrun0=$(median_seconds node "$web/voidskimmer-replay.js" --keys "$keys" --max-ticks 1)
echo "Voidskimmer in the browser"
awk -v n="$native" -v w="$webrun" -v n0="$native0" -v w0="$webrun0" -v t="$ticks" 'BEGIN {
  printf "  %-44s %9.0f ticks/s (%.3f s, start-up %.3f s)\n", "native runner, whole game", t / (n - n0), n, n0
  printf "  %-44s %9.0f ticks/s (%.3f s, start-up %.3f s)\n", "web runner under node, the same", t / (w - w0), w, w0
  printf "  %-44s %9.3f (the web runner at %.0f%% of the native speed)\n", "ratio web / native, start-ups left out", (n - n0) / (w - w0), 100 * (n - n0) / (w - w0)
  printf "  %-44s %9.0f times real time\n", "the web runner, against 18.2 ticks a second", t / (w - w0) / 18.2065
}'

# The page's files: everything the page loads.
total=0
for f in "$web"/site/*; do total=$((total + $(stat -c %s "$f"))); done
awk -v t="$total" 'BEGIN { printf "  %-44s %9.1f KB of at most 400 KB (%.0f%%)\n", "the page'"'"'s files, uncompressed", t / 1024, 100 * t / 1024 / 400 }'

node bench/web_page.mjs "$web/site" "$build/web-test-tools/node_modules" "$build/voidskimmer-replay" "$build/vskim.vsk" | sed 's/^/  /'
node bench/web_seek.mjs "$web/site" "$build/web-test-tools/node_modules" "$build/voidskimmer-replay" "$build/vskim.vsk" \
  "$root/tests/data/scripts/contacts_destroy_ship.keys" | sed 's/^/  /'
