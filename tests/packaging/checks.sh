# The checks of the package tests, sourced by them: each check runs a command and
# prints "ok" or "FAILED" with its name; check_summary prints the count and returns
# non-zero when any failed.
#
#   check "NAME" COMMAND...                  passes when COMMAND succeeds
#   check_output "NAME" EXPECTED COMMAND...  passes when COMMAND prints EXPECTED (CR
#                                            and surrounding blank lines aside)
#   check_summary LABEL                      "LABEL: N passed, M failed"

checks_passed=0
checks_failed=0

check() {
  local name=$1
  shift
  local output
  if output=$("$@" 2>&1); then
    checks_passed=$((checks_passed + 1))
    echo "ok      $name"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAILED  $name"
    [[ -n "$output" ]] && sed 's/^/        /' <<<"$output" | tail -n 20
  fi
  return 0
}

check_output() {
  local name=$1 expected=$2
  shift 2
  local output
  output=$("$@" 2>&1 | tr -d '\r' | sed '/^$/d')
  if [[ "$output" == "$expected" ]]; then
    checks_passed=$((checks_passed + 1))
    echo "ok      $name"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAILED  $name: expected \"$expected\", got \"$output\""
  fi
  return 0
}

check_summary() {
  echo "$1: $checks_passed passed, $checks_failed failed"
  [[ $checks_failed -eq 0 ]]
}
