#!/usr/bin/env bash
# Builds what the figures need (Release, in build/ or $VS_BUILD_DIR) and
# prints every performance figure of the game as one markdown table (figure |
# reading | floor | ratio/target): a frame of play, its primitives, the
# title's effects, presenting, the headless runner's speed, the window's idle
# CPU and the memory of both. The table goes to the standard output and to
# $build/bench-figures.md, what the script is doing to the standard error.
# docs/performance.md holds the last such table.
#
#   bench/run.sh                                  everything
#   bench/run.sh --benchmark_filter=frame         only some benchmarks (no idle CPU, no memory)
#   VS_BENCH_QUICK=1 bench/run.sh                 one repetition each, shorter runs
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${VS_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

echo "Building (Release) in $build ..." >&2
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > "$build/bench-configure.log" 2>&1 || {
  cat "$build/bench-configure.log" >&2
  echo "Configuring failed: scripts/setup.sh installs what the build needs." >&2
  exit 1
}
targets=(voidskimmer-bench voidskimmer-replay voidskimmer title_picture)
# The score board's figures, where the service is built.
if cmake --build "$build" --target help 2> /dev/null | grep -q 'voidskimmer-scores-bench'; then
  targets+=(voidskimmer-scores voidskimmer-scores-bench)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" > "$build/bench-build.log" 2>&1 || {
  tail -40 "$build/bench-build.log" >&2
  exit 1
}
if [ ! -x "$build/bench/voidskimmer-bench" ]; then
  echo "voidskimmer-bench was not built (is Google Benchmark installed? scripts/setup.sh)" >&2
  exit 1
fi

figures="$build/bench-figures.md"
# A row of the table that this script measures itself.
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" | tee -a "$figures"; }
# Lines "LABEL: READING [(floor: FLOOR)] [(target: TARGET)]" as rows, the
# label after PREFIX; a target "at most N" or "at least N" (in the reading's
# unit, not against the floor) is judged by the reading's first number.
rows_of() {
  awk -v prefix="$1" '
    /^ *$/ { next }
    {
      line = $0
      sub(/^ +/, "", line)
      colon = index(line, ": ")
      if (colon == 0) { label = line; reading = "" }
      else { label = substr(line, 1, colon - 1); reading = substr(line, colon + 2) }
      sub(/^ +/, "", reading)
      floor = ""; target = ""; verdict = ""
      if (match(reading, / \(target: [^)]*\)$/)) {
        target = substr(reading, RSTART + 10, RLENGTH - 11)
        reading = substr(reading, 1, RSTART - 1)
      }
      if (match(reading, / \(floor: [^)]*\)$/)) {
        floor = substr(reading, RSTART + 9, RLENGTH - 10)
        reading = substr(reading, 1, RSTART - 1)
      }
      if (target != "") {
        verdict = target
        if (match(reading, /[0-9]+(\.[0-9]+)?/)) {
          value = substr(reading, RSTART, RLENGTH) + 0
          if (target !~ /×|floor/ && match(target, /^at (most|least) [0-9]+(\.[0-9]+)?/)) {
            split(substr(target, 1, RLENGTH), t, " ")
            met = (t[2] == "most") ? value <= t[3] + 0 : value >= t[3] + 0
            verdict = target ": " (met ? "met" : "MISSED")
          }
        }
      }
      printf "| %s%s | %s | %s | %s |\n", prefix, label, reading, floor, verdict
    }' | tee -a "$figures"
}

# The benchmarks: their own full table goes to a file, their rows of the
# figures' table to the screen.
bench_args=("$@")
if [ -n "${VS_BENCH_QUICK:-}" ]; then
  bench_args=(--benchmark_repetitions=1 --benchmark_min_time=0.1 "${bench_args[@]}")
fi
table="$build/bench-table.txt"
echo "Running the benchmarks (their full table: $table) ..." >&2
"$build/bench/voidskimmer-bench" --benchmark_color=false "${bench_args[@]}" > "$table" 2>&1 || {
  cat "$table" >&2
  exit 1
}
sed -n '/^Voidskimmer performance/,$p' "$table" | tee "$figures"
for arg in "$@"; do
  case "$arg" in --benchmark_filter=*) exit 0 ;; esac
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The window's idle CPU, measured by its own script.
echo "Measuring the window's idle CPU (bench/idle_cpu.sh) ..." >&2
idle_seconds=()
if [ -n "${VS_BENCH_QUICK:-}" ]; then idle_seconds=(10); fi
if bash bench/idle_cpu.sh "$build" "${idle_seconds[@]}" > "$scratch/idle" 2> "$scratch/idle.err"; then
  rows_of "idle CPU, " < "$scratch/idle"
