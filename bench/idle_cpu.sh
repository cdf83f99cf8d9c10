#!/usr/bin/env bash
# Idle CPU of the game in its window: runs the real executable on a private
# X server (Xvfb) and prints the CPU time it uses over the wall time, at the
# banner's key wait, paused in play, and during play (18.2 frames a second).
# Targets: at most 0.1% of one core at a waiting screen or paused. In play,
# the game and the X server together against a bare SDL window (the floor,
# bench/bare_window/) presenting the same rectangles a present of play
# changes, at the same scale and rate, through the same SDL calls, on the
# same X server for as long: at most 1.5 times the floor.
#
# usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS]   (default: build, 30)
# Needs Xvfb, xdotool and ImageMagick's import. A benchmark, not a test: it
# prints numbers and fails only when it cannot measure.
set -euo pipefail

build=$(readlink -f "${1:-build}")
seconds=${2:-30}
game="$build/voidskimmer"
picture="$build/vskim.vsk"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "idle_cpu: $tool is not installed" >&2; exit 2; }
done
bare="$build/bench/voidskimmer-bare-window"
rects_tool="$build/bench/voidskimmer-play-rects"
[[ -x "$game" && -f "$picture" ]] || { echo "idle_cpu: build $game and $picture first" >&2; exit 2; }
[[ -x "$bare" && -x "$rects_tool" ]] || { echo "idle_cpu: build $bare and $rects_tool first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$picture" "$work/vskim.vsk"

# -noreset: the server stays as it is between the games it serves, as the
# tests' servers do, instead of starting over whenever its last client leaves.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
# The number comes before the server takes clients.
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# The run time of each of the game's threads (thread, nanoseconds), from the
# scheduler: exact, where the process's own figure comes in whole ticks of
# 10 ms (1% of a core over play's slices of 1 s, which lose or gain up to a
# tick each).
thread_times() { awk '{ split(FILENAME, p, "/"); print p[5], $1 }' /proc/"$1"/task/*/schedstat 2>/dev/null || true; }
# The nanoseconds the game's threads ran between two thread_times: a thread
# started since counts whole, one that ended since is left out.
ran_between() {
  awk 'NR == FNR { before[$1] = $2; next } { total += $2 - ($1 in before ? before[$1] : 0) } END { printf "%d", total }' "$1" "$2"
}
now() { date +%s.%N; }
# The machine's busy, stolen and total processor time so far (in ticks, all
# its cores, which machine_cores counts; stolen is what a virtual machine's
# host gave to others while it wanted to run, and counts as busy): how busy the machine was tells
# a reader what a figure is worth, since the same build reads higher while
# other work shares the processor and its caches.
machine_times() { awk '/^cpu / { for (i = 2; i <= 9; i++) total += $i; print total - $5 - $6, $9, total }' /proc/stat; }
machine_cores=$(grep -c '^cpu[0-9]' /proc/stat)
percent() { awk -v t="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * t / 1e9 / w }'; }
# The share of a core the game uses over the next $1 seconds (ran), and
# the X server (ran_x).
measure() {
  thread_times "$game_pid" >"$work/before"; thread_times "$xvfb_pid" >"$work/before_x"
  local w0; w0=$(now)
  read -r busy0 stolen0 total0 < <(machine_times)
  sleep "$1"
  thread_times "$game_pid" >"$work/after"; thread_times "$xvfb_pid" >"$work/after_x"
  local w1; w1=$(now)
  read -r busy1 stolen1 total1 < <(machine_times)
  machine_busy=$((busy1 - busy0))
  machine_stolen=$((stolen1 - stolen0))
  machine_total=$((total1 - total0))
  ran=$(ran_between "$work/before" "$work/after")
  ran_x=$(ran_between "$work/before_x" "$work/after_x")
  wall=$(awk -v a="$w0" -v b="$w1" 'BEGIN { print b - a }')
}

# Starts the game and waits for its window and the banner's key wait (the
# title runs about ten seconds).
start_game() {
  (cd "$work" && SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" exec "$game" >"$work/game.log" 2>&1) &
  game_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Voidskimmer$' 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
  done
  [[ -n "$window" ]] || { echo "idle_cpu: no window: $(cat "$work/game.log")" >&2; exit 1; }
  sleep 14
}
stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}
press() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$1"
}
# Whether play is on: the play area's light blue frame at the left edge
# (picture pixel 14,240, twice as large in the window at 0,32).
in_play() {
  local colour
  colour=$(import -window root -crop 1x1+29+513 -depth 8 txt:- 2>/dev/null | tail -n1)
  [[ "$colour" == *"#5555FF"* ]]
}

# The waiting screen.
start_game
measure "$seconds"
waiting=$(percent "$ran" "$wall")

# Paused in play: at the banner a key opens the doors, then P.
stop_game
start_game
press space
sleep 5
press p
sleep 1
measure "$seconds"
paused=$(percent "$ran" "$wall")
stop_game

# Play, in as many games as it takes to see $seconds of it (the ship, left
# alone, does not last long among the rocks).
play_ns=0
play_x_ns=0
play_wall=0
play_busy=0
play_stolen=0
play_total=0
games=0
while awk -v p="$play_wall" -v s="$seconds" 'BEGIN { exit !(p < s) }'; do
  [[ $games -ge 20 ]] && { echo "idle_cpu: play did not last in 20 games" >&2; exit 1; }
  [[ -n "$game_pid" ]] || start_game
  games=$((games + 1))
  press space
  sleep 5  # the doors open
  while in_play && awk -v p="$play_wall" -v s="$seconds" 'BEGIN { exit !(p < s) }'; do
    measure 1
    in_play || break  # the slice ended on the closing screen: left out
    play_ns=$((play_ns + ran))
    play_x_ns=$((play_x_ns + ran_x))
    play_busy=$((play_busy + machine_busy))
    play_stolen=$((play_stolen + machine_stolen))
    play_total=$((play_total + machine_total))
    play_wall=$(awk -v p="$play_wall" -v w="$wall" 'BEGIN { print p + w }')
  done
  stop_game
done
playing=$(percent "$play_ns" "$play_wall")
playing_both=$(percent "$((play_ns + play_x_ns))" "$play_wall")

# The floor: the bare window replaying a hundred frames of play's changed
# rectangles at 1280x960 (the game's window on this screen), for as long.
"$rects_tool" 1280 960 100 >"$work/rects.txt"
"$bare" 1280 960 "$work/rects.txt" &
game_pid=$!
sleep 2
bare_ns=0
bare_x_ns=0
bare_wall=0
while awk -v p="$bare_wall" -v s="$play_wall" 'BEGIN { exit !(p < s) }'; do
  measure 1
  bare_ns=$((bare_ns + ran))
  bare_x_ns=$((bare_x_ns + ran_x))
  bare_wall=$(awk -v p="$bare_wall" -v w="$wall" 'BEGIN { print p + w }')
done
stop_game
floor=$(percent "$((bare_ns + bare_x_ns))" "$bare_wall")

echo "waiting screen: ${waiting}% of one core over ${seconds} s (target: at most 0.1%)"
echo "paused in play: ${paused}% of one core over ${seconds} s (target: at most 0.1%)"
echo "play:           ${playing}% of one core over $(printf '%.0f' "$play_wall") s in $games game(s); with the X server ${playing_both}%"
echo "bare window:    ${floor}% of one core with the X server, the same rectangles for $(printf '%.0f' "$bare_wall") s"
awk -v g="$playing_both" -v f="$floor" 'BEGIN { if (f > 0) printf "play against the bare window: %.2f times (target: at most 1.5)\n", g / f }'
awk -v b="$play_busy" -v s="$play_stolen" -v t="$play_total" -v n="$machine_cores" 'BEGIN {
  if (t > 0) printf "                the whole machine meanwhile: %.2f%% of one core busy (of its %d; the game and its X server included), %.2f%% stolen by its host\n", 100 * n * b / t, n, 100 * n * s / t }'
