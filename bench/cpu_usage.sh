#!/bin/sh
# What the SDL host costs in a real window under Xvfb, with its sound through a PulseAudio server
# of its own, counted whole: the program's CPU share of one core, and beside it the X server's and
# the sound server's share while it runs, in the two states a user spends most time in (waiting
# for a key on the setup screen; a song playing with its palette cycling). The same for a peer:
# DOSBox running a busy-waiting palette rotation of the song loop's shape (loop.asm, assembled with
# nasm), with its sound through the same server. Program and peer take turns in one run, so that
# whatever else the machine does falls on both, and the figures come out as ratios.
# Prints figures; asserts nothing.
#
#   bench/cpu_usage.sh [build/default/tessaloop] [seconds per measurement] [repetitions]
#
#   PEER     the folder holding loop.asm (default: ../shared/peer beside the repository)
#   SIZES    the screens to measure on (default: "640x480 1280x960"); the window fills each
#   CYCLES   DOSBox's cycles setting (default: auto)
#   AUDIO    SDL's audio driver for the program (default: pulseaudio; "dummy" for none)
#   SDL_RENDER_DRIVER is passed on as it is (default: the program's own choice).
#
# Also printed: the time from start to the window's appearing and to the first picture (the first
# moment anything but black is on the screen: the setup screen's text, DOSBox's prompt), and
# resident memory in the song loop (in the peer's loop for DOSBox). Needs Xvfb, xdotool,
# pulseaudio, pactl, dosbox, nasm, and python3 (which reads the screen through libX11).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-build/default/tessaloop}")
seconds=${2:-10}
repetitions=${3:-3}
peer=${PEER:-}
if [ -z "$peer" ]; then  # ../shared/peer beside the repository or beside its worktree's folder
  for peer in "$here/../../shared/peer" "$here/../../../shared/peer"; do
    [ -f "$peer/loop.asm" ] && break
  done
fi
sizes=${SIZES:-640x480 1280x960}
cycles=${CYCLES:-auto}
audio=${AUDIO:-pulseaudio}
disk=$(dirname "$program")/disk
work=$(mktemp -d)
server=
sound=
watcher=
trap 'for p in $server $sound $watcher; do kill $p 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT

[ -f "$peer/loop.asm" ] || { echo "no peer: $peer/loop.asm (set PEER)"; exit 1; }
nasm -f bin "$peer/loop.asm" -o "$work/loop.com"

# A user-mode PulseAudio of the run's own, on a null sink: no sound card needed, and what the
# server spends on a stream is the same work.
mkdir "$work/pulse"
PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse HOME=$work pulseaudio -n \
  --daemonize=no --exit-idle-time=-1 --log-target=stderr -L "module-null-sink sink_name=bench" \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  >"$work/pulse.log" 2>&1 &
sound=$!
PULSE_SERVER=unix:$work/pulse/native
export PULSE_SERVER
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "no PulseAudio: $(cat "$work/pulse.log")"; exit 1; }

# Watches the screen (black at first: the X server runs with -br) and prints the wall time (seconds
# since the epoch) at which something other than black first shows, or "none" after 10 s. It says
# "ready" on its first line once it has the display, so that the start is timed after its own.
cat >"$work/first_picture.py" <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
class Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.POINTER(Image)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
width, height = (int(n) for n in sys.argv[1].split("x"))
print("ready", flush=True)
end = time.time() + 10
while time.time() < end:
    image = x.XGetImage(display, root, 0, 0, width, height, 0x00FFFFFF, 2)  # ZPixmap
    if image:
        size = image.contents.bytes_per_line * image.contents.height
        pixels = ctypes.string_at(image.contents.data, size)
        x.XFree(image.contents.data)
        x.XFree(image)
        if pixels.count(0) != size:
            print("%.3f" % time.time(), flush=True)
            sys.exit(0)
    time.sleep(0.005)
print("none", flush=True)
PY

# Starts the screen watcher; when it is ready, $watch is its output file.
start_watch() {
  watch=$work/watch.$1
  python3 "$work/first_picture.py" "$size" >"$watch" 2>&1 &
  watcher=$!
  for _ in $(seq 200); do grep -q ready "$watch" 2>/dev/null && return; sleep 0.01; done
}
# Waits for the watcher to see the first picture (or give up); then sets $1 to the seconds from
# $2 to it.
first_picture_after() {
  wait "$watcher" 2>/dev/null || true
  watcher=
  seen=$(tail -n 1 "$watch" | awk -v s="$2" '$1 ~ /^[0-9.]+$/ { printf "%.2f", $1 - s; next }
    { print "none" }')
  eval "$1=\$seen"
}

# CPU time of a process in nanoseconds, its threads' run times summed: the scheduler's own count
# (utime and stime come in whole clock ticks, coarse for shares of a per cent).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
# Every thread of process $1: its name ("main" for the main thread) and its run time in
# nanoseconds, one a line.
thread_ns() {
  for task in /proc/"$1"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    [ "${task##*/}" = "$1" ] && name=main
    printf '%s\t%s\n' "$name" "$(awk '{ print $1 }' "$task/schedstat" 2>/dev/null)"
  done
}

# Percent of one core that processes $1 (program), the X server and the sound server use over
# $seconds: "program x sound".
shares() {
  a0=$(cpu_ns "$1") x0=$(cpu_ns "$server") s0=$(cpu_ns "$sound")
  thread_ns "$1" >"$work/threads.0"
  t0=$(date +%s.%N)
  sleep "$seconds"
  a1=$(cpu_ns "$1") x1=$(cpu_ns "$server") s1=$(cpu_ns "$sound")
  t1=$(date +%s.%N)
  thread_ns "$1" >"$work/threads.1"
  echo "$a0 $a1 $x0 $x1 $s0 $s1 $t0 $t1" | awk '{ s = ($8 - $7) * 1e7;
    printf "%.2f %.2f %.2f", ($2 - $1) / s, ($4 - $3) / s, ($6 - $5) / s }'
}

