#!/bin/bash
# Soak: the real program with statistics, trend and web server on, on a simulated
# meter sending 20 readings a second of one quantity (so every trend span fills up
# and the run is never restarted), asked for /reading.json and /metrics once a
# second, on an Xvfb of its own. Prints the resident memory every minute and the
# readings logged; nothing is asserted. A bounded program levels off.
#
#   benchmarks/soak_memory.sh [BUILD_DIR] [SECONDS]     (defaults: build, 3600)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-3600}
work=$(mktemp -d /tmp/dialwise-soak-XXXXXX)
pids=()
trap 'for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done; rm -rf "$work"' EXIT

wait_for_file() {
  for ((i = 0; i < 200; i++)); do [[ -s $1 ]] && return 0; sleep 0.05; done
  echo "timed out waiting for $1" >&2; exit 1
}

Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 9>"$work/display" 2>/dev/null &
pids+=($!)
wait_for_file "$work/display"
export DISPLAY=:$(head -1 "$work/display")

# 2000 lines of a voltage wandering around 1.2 V, sent in a loop.
awk 'BEGIN { v = 1.2; srand(1); for (i = 0; i < 2000; i++) { v += (rand() - 0.5) * 0.002;
             printf "+%.4fE+0 VDC\n", v } }' >"$work/volts.txt"
"$build/meter-sim" --file "$work/volts.txt" --rate 20 >"$work/sim.out" 2>/dev/null &
pids+=($!)
wait_for_file "$work/sim.out"
device=$(head -1 "$work/sim.out")

port=$((20000 + $$ % 10000))
mkdir -p "$work/run"
(cd "$work/run" && exec "$build/dialwise" "$device" -s -t "-port$port" 2>"$work/dialwise.err") &
program=$!
pids+=($program)
sleep 3

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$program/status"; }
records() { local csv=("$work"/run/*.csv); echo $(($(wc -l <"${csv[0]}") - 1)); }

echo "soak: ${seconds} s, 20 readings/s, -s -t -port$port, pid $program ($(nproc) processors)"
echo "minute  rss_kB  records"
start=$(date +%s)
next_sample=$start
while (( $(date +%s) - start < seconds )); do
  curl -s "http://127.0.0.1:$port/reading.json" >/dev/null || true
  curl -s "http://127.0.0.1:$port/metrics" >/dev/null || true
  now=$(date +%s)
  if (( now >= next_sample )); then
    printf '%6d  %6d  %7d\n' $(((now - start) / 60)) "$(rss_kb)" "$(records)"
    next_sample=$((next_sample + 60))
  fi
  sleep 1
done
printf 'end     %6d  %7d\n' "$(rss_kb)" "$(records)"