else
  row "idle CPU of the window" "not measured: $(head -1 "$scratch/idle.err")" "" ""
fi

echo "Measuring the peak resident sizes ..." >&2
keys="$root/tests/data/scripts/clear_level.keys"
cp "$build/vskim.vsk" "$scratch/"

# The headless runner over the same whole game, with each option.
runner_peak() {
  local label="$1"
  shift
  (cd "$scratch" && /usr/bin/time -f '%M' -o "$scratch/peak" \
    "$build/voidskimmer-replay" --keys "$keys" "$@" > /dev/null)
  row "peak resident, headless runner, whole game$label" "$(awk '{printf "%.1f MB", $1 / 1024}' "$scratch/peak")" "" ""
}
if [ -x /usr/bin/time ]; then
  runner_peak ""
  runner_peak " --trace" --trace trace.jsonl
  runner_peak " --dump" --dump dump
else
  row "peak resident, headless runner" "not measured (needs /usr/bin/time)" "" ""
fi

# The window in play, on a private X server: Enter cuts the flame short, a
# key opens the doors, a few shots in play, then the high-water mark of the
# resident size is read; Esc and Enter end the game.
window_peak() {
  local game="$build/voidskimmer"
  if [ ! -x "$game" ] || ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null; then
    row "peak resident, window in play" "not measured (needs the window build, Xvfb and xdotool)" "" ""
    return
  fi
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$scratch/display" 2> /dev/null &
  local xvfb=$!
  local n=0
  while [ ! -s "$scratch/display" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  local display
  display=":$(head -1 "$scratch/display")"
  (cd "$scratch" && DISPLAY="$display" SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" exec "$game" > "$scratch/game.log" 2>&1) &
  local game_pid=$!
  local window=""
  n=0
  while [ -z "$window" ] && [ $n -lt 100 ]; do
    window="$(DISPLAY="$display" xdotool search --name '^Voidskimmer$' 2> /dev/null | head -1 || true)"
    sleep 0.1
    n=$((n + 1))
  done
  if [ -z "$window" ]; then
    row "peak resident, window in play" "not measured (the window did not open)" "" ""
  else
    press() {
      DISPLAY="$display" xdotool windowfocus --sync "$window" > /dev/null 2>&1 || true
      DISPLAY="$display" xdotool key --clearmodifiers "$@" > /dev/null 2>&1 || true
    }
    sleep 1
    press Return  # the flame ends
    sleep 6       # scroll, pause, grey box, banner
    press space   # the doors open
    sleep 5       # the doors, then play
    for _ in 1 2 3 4 5; do press space Left; sleep 0.4; done
    local status="/proc/$game_pid/status"
    if [ -r "$status" ]; then
      local hwm rss
      hwm="$(awk '/^VmHWM/ {print $2}' "$status")"
      rss="$(awk '/^VmRSS/ {print $2}' "$status")"
      row "peak resident, window in play (Xvfb, no sound device)" \
        "$(awk -v h="$hwm" -v r="$rss" 'BEGIN { printf "%.1f MB (resident now %.1f MB)", h / 1024, r / 1024 }')" "" \
        "$(awk -v h="$hwm" 'BEGIN { printf "at most 24 MB: %s", h / 1024 <= 24 ? "met" : "MISSED" }')"
    else
      row "peak resident, window in play" "not measured (the game ended early)" "" ""
      sed 's/^/  /' "$scratch/game.log" >&2
    fi
    press Escape
    sleep 1
    press Return
  fi
  n=0
  while kill -0 "$game_pid" 2> /dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  kill "$game_pid" 2> /dev/null || true
  wait "$game_pid" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
  wait "$xvfb" 2> /dev/null || true
}
window_peak

# The score board: verified runs a second against the replay tool's, and a
# load of submissions.
echo
if [ -x "$build/bench/voidskimmer-scores-bench" ]; then
  submissions=10000
  if [ -n "${VS_BENCH_QUICK:-}" ]; then submissions=2000; fi
  "$build/bench/voidskimmer-scores-bench" "" "$submissions" 2>&1 || echo "  (the score board's figures failed)"
else
  echo "Score board: not measured (the service is not built; scripts/setup.sh installs its libraries)"
fi