# The song loop's threads, by name, summed over threads of one name.
thread_split() {
  awk -F '\t' -v s="$seconds" 'FNR == NR { before[$1] += $2; next }
    { after[$1] += $2 } END { for (n in after) if (after[n] > before[n])
      printf " %s %.2f%%", n, (after[n] - before[n]) / s / 1e7 }' \
    "$work/threads.0" "$work/threads.1"
}

# Whether process $1 runs (an ended child stays a zombie until waited for).
alive() { state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]; }

resident_mb() { awk '/^VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

now() { date +%s.%N; }

# Waits for a window named by xdotool's arguments while process $pid lives; prints the seconds
# since $1, or "none".
window_after() {
  started=$1
  shift
  for _ in $(seq 500); do
    alive "$pid" || break
    if xdotool search "$@" >/dev/null 2>&1; then
      echo "$started $(now)" | awk '{ printf "%.2f", $2 - $1 }'
      return
    fi
    sleep 0.01
  done
  echo "none"
}

press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

measure_program() {
  rm -rf "$work/disk" && cp -r "$disk" "$work/disk"
  start_watch program
  started=$(now)
  (cd "$work/disk" && SDL_AUDIODRIVER=$audio exec "$program" >/dev/null 2>"$work/stderr") &
  pid=$!
  startup=$(window_after "$started" --onlyvisible --name '^Tessaloop Music Disk$')
  [ "$startup" != none ] || { echo "no window: $(cat "$work/stderr")"; exit 1; }
  first_picture_after picture "$started"
  window=$(xdotool search --name '^Tessaloop Music Disk$' | head -n 1)
  xdotool mousemove --window "$window" 20 20
  sleep 2
  setup=$(shares "$pid")
  # Card 1, then song 1: the second key waits in the keyboard buffer through the intro.
  press 1
  press 1
  # The intro and the menu's fade-in take about half a minute; the song loop follows.
  sleep 40
  song=$(shares "$pid")
  threads=$(thread_split)
  memory=$(resident_mb "$pid")
  kill -TERM "$pid"
  wait "$pid" || true
}

measure_peer() {
  cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=$cycles
[autoexec]
mount c $work
c:
loop.com
CONF
  # A connection the X server refuses ends DOSBox at once: start it again.
  for _ in 1 2 3; do
    start_watch peer
    started=$(now)
    SDL_AUDIODRIVER=pulse dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 &
    pid=$!
    peer_startup=$(window_after "$started" --onlyvisible --class dosbox)
    first_picture_after peer_picture "$started"
    alive "$pid" && [ "$peer_startup" != none ] && break
    wait "$pid" 2>/dev/null || true
  done
  [ "$peer_startup" != none ] || { echo "DOSBox did not start: $(tail -n 3 "$work/dosbox.log")"; exit 1; }
  sleep 3
  dosbox=$(shares "$pid")
  peer_memory=$(resident_mb "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# "a x s" and "b y t": (a + s) / (b + t), the program and its sound server against the peer and
# its sound server.
ratio() { echo "$1 $2" | awk '{ d = $4 + $6; printf "%.2f", (d > 0 ? ($1 + $3) / d : 0) }'; }

# The median of column $1 of the run's ratios (the lower middle one of an even count).
median() { cut -d ' ' -f "$1" "$work/ratios" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for size in $sizes; do
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -br -nolisten tcp >/dev/null 2>&1 &
  server=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  echo "Screen $size (the window fills it), $seconds s a measurement, percent of one core as"
  echo "process + X server + sound server; ratio = (program + sound server) / (DOSBox + sound server):"
  : >"$work/ratios"
  for repetition in $(seq "$repetitions"); do
    measure_program
    measure_peer
    echo "$setup $song $dosbox" | awk -v r="$repetition" '{
      printf "  #%d setup %5.2f + %5.2f + %5.2f | song %5.2f + %5.2f + %5.2f | DOSBox %5.2f + %5.2f + %5.2f\n",
        r, $1, $2, $3, $4, $5, $6, $7, $8, $9 }'
    echo "     ratio: setup $(ratio "$setup" "$dosbox"), song $(ratio "$song" "$dosbox");" \
      "start to window ${startup} s (DOSBox ${peer_startup} s)," \
      "to first picture ${picture} s (DOSBox ${peer_picture} s);" \
      "resident ${memory} MB (DOSBox ${peer_memory} MB)"
    echo "     song loop by thread:$threads"
    echo "$(ratio "$setup" "$dosbox") $(ratio "$song" "$dosbox")" >>"$work/ratios"
  done
  # The machine's load moves both sides of a ratio, and DOSBox's share with it: the middle of the
  # repetitions says more than any one of them.
  echo "  median ratio: setup $(median 1), song $(median 2)"
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=
done
