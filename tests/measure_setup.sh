#!/usr/bin/env bash
# What each set of scripts/setup asks of an empty Debian 12: the packages apt-get
# would install for it (dependencies included, no recommends), counted against an
# empty package list (apt-get -s with a dpkg status file that lists nothing), with
# their download and installed sizes from the archive's index. Installs nothing; run
# by hand (the machine's apt lists must be current: apt-get update).
#
#   tests/measure_setup.sh            the four sets, one line each
#   tests/measure_setup.sh --list     and the package names of each
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/dialwise-measure-setup.XXXXXX)
trap 'rm -rf "$work"' EXIT
: >"$work/status"

measure() {
  local name=$1
  shift
  local wanted
  mapfile -t wanted < <(scripts/setup --print "$@")
  apt-get -s -o Dir::State::status="$work/status" install --no-install-recommends \
    "${wanted[@]}" >"$work/$name.sim" 2>"$work/$name.err" || {
    cat "$work/$name.err" >&2
    return 1
  }
  # "Inst NAME (VERSION ARCHIVE [ARCH])": the versions apt chose.
  awk '/^Inst / { sub(/^\(/, "", $3); print $2 "=" $3 }' "$work/$name.sim" >"$work/$name.list"
  xargs apt-cache show <"$work/$name.list" 2>/dev/null | python3 -c '
import sys
seen, download, installed = set(), 0, 0
package = size = None
for line in sys.stdin.read().split("\n\n"):
    fields = dict(l.split(": ", 1) for l in line.splitlines() if ": " in l and not l.startswith(" "))
    key = (fields.get("Package"), fields.get("Version"))
    if not key[0] or key in seen:
        continue  # one version may be listed by more than one archive
    seen.add(key)
    download += int(fields.get("Size", 0))
    installed += int(fields.get("Installed-Size", 0)) * 1024
print(f"{sys.argv[1]:<26} {len(seen):4d} packages  {download / 1e6:7.0f} MB to download  "
      f"{installed / 1e9:5.2f} GB installed  ({sys.argv[2]} asked for)")
' "scripts/setup $*" "${#wanted[@]}"
  if [[ "${list:-0}" == 1 ]]; then
    sed 's/=.*//' "$work/$name.list" | tr '\n' ' ' | fold -s -w 88 | sed 's/^/    /'
    echo
  fi
}

list=0
[[ "${1:-}" == --list ]] && list=1
measure build
measure headless --headless
measure package --package
measure tests --tests
echo "measure_setup: against an empty package list; the --package and --tests sets also"
echo "cross-build FreeType for Windows from its Debian source package (not counted)."
