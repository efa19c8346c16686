# poll SECONDS COMMAND...: runs COMMAND until it succeeds, for SECONDS at
# most (then returns 1), $poll_step seconds apart (a tenth by default). The
# shell tests' one way to wait for a state: never a fixed time.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep "${poll_step:-0.1}"
  done
}
