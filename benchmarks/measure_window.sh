#!/bin/bash
# Measures the real program against the least a monitor can do, on one Xvfb of its
# own and in one run, and prints the figures (nothing is asserted):
#   - the reference (reference_blit): a 960x768 8-bit frame repainted, converted and
#     put whole with MIT-SHM 20 times a second, its processor time per frame;
#   - the program in graphic mode at 960x768 (three quarters of the 1280x1024
#     desktop) and in table mode, fed 20 readings a second by the simulator: processor
#     time per reading (its own, and the X server's) and the ratio to the reference;
#   - table mode stretched to twice its size by the user, scaled by the X server
#     (RENDER) and, on a second Xvfb without RENDER, by the program in software;
#   - the idle program (a meter that sends nothing): processor use and wake-ups;
#   - resident memory in graphic mode, and what it is made of;
#   - from a reading's last byte on the port to the window's pixels (reading_latency);
#   - a meter at 28 lines a second for KEEP_UP_SECONDS (default 60): how long after its
#     last line the window shows it, and whether every line is in the CSV file with
#     the second it was sent (reading_latency --stream);
#   - system calls on the serial port per reading at 20 readings a second (strace);
#   - readings per second when the meter sends bursts of 100 lines.
# Processor times come from /proc/PID/schedstat (nanoseconds on a processor); wake-ups
# are the main thread's voluntary context switches. The machine's load is printed
# before and after: other work on the processors disturbs every figure but the ratio.
#
#   benchmarks/measure_window.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
#   KEEP_UP_SECONDS=60 LATENCY_READINGS=100 benchmarks/measure_window.sh ...
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
program=$build/dialwise
simulator=$build/meter-sim
reference=$build/benchmarks/reference_blit
latency=$build/benchmarks/reading_latency
for needed in "$program" "$simulator" "$reference" "$latency"; do
  [[ -x $needed ]] || { echo "missing $needed: build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is needed (package xvfb)" >&2; exit 1; }

work=$(mktemp -d /tmp/dialwise-measure-XXXXXX)
source "$(dirname "${BASH_SOURCE[0]}")/lib/children.sh"
# Ends everything but the X server (the first one started).
stop_all_but_server() {
  local server=${started[0]}
  started=("${started[@]:1}")
  stop_all
  started=("$server")
}
trap 'stop_all; exec 8>&- 2>/dev/null; rm -rf "$work"' EXIT

