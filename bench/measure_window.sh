#!/bin/bash
# Measures the real program on the meter simulator under an Xvfb of its own:
# the processor time of an idle monitor (a meter that sends nothing), of one showing
# four readings a second, and how many loop passes it makes in a second when the
# meter sends far faster than it reads (one line per pass, so the CSV file grows by
# one record per pass). Nothing is asserted; it prints the figures.
#
#   tests/measure_idle.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
program=$build/dialwise
simulator=$build/meter-sim
for needed in "$program" "$simulator"; do
  [[ -x $needed ]] || { echo "missing $needed: build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is needed (package xvfb)" >&2; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/dialwise-measure-XXXXXX)
started=()

stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
  started=()
}
# Ends everything but the X server (the first one started).
stop_all_but_server() {
  local server=${started[0]}
  started=("${started[@]:1}")
  stop_all
  started=("$server")
}
trap 'stop_all; exec 8>&- 2>/dev/null; rm -rf "$work"' EXIT

# Waits up to ten seconds for a file to have content.
wait_for_file() {
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s $1 ]] && return 0
    sleep 0.05
  done
  echo "timed out waiting for $1" >&2
  exit 1
}

# An X server of our own: it picks a free display number and writes it to fd 9.
Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 9>"$work/display" 2>/dev/null &
started+=($!)
wait_for_file "$work/display"
export DISPLAY=:$(head -1 "$work/display")

# A silent source for --stdin: we hold the pipe open, so it never ends.
mkfifo "$work/silent"
exec 8<>"$work/silent"

# start_simulator NAME OPTION... : sets $device.
start_simulator() {
  local name=$1
  shift
  "$simulator" "$@" <"$work/silent" >"$work/$name.sim" 2>/dev/null &
  started+=($!)
  wait_for_file "$work/$name.sim"
  device=$(head -1 "$work/$name.sim")
}

# start_program NAME ARGUMENT... : sets $pid and $dir; returns once the program is in
# its loop (its CSV file holds the header), plus a second to settle.
start_program() {
  local name=$1
  shift
  dir=$work/$name
  mkdir -p "$dir"
  (cd "$dir" && exec "$program" "$@" 2>"$work/$name.err") &
  pid=$!
  started+=("$pid")
  local i
  for ((i = 0; i < 200; i++)); do
    compgen -G "$dir/*.csv" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$dir/*.csv" >/dev/null || { echo "$name: the program did not start" >&2; exit 1; }
  sleep 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The main thread's sleeps that ended: one per wake-up of the loop.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/task/$1/status"; }
records() { local csv=("$dir"/*.csv); echo $(($(wc -l <"${csv[0]}") - 1)); }

# measure LABEL SECONDS : prints processor use, wake-ups and records per second.
measure() {
  local label=$1 span=$2
  local t0 w0 r0 t1 w1 r1
  t0=$(cpu_ticks "$pid"); w0=$(wakeups "$pid"); r0=$(records)
  sleep "$span"
  t1=$(cpu_ticks "$pid"); w1=$(wakeups "$pid"); r1=$(records)
  awk -v l="$label" -v t=$((t1 - t0)) -v w=$((w1 - w0)) -v r=$((r1 - r0)) -v s="$span" \
      -v hz="$ticks_per_second" \
      'BEGIN { printf "%-38s %6.2f %% of one core  %6.1f wake-ups/s  %6.2f records/s\n",
               l, 100 * t / (hz * s), w / s, r / s }'
}

echo "dialwise measured for ${seconds} s per case on $DISPLAY ($(nproc) processors)"

start_simulator idle --stdin
start_program idle-graphic "$device"
measure "idle, graphic mode" "$seconds"
stop_all_but_server

start_simulator idle-table --stdin
start_program idle-table "$device" -r10
measure "idle, table mode (-r10)" "$seconds"
stop_all_but_server

start_simulator readings --rate 4 --seed 1
start_program readings "$device"
measure "4 readings/s, graphic mode" "$seconds"
stop_all_but_server

# A backlog: far more lines than the program takes in the time, all handed to the
# terminal at once. Every pass takes one, so records/s = passes/s. (A meter that
# keeps sending faster than that fills the terminal; the simulator then takes the
# reader for gone and flushes it, which would leave passes without a line.)
backlog_lines=$(((seconds + 5) * 30))
for ((i = 0; i < backlog_lines; i++)); do
  printf '+%d.%04dE+0 VDC\n' $((i % 10)) $((i % 10000))
done >"$work/backlog.txt"
for mode in graphic table; do
  "$simulator" --stdin --rate 1000 <"$work/backlog.txt" >"$work/backlog-$mode.sim" 2>/dev/null &
  started+=($!)
  wait_for_file "$work/backlog-$mode.sim"
  device=$(head -1 "$work/backlog-$mode.sim")
  if [[ $mode == graphic ]]; then
    start_program "backlog-$mode" "$device"
  else
    start_program "backlog-$mode" "$device" -r20
  fi
  measure "backlog, $mode mode (passes/s)" "$seconds"
  stop_all_but_server
done
