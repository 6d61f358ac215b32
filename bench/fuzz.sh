#!/usr/bin/env bash
# Runs every fuzz target for a given time, each over a scratch copy of its seed corpus (the
# repository's corpus is left as it is) with its dictionary, and prints each target's last stats
# line. All run at once unless FUZZ_JOBS says how many may (on a shared machine, say 2);
# FUZZ_TARGETS picks some ("pcx song_module").
#   bench/fuzz.sh [seconds per target, default 600] [scratch directory, default a new temp dir]
# Needs the fuzz preset built: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_targets
# Findings (crash-*, timeout-*, oom-* files) stay in the scratch directory; the exit status is 1
# when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
scratch=${2:-$(mktemp -d "${TMPDIR:-/tmp}/tessaloop-fuzz.XXXXXX")}
bin=${FUZZ_BIN:-build/fuzz/fuzz}  # FUZZ_BIN: a copy, to rebuild while they run
read -r -a targets <<<"${FUZZ_TARGETS:-$(cd fuzz/corpus && echo *)}"
jobs=${FUZZ_JOBS:-${#targets[@]}}

for target in "${targets[@]}"; do
  [ -x "$bin/fuzz_$target" ] || { echo "missing $bin/fuzz_$target: build the fuzz preset" >&2; exit 2; }
done

pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  mkdir -p "$scratch/$target/corpus" "$scratch/$target/findings"
  cp -n fuzz/corpus/"$target"/* "$scratch/$target/corpus/"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$scratch/$target/findings/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  # Pictures long enough to reach the loader's second 65521-byte block; modules of a useful size.
  [ "$target" = pcx ] && options+=(-max_len=140000 -len_control=20)
  [ "$target" = song_module ] && options+=(-max_len=65536 -len_control=20)
  # A hang of the whole process is a finding too: the watchdog gives it a minute beyond its time.
  timeout $((seconds + 60)) "$bin/fuzz_$target" "${options[@]}" "$scratch/$target/corpus" \
    >"$scratch/$target/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done
for target in "${targets[@]}"; do
  printf '%-14s %s\n' "$target" "$(grep -E '^#[0-9]+.*(DONE|exec/s)' "$scratch/$target/log" | tail -1)"
  grep -E '^stat::number_of_executed_units' "$scratch/$target/log" | sed "s/^/               /" || true
  if compgen -G "$scratch/$target/findings/*" >/dev/null; then
    echo "               finding: $(ls "$scratch/$target/findings")"
    status=1
  fi
done
echo "logs and corpora: $scratch"
exit $status
