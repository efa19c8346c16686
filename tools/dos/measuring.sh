# Sourced by the DOSBox measurement scripts: what they share besides the
# machine (dosbox-conf.sh). Each script keeps its own `pids` array and
# cleanup trap; what is started here is added to `pids`.
#
#   need_tools NAME TOOL...        exits with a line naming NAME when a TOOL is missing
#   start_virtual_display DIR WxH  an Xvfb of its own on a free display (its
#                                  number written to DIR/display), DISPLAY set to it
#   ticks PID                      the process's user + system time, in clock ticks

need_tools() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
}

start_virtual_display() {
  local dir=$1 size=$2
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$dir/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$dir/display")"
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
