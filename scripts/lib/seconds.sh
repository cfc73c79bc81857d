# seconds_since START: the time since START (an $EPOCHREALTIME reading) as "12.3 s",
# in bash alone.
seconds_since() {
  local now=${EPOCHREALTIME/[.,]/} start=${1/[.,]/}
  local tenths=$(((10#$now - 10#$start) / 100000))
  printf '%d.%d s' $((tenths / 10)) $((tenths % 10))
}
