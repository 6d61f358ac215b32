#!/bin/sh
# CPU share of the SDL host in a real window under Xvfb, in the two states a user spends most time
# in: waiting for a key on the setup screen, and a song playing with its palette cycling (the
# presentation of a new frame every retrace, and the mixing). The window is 640 x 480 (the
# largest default size on a 640 x 480 screen). Prints figures; asserts nothing.
#
#   bench/cpu_usage.sh [build/default/tessaloop] [seconds per measurement]
#
# Runs with SDL's software renderer, with the program's own choice (under Xvfb it finds that
# OpenGL would be drawn by Mesa's llvmpipe on the CPU, and draws on the CPU itself instead), and
# for comparison with OpenGL on llvmpipe all the same (a real display's GPU takes that work off
# the CPU).
# Audio goes to SDL's dummy device, which still pulls (and so mixes) in real time.
set -eu

program=$(realpath "${1:-build/default/tessaloop}")
seconds=${2:-10}
disk=$(dirname "$program")/disk
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Percent of one core that process $1 uses over $seconds.
share() {
  before=$(cpu_ticks "$1")
  sleep "$seconds"
  after=$(cpu_ticks "$1")
  echo "$before $after" | awk -v t="$ticks" -v s="$seconds" '{ printf "%.1f", ($2 - $1) * 100 / t / s }'
}

press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

measure() {
  renderer=$1
  rm -rf "$work/disk" && cp -r "$disk" "$work/disk"
  (cd "$work/disk" && SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=$renderer exec "$program" \
    >/dev/null 2>"$work/stderr") &
  pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Tessaloop Music Disk$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window: $(cat "$work/stderr")"; exit 1; }
  xdotool mousemove --window "$window" 20 20
  sleep 2
  text=$(share "$pid")
  text_x=$(share "$server")
  # Card 1, then song 1: the second key waits in the keyboard buffer through the intro.
  press 1
  press 1
  # The intro and the menu's fade-in take about half a minute; the song loop follows.
  sleep 40
  song=$(share "$pid")
  song_x=$(share "$server")
  kill -TERM "$pid"
  wait "$pid" || true
  printf '%-9s setup screen: %5s%% (X server %5s%%)   song loop: %5s%% (X server %5s%%)\n' \
    "${renderer:-chosen}" "$text" "$text_x" "$song" "$song_x"
}

echo "CPU share of one core, $seconds s each, window 640x480:"
measure software
measure ""
measure opengl