# start_server NAME ARGUMENT... : an X server of our own (it picks a free display
# number and writes it to fd 9); sets $server and DISPLAY. It must be started first.
start_server() {
  local name=$1
  shift
  Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 "$@" 9>"$work/$name.display" 2>/dev/null &
  started+=($!)
  server=$!
  wait_for_file "$work/$name.display"
  export DISPLAY=:$(head -1 "$work/$name.display")
}
start_server main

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

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
# The main thread's sleeps that ended: one per wake-up of the loop.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/task/$1/status"; }
records() { local csv=("$dir"/*.csv); echo $(($(wc -l <"${csv[0]}") - 1)); }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# measure LABEL : over $seconds, the program's processor use and wake-ups, the X
# server's processor time, and the records (readings) that arrived.
measure() {
  local label=$1
  local c0 w0 r0 s0 c1 w1 r1 s1
  c0=$(cpu_ns "$pid"); w0=$(wakeups "$pid"); r0=$(records); s0=$(cpu_ns "$server")
  sleep "$seconds"
  c1=$(cpu_ns "$pid"); w1=$(wakeups "$pid"); r1=$(records); s1=$(cpu_ns "$server")
  awk -v l="$label" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v r=$((r1 - r0)) -v s=$((s1 - s0)) \
      -v t="$seconds" -v ref="${reference_ms:-0}" \
      'BEGIN {
         printf "%-30s %6.3f %% of a core %6.1f wake-ups/s %6.2f readings/s", l, 100 * c / (t * 1e9), w / t, r / t
         if (r > 0) {
           printf "  %6.3f ms/reading (X server %6.3f ms)", c / r / 1e6, s / r / 1e6
           if (ref > 0) printf "  ratio %.2f", c / r / 1e6 / ref
         }
         printf "\n"
       }'
}

memory() {
  awk '/^(VmRSS|RssAnon|RssFile|RssShmem)/ {printf "%s %s %s  ", $1, $2, $3} END {print ""}' \
      "/proc/$1/status"
}

echo "dialwise measured for ${seconds} s per case on $DISPLAY ($(nproc) processors, load $(load))"

# The reference, alone on the server.
reference_out=$("$reference" "$seconds")
reference_ms=$(awk '{print $6}' <<<"$reference_out")
echo "reference blit 960x768           $reference_out"

start_simulator readings --rate 20 --seed 1
start_program graphic "$device"
measure "graphic, 20 readings/s"
echo "resident memory, graphic 960x768: $(memory "$pid")"
stop_all_but_server
# The reference again: other work on the machine changes both alike over a minute,
# so the ratio is taken against the two references' mean.
reference_after=$("$reference" "$seconds")
echo "reference blit again             $reference_after"
awk -v a="$reference_ms" -v b="$(awk '{print $6}' <<<"$reference_after")" \
    'BEGIN { printf "reference blit, mean            %.4f ms/frame\n", (a + b) / 2 }'
echo "(the graphic ratio against the mean: its ms/reading divided by that)"

start_simulator table --rate 20 --seed 1
start_program table "$device" -rows20
measure "table (-rows20), 20 readings/s"
stop_all_but_server

# The user makes the table window twice as large: every reading is stretched.
stretched_table() {
  local name=$1 label=$2
  start_simulator "$name" --rate 20 --seed 1
  start_program "$name" "$device" -rows20
  local window
  window=$(xdotool search --pid "$pid" | head -1)
  xdotool windowsize "$window" 912 672
  sleep 1
  measure "$label"
  stop_all_but_server
}
stretched_table stretched-server "table 2x, scaled by the server"

start_simulator idle --stdin
start_program idle-graphic "$device"
measure "idle, graphic mode"
stop_all_but_server

start_simulator idle-table --stdin
start_program idle-table "$device" -rows20
measure "idle, table mode"
stop_all_but_server

# System calls on the meter's port per reading: every call strace sees that names the
# port's descriptor (its read, and the poll that waits on it among others).
if command -v strace >/dev/null; then
  start_simulator syscalls --rate 20 --seed 1
  start_program syscalls "$device"
  port_fd=
  for fd in /proc/$pid/fd/*; do
    if [[ $(readlink "$fd") == "$device" ]]; then port_fd=$(basename "$fd"); fi
  done
  r0=$(records)
  timeout -s INT "$seconds" strace -f -qq -p "$pid" -e trace=all -o "$work/syscalls.trace" 2>/dev/null || true
  r1=$(records)
  awk -v fd="$port_fd" -v r=$((r1 - r0)) '
      $0 ~ "\\(" fd "[,)]" || $0 ~ "fd=" fd "[,}]" { port++ }
      { all++ }
      END { printf "system calls, 20 readings/s:    %.2f a reading on the port (fd %s), %.2f a reading in all (%d readings)\n", port / r, fd, all / r, r }' \
      "$work/syscalls.trace"
  stop_all_but_server
else
  echo "system calls: strace is not installed"
fi

echo "reading to pixels, graphic mode:  $("$latency" "$program" "${LATENCY_READINGS:-100}")"
echo "a meter at 28 lines/s for ${KEEP_UP_SECONDS:-60} s:  $("$latency" --stream 28 "${KEEP_UP_SECONDS:-60}" "$program")"

# Bursts: 100 lines at once, once a second, far more than a loop at a fixed pace of
# 20 passes a second could take; every line that waits is taken as it comes, so the
# readings per second are the meter's 100.
start_simulator bursts --rate 100 --burst 100 --seed 1
start_program bursts "$device"
measure "bursts of 100 lines a second"
stop_all_but_server

# A second server without RENDER: the program stretches in software.
stop_all
start_server no-render -extension RENDER
stretched_table stretched-software "table 2x, scaled in software"
stop_all

echo "load after: $(load)"
