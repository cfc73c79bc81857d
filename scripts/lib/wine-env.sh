# Wine for the tests of the Windows build: a throwaway prefix per test run, serial
# devices mapped to COM ports, and a clean end. Sourced by test scripts:
#
#   source scripts/lib/wine-env.sh
#   wine_env_start                      # exports WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES
#   trap wine_env_stop EXIT
#   wine_env_map_com COM7 /dev/pts/3
#   wine prog.exe ... 2>"$WINE_ENV_DIR/wine.err"
#   wine_env_stop                       # every Wine process of the prefix ends; all removed
#
# The user's own ~/.wine is never used. Making a prefix (wineboot -i) takes about
# 7.5 s here, so the first run on a machine keeps one as a template in
# build-deps/wine-prefix and every run copies it (about 2 s); a new Wine version
# makes a new template. WINE_ENV_FRESH=1 boots a new prefix every time instead.
#
# Keep the wine commands' standard error in a file: the wineserver inherits it
# from whichever command started it and prints a long object dump when killed.
# Do not change TMPDIR between the commands of one prefix: Debian's Wine keeps the
# server socket in a random directory under TMPDIR that the prefix's "wineserver"
# file names, and a client with another TMPDIR would start a second server.

wine_env_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Wine's own messages off (this also hides Debian's note that wine32 is missing);
# no Mono or Gecko installer; no winemenubuilder, which would write menu entries
# and MIME types into the user's ~/.local and ~/.config.
wine_env_variables() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
}

# The server directory (under TMPDIR) that the prefix's wineserver file names.
wine_env_server_dir() {
  local name
  name=$(cat "$1/wineserver" 2>/dev/null) || return 1
  [[ "$name" =~ ^wine-[A-Za-z0-9]+$ ]] || return 1
  echo "${TMPDIR:-/tmp}/$name"
}

# Ends the prefix's wineserver and every process on it, then removes its
# server directory. The registry reaches the disk only when the server ends.
wine_env_end_server() {
  local prefix=$1 server_dir
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  if server_dir=$(wine_env_server_dir "$prefix"); then
    rm -rf "$server_dir"
    rm -f "$prefix/wineserver"
  fi
}

wine_env_boot() {
  local prefix=$1 log=$2
  WINEPREFIX=$prefix wineboot -i >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  wine_env_end_server "$prefix"
  [[ -f "$prefix/system.reg" ]] || { echo "wine-env: wineboot left no registry in $prefix" >&2; return 1; }
}

# A template made by this Wine: the version and its wine.inf's time.
wine_env_template_key() {
  echo "$(WINEDEBUG=-all wine --version) $(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null)"
}

wine_env_template() {
  local template=$wine_env_root/build-deps/wine-prefix key
  key=$(wine_env_template_key)
  if [[ "$(cat "$template/.dialwise-template" 2>/dev/null)" != "$key" ]]; then
    echo "wine-env: making the prefix template $template" >&2
    local building=$template.$$
    rm -rf "$building"
    mkdir -p "$(dirname "$template")"
    wine_env_boot "$building" "$WINE_ENV_DIR/wineboot.log" || { rm -rf "$building"; return 1; }
    echo "$key" >"$building/.dialwise-template"
    rm -rf "$template"
    # Another run may have put its template in place first; either will do.
    mv -T "$building" "$template" 2>/dev/null || rm -rf "$building"
  fi
  echo "$template"
}

wine_env_start() {
  wine_env_variables
  local started=$SECONDS template
  WINE_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dialwise-wine.XXXXXX") || return 1
  export WINE_ENV_DIR
  export WINEPREFIX=$WINE_ENV_DIR/prefix
  if [[ "${WINE_ENV_FRESH:-0}" == 1 ]]; then
    wine_env_boot "$WINEPREFIX" "$WINE_ENV_DIR/wineboot.log" || return 1
  else
    template=$(wine_env_template) || return 1
    cp -a "$template" "$WINEPREFIX" || return 1
    rm -f "$WINEPREFIX/.dialwise-template" "$WINEPREFIX/wineserver"
  fi
  echo "wine-env: prefix $WINEPREFIX ready in $((SECONDS - started)) s" >&2
}

# wine_env_map_com COMn DEVICE: the port opens DEVICE (a pseudo-terminal, say).
# Wine reads the Ports key when its device manager starts, hence the restart.
wine_env_map_com() {
  local port=$1 device=$2
  wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$device" /f \
    >"$WINE_ENV_DIR/reg.log" 2>&1 || { cat "$WINE_ENV_DIR/reg.log" >&2; return 1; }
  wine_env_end_server "$WINEPREFIX"
}

# Safe to call more than once, and from an EXIT trap.
wine_env_stop() {
  [[ -n "${WINE_ENV_DIR:-}" && -d "$WINE_ENV_DIR" ]] || return 0
  [[ -d "$WINEPREFIX" ]] && wine_env_end_server "$WINEPREFIX"
  rm -rf "$WINE_ENV_DIR"
  # WINEPREFIX stays set to the removed path: a stray wine call after this must not
  # fall back to ~/.wine.
  WINE_ENV_DIR=
}
