# The measuring scripts' children: each background process goes into `started` as it
# starts, and stop_all ends them newest first. Sourced, not run.

started=()

# Ends every child started so far, newest first, and waits for each.
stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
  started=()
}

# wait_for_file FILE [SECONDS]: waits (default 10 s) for the file to have content, or
# ends the script.
wait_for_file() {
  local i tries=$((${2:-10} * 20))
  for ((i = 0; i < tries; i++)); do
    [[ -s $1 ]] && return 0
    sleep 0.05
  done
  echo "timed out waiting for $1" >&2
  exit 1
}
