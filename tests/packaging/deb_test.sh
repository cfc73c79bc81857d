#!/usr/bin/env bash
# The Debian package on this machine, as a user meets it (scripts/test runs it after
# scripts/package; it needs root, or sudo):
#   - lintian reports no error;
#   - apt-get installs ./packages/dialwise_<version>_<arch>.deb with its dependencies;
#   - the installed dialwise answers --version, man finds its manual page, the menu
#     entry passes desktop-file-validate, and the program runs on the installed meter
#     simulator on a virtual X server: the reading reaches the window title and
#     /reading.json;
#   - apt-get purge leaves none of the package's files behind, and dpkg forgets it.
#
#   tests/packaging/deb_test.sh [PACKAGE.deb]
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source tests/packaging/checks.sh

version=$(sed -n 's/^project(dialwise VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-packages/dialwise_${version}_$(dpkg --print-architecture).deb}
[[ -f "$deb" ]] || { echo "deb: no $deb (scripts/package makes it)" >&2; exit 1; }
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
work=$(mktemp -d /tmp/dialwise-deb-test.XXXXXX)
sim=
# dpkg's state of the package: "n" (not installed or unknown), "i", "c" (only its
# configuration left) or a half state.
package_state() {
  local abbrev
  abbrev=$(dpkg-query -W -f='${db:Status-Abbrev}' dialwise 2>/dev/null) || abbrev=un
  echo "${abbrev:1:1}"
}
cleanup() {
  [[ -n "$sim" ]] && kill "$sim" 2>/dev/null
  # Never leave the package installed, whatever failed.
  [[ $(package_state) == n ]] || "${sudo[@]}" apt-get purge -y dialwise >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# lintian: errors fail; the other tags are printed for the reader.
lintian --pedantic --display-info "$deb" >"$work/lintian" 2>/dev/null
check "lintian reports no error ($(grep -c '^[WIPX]:' "$work/lintian") other tags)" \
  test "$(grep -c '^E:' "$work/lintian")" -eq 0
sed 's/^/deb:   /' "$work/lintian"

# A package left by an interrupted run would hide what this one installs.
[[ $(package_state) == n ]] || "${sudo[@]}" apt-get purge -y dialwise >/dev/null
export DEBIAN_FRONTEND=noninteractive
check "apt-get installs $(basename "$deb")" \
  "${sudo[@]}" apt-get install -y --no-install-recommends "./$deb"
dpkg -L dialwise >"$work/files" 2>/dev/null

check_output "dialwise --version" "dialwise $version" dialwise --version
check "dialwise is the installed program" test "$(command -v dialwise)" = /usr/bin/dialwise
check_output "man -w dialwise" /usr/share/man/man1/dialwise.1.gz man -w dialwise
check "man renders the page without a warning" \
  bash -c '! MANWIDTH=80 man --warnings dialwise 2>&1 >/dev/null | grep .'
check "desktop-file-validate accepts the menu entry" \
  desktop-file-validate /usr/share/applications/dialwise.desktop
check "the entry starts dialwise --find" \
  grep -qx 'Exec=dialwise --find' /usr/share/applications/dialwise.desktop
check "the icon is in the hicolor theme" test -f /usr/share/icons/hicolor/48x48/apps/dialwise.png
check "changelog and copyright in /usr/share/doc/dialwise" \
  test -f /usr/share/doc/dialwise/changelog.gz -a -f /usr/share/doc/dialwise/copyright

# The installed program on the installed simulator, one fixed reading over and over.
printf '+1.2345E+0 VDC\r\n' >"$work/readings"
/usr/lib/dialwise/meter-sim --file "$work/readings" --rate 10 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
device=
for _ in $(seq 50); do
  device=$(head -n 1 "$work/sim.out" 2>/dev/null)
  [[ -n "$device" ]] && break
  sleep 0.1
done
port=$(python3 "$root/tests/packaging/free_port.py")
# On a virtual X server: the title of the program's window (found by its class) and
# the reading as JSON, once a reading has arrived.
(cd "$work" && xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  dialwise "$1" "-port$2" -nolog 2>dialwise.err & app=$!
  for _ in $(seq 100); do
    json=$(curl -s --max-time 1 "http://127.0.0.1:$2/reading.json")
    [[ "$json" == *"\"primary\":{"* ]] && break
    sleep 0.1
  done
  echo "$json" >reading.json
  window=$(xwininfo -root -children | awk "/\\(\"dialwise\" / { print \$1; exit }")
  xprop -id "$window" -notype _NET_WM_NAME >title 2>&1
  kill $app; wait $app; echo $? >status
' _ "$device" "$port")
check "the reading reaches /reading.json" \
  python3 -c 'import json, sys; p = json.load(open(sys.argv[1]))["primary"]; sys.exit(not (p["text"] == "+1.2345" and p["unit"] == "V" and p["mode"] == "DC"))' \
  "$work/reading.json"
check "the reading reaches the window title" grep -q '1\.2345' "$work/title"
check "the program ends cleanly on SIGTERM" test "$(cat "$work/status" 2>/dev/null)" = 0
kill "$sim" 2>/dev/null
wait "$sim" 2>/dev/null
sim=

# Purged: every file and link of the package gone; a directory that stays belongs to
# another package too.
check "apt-get purge removes the package" "${sudo[@]}" apt-get purge -y dialwise
left=()
while IFS= read -r path; do
  [[ -e "$path" || -L "$path" ]] || continue
  if [[ -d "$path" && ! -L "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  left+=("$path")
done <"$work/files"
check "nothing of its $(wc -l <"$work/files") paths is left (${left[*]:-none})" test ${#left[@]} -eq 0
check "dpkg keeps nothing of it, not even its configuration" test "$(package_state)" = n
check_summary deb
