#!/usr/bin/env bash
# The Windows packages (scripts/test runs it after scripts/package):
#   - the zip holds dialwise.exe, unit.ttf, README.txt and LICENSE.txt in one folder;
#     the two texts have CR LF line ends, README.txt covers ports, options, keys and
#     the licences, LICENSE.txt holds both licence texts;
#   - the installer under Wine, once per install mode (per user: /S; all users:
#     /S /AllUsers), each in a fresh throwaway prefix on a virtual X server: installed
#     silently, the files where that mode puts them; the installed dialwise.exe
#     answers --version into a file; the Start-menu entries read back (the program
#     with --find, started in the user's Documents folder; the manual); the
#     uninstaller registered in the Uninstall key of the mode's hive; then the
#     uninstaller run silently as Apps and features runs it, and after a restart of
#     Wine no file, folder or key of the installation is left.
#
#   tests/packaging/windows_installer_test.sh [PACKAGES_DIR]
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if [[ "${DIALWISE_WINE_UNDER_X:-}" != 1 ]]; then
  DIALWISE_WINE_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source tests/packaging/checks.sh
source scripts/lib/wine-env.sh
trap wine_env_stop EXIT

version=$(sed -n 's/^project(dialwise VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=${1:-packages}
zip=$packages/dialwise-$version-win64.zip
setup=$packages/dialwise-$version-setup.exe
for file in "$zip" "$setup"; do
  [[ -f "$file" ]] || { echo "windows-packages: no $file (scripts/package makes it)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/dialwise-windows-packages.XXXXXX)
trap 'wine_env_stop; rm -rf "$work"' EXIT

# ---- the zip ----------------------------------------------------------------------
folder=dialwise-$version-win64
check_output "the zip holds the program, its font and the two texts in $folder/" \
  "$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/dialwise.exe" "$folder/unit.ttf")" \
  bash -c 'unzip -Z1 "$1" | sort' _ "$zip"
unzip -q "$zip" -d "$work/zip"
texts_with_crlf() {
  python3 - "$@" <<'EOF'
import sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    lines = data.split(b"\n")
    if not data.endswith(b"\r\n") or any(not line.endswith(b"\r") for line in lines[:-1]):
        sys.exit(f"{name}: a line that does not end in CR LF")
EOF
}
check "README.txt and LICENSE.txt end every line in CR LF" \
  texts_with_crlf "$work/zip/$folder/README.txt" "$work/zip/$folder/LICENSE.txt"
readme_covers() {
  local word missing=()
  for word in "COM3" "--list-ports" "--find" "-port8080" "-nolog" "-rows20" "Keys" "Esc" \
    "MIT License" "FreeType Project License" "dialwise $version"; do
    grep -qF -- "$word" "$1" || missing+=("$word")
  done
  [[ ${#missing[@]} -eq 0 ]] || { echo "missing: ${missing[*]}"; return 1; }
}
check "README.txt covers ports, options, keys and the licences" \
  readme_covers "$work/zip/$folder/README.txt"
check "LICENSE.txt holds the MIT licence and the FreeType Project License" \
  bash -c 'grep -q "Permission is hereby granted, free of charge" "$1" &&
           grep -q "The FreeType Project LICENSE" "$1" &&
           grep -q "The Dialwise2 developers" "$1"' _ "$work/zip/$folder/LICENSE.txt"

# ---- the installer, per user and for all users ------------------------------------
# Every path under drive_c but the user's temporary folder, and every key the
# installer writes to, so that what an uninstall leaves can be told.
prefix_files() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -print | sort)
}

# install_mode NAME OPTIONS... : one install and uninstall in a fresh prefix.
install_mode() {
  local mode=$1 hive=$2 program_dir=$3 menu_dir=$4
  shift 4
  echo "windows-packages: installing $mode ($*)"
  wine_env_start >/dev/null 2>&1 || { check "a Wine prefix for $mode" false; return; }
  local c=$WINEPREFIX/drive_c err=$WINE_ENV_DIR/wine.err
  local key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dialwise2"
  wine reg query 'HKCU\Environment' >/dev/null 2>>"$err"
  prefix_files >"$work/before"

  check "$mode: the installer runs silently" wine "$root/$setup" /S "$@" 2>>"$err"
  wineserver -w
  local installed=$c/$program_dir
  check_output "$mode: the files in $program_dir" \
    "$(printf '%s\n' LICENSE.txt README.txt Uninstall.exe dialwise.exe unit.ttf)" \
    bash -c 'ls "$1" | sort' _ "$installed"
  check "$mode: the installed dialwise.exe is the zip's" \
    cmp "$installed/dialwise.exe" "$work/zip/$folder/dialwise.exe"
  check_output "$mode: dialwise.exe --version, redirected" "dialwise $version" \
    bash -c 'wine "$1" --version >"$2" 2>>"$3"; cat "$2"' _ "$installed/dialwise.exe" \
    "$work/version.txt" "$err"

  local windows_dir=${program_dir//\//\\}
  local shortcut=$c/$menu_dir/Dialwise2.lnk manual=$c/$menu_dir/Dialwise2\ manual.lnk
  check "$mode: the Start-menu entry starts dialwise.exe --find in Documents" \
    python3 - "$shortcut" "C:\\$windows_dir\\dialwise.exe" <<'EOF'
import json, subprocess, sys
fields = json.loads(subprocess.check_output(
    [sys.executable, "tests/packaging/read_shortcut.py", sys.argv[1]]))
expected = {"target": sys.argv[2], "arguments": "--find",
            "working_dir": "%USERPROFILE%\\Documents"}
wrong = {k: fields[k] for k in expected if fields[k] != expected[k]}
sys.exit(f"expected {expected}, got {wrong}" if wrong else 0)
EOF
  check "$mode: the manual's entry opens README.txt" \
    python3 - "$manual" "C:\\$windows_dir\\README.txt" <<'EOF'
import json, subprocess, sys
fields = json.loads(subprocess.check_output(
    [sys.executable, "tests/packaging/read_shortcut.py", sys.argv[1]]))
sys.exit(0 if fields["target"] == sys.argv[2] else f"target {fields['target']}")
EOF

  wine reg query "$key" 2>>"$err" | tr -d '\r' >"$work/key"
  check "$mode: Apps and features lists Dialwise2 $version in $hive" \
    bash -c 'grep -Eq "DisplayName +REG_SZ +Dialwise2$" "$1" &&
             grep -Eq "DisplayVersion +REG_SZ +$2$" "$1"' _ "$work/key" "$version"
  local quiet
  quiet=$(sed -n 's/^ *QuietUninstallString *REG_SZ *//p' "$work/key")
  check "$mode: the quiet uninstall command names the uninstaller and /S" \
    test "$quiet" = "\"C:\\$windows_dir\\Uninstall.exe\" /$mode /S"

  # As Apps and features does: the command line as registered. The uninstaller runs
  # from a copy in the temporary folder, which Windows deletes at the next restart.
  local uninstaller=${quiet#\"}
  uninstaller=${uninstaller%%\"*}
  check "$mode: the uninstaller runs silently" wine "$uninstaller" "/$mode" /S 2>>"$err"
  wineserver -w
  wine wineboot -r 2>>"$err"
  wineserver -w
  prefix_files >"$work/after"
  check "$mode: nothing of the installation is left" \
    diff "$work/before" "$work/after"
  check "$mode: the Uninstall key is gone" \
    bash -c '! wine reg query "$1" >/dev/null 2>&1' _ "$key"
  check "$mode: the uninstaller's temporary copy is gone after the restart" \
    bash -c '! find "$1"/users/*/Temp -name "*.exe" | grep .' _ "$c"
  wine_env_stop
}

# Wine names the user folder after the login name.
user=${USER:-$(id -un)}
install_mode CurrentUser HKCU "users/$user/AppData/Local/Programs/Dialwise2" \
  "users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
install_mode AllUsers HKLM "Program Files/Dialwise2" \
  "ProgramData/Microsoft/Windows/Start Menu/Programs" /AllUsers
check_summary windows-packages
