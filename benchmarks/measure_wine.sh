#!/bin/bash
# Measures dialwise.exe under Wine on the meter simulator, on an Xvfb and a Wine prefix
# of its own: the processor time of the idle program (a meter that sends nothing) and
# of one showing ten readings a second, in graphic mode and in table mode, for the
# program's process, the Wine server and the X server apart. Nothing is asserted; it
# prints the figures. Wine adds work a Windows PC does not do, so they are no goal.
#
#   benchmarks/measure_wine.sh [SECONDS] [ROUNDS]     (defaults: 20, 2)
# Needs build/meter-sim and build-win/dialwise.exe (scripts/build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-20}
rounds=${2:-2}
rate=10
program=$root/build-win/dialwise.exe
simulator=$root/build/meter-sim
for needed in "$program" "$simulator"; do
  [[ -e $needed ]] || { echo "missing $needed: build first" >&2; exit 1; }
done

ticks_per_second=$(getconf CLK_TCK)
source scripts/lib/wine-env.sh
source benchmarks/lib/children.sh
trap 'stop_all; exec 8>&- 2>/dev/null; wine_env_stop' EXIT

wine_env_start
work=$WINE_ENV_DIR
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$WINEPREFIX/drive_c/windows/Fonts/lucon.ttf"
ln -sfn /dev/null "$work/com7"
wine_env_map_com COM7 "$work/com7"

Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 9>"$work/display" 2>/dev/null &
xvfb=$!
started+=($xvfb)
wait_for_file "$work/display" 20
export DISPLAY=:$(head -1 "$work/display")
# A Wine server of our own that stays between the runs, so its time can be read.
wineserver -p -f 2>/dev/null &
server=$!
started+=($server)
sleep 1

# user + system ticks of a process, in milliseconds.
cpu_ms() { awk -v t="$ticks_per_second" '{print int(($14 + $15) * 1000 / t)}' "/proc/$1/stat"; }

mkfifo "$work/silent"
exec 8<>"$work/silent"

# measure MODE-ARGS SIM-ARGS...: prints "program server x records" for one run.
measure() {
  local args=$1
  shift
  local run=$work/run.$RANDOM
  mkdir -p "$run"
  "$simulator" --link "$work/com7" "$@" >"$run/sim.out" 2>/dev/null <&8 &
  local sim=$!
  wait_for_file "$run/sim.out" 20
  (cd "$run" && exec wine "$program" COM7 $args >/dev/null 2>&1) &
  local prog=$!
  # Settled: identified and on its screen, the first reading or two behind it.
  for _ in $(seq 200); do
    [[ -n $(ls "$run"/*.csv 2>/dev/null) ]] && break
    sleep 0.05
  done
  sleep 3
  local csv
  csv=$(ls "$run"/*.csv)
  local p0 s0 x0 r0 p1 s1 x1 r1
  p0=$(cpu_ms $prog); s0=$(cpu_ms $server); x0=$(cpu_ms $xvfb); r0=$(($(wc -l <"$csv") - 1))
  sleep "$seconds"
  p1=$(cpu_ms $prog); s1=$(cpu_ms $server); x1=$(cpu_ms $xvfb); r1=$(($(wc -l <"$csv") - 1))
  kill $prog $sim 2>/dev/null || true
  wait $prog $sim 2>/dev/null || true
  echo "$((p1 - p0)) $((s1 - s0)) $((x1 - x0)) $((r1 - r0))"
}

echo "dialwise.exe under Wine $(wine --version), $seconds s per run, $rounds rounds;" \
     "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %10s %10s %10s %8s\n' "run" "program" "wineserver" "Xvfb" "readings"
for round in $(seq "$rounds"); do
  for mode in graphic table; do
    args=""
    [[ $mode == table ]] && args="-rows20"
    read -r p s x r < <(measure "$args" --stdin)
    printf '%-28s %8d ms %8d ms %8d ms %8d\n' "$mode idle (round $round)" "$p" "$s" "$x" "$r"
    idle_p=$p idle_s=$s idle_x=$x
    read -r p s x r < <(measure "$args" --rate $rate)
    printf '%-28s %8d ms %8d ms %8d ms %8d\n' "$mode $rate/s (round $round)" "$p" "$s" "$x" "$r"
    if ((r > 0)); then
      printf '  idle: %.2f %% of a core (program), %.2f %% (wineserver), %.2f %% (Xvfb)\n' \
        "$(bc -l <<<"$idle_p / ($seconds * 10)")" "$(bc -l <<<"$idle_s / ($seconds * 10)")" \
        "$(bc -l <<<"$idle_x / ($seconds * 10)")"
      printf '  per reading beyond idle: %.2f ms program, %.2f ms wineserver, %.2f ms Xvfb\n' \
        "$(bc -l <<<"($p - $idle_p) / $r")" "$(bc -l <<<"($s - $idle_s) / $r")" \
        "$(bc -l <<<"($x - $idle_x) / $r")"
    fi
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
