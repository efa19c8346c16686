#!/usr/bin/env bash
# KALVORIN.EXE as its user meets it: in Debian's DOSBox 0.74 on a virtual X
# display, with BREAKKEY.COM installed first as docs/dos.md says, keys typed
# with xdotool, pictures from DOSBox's own screen capture (Ctrl+F5, a palette
# PNG), and PROBE.EXE run before and after it to see the video mode, the
# Ctrl-Break vectors and the text screen it leaves.
#
#   dos_run.sh SCENARIO DOS_DIR KALVORIN CAPTURE_CHECK OUT_DIR
#
#   parts        Enter, Space, Space: captures during the solid part are host
#                frames 0-359, during the glenz part 360-719; exit code 0;
#                text mode 03h back
#   break-title  Ctrl+Pause at the title: "^C" under it, exit code 255
#   break-part   Ctrl+Pause during the solid part: exit code 255, mode 13h
#                left on
#   break-typed-ahead
#                Ctrl+Pause at the title, and keys typed before the program
#                looks again (PROBE /K /T in place of BREAKKEY: "dir" and
#                Enter behind the break's 0000h): "^C" under the title, exit
#                code 255, and none of the keys left for the next program
#   break-installed-twice
#                BREAKKEY run twice, each to a file: the first says it is
#                installed, the second finds it and says so; Ctrl+Pause at
#                the title then gives "^C" and exit code 255 (one break)
#   readme       the DOSBox command of docs/dos.md, pasted as it is (in a
#                folder where build/dos is DOS_DIR; the README gives the
#                same one), with DOSBox's own default configuration, which
#                DOSBox writes where docs/dos.md says:
#                the title screen, the solid part at DOSBox's "max" speed
#                (its window's title), and after Ctrl+Pause DOSBox closes
#   memory       less than 64,000 bytes left (LOADFIX): "Runtime error 203
#                at SSSS:OOOO." and CR LF on standard output, exit code 203,
#                the location the program's call of the heap
#
# Every scenario also runs a command after the program (PROBE.EXE, which
# loads where the program was) and checks that the vectors of interrupts
# 1Bh and 23h are what they were before it; after Ctrl-Break, that the
# BIOS keyboard buffer is empty. DOS_DIR holds KALVORIN.EXE, its ELF (for
# the symbols), BREAKKEY.COM and PROBE.EXE; KALVORIN is the host's
# executable, for the headless frames.
set -uo pipefail
set -m

scenario=$1 dos=$2 kalvorin=$3 check=$4 out=$5
cycles=${KALVORIN_DOSBOX_CYCLES:-60000}
install=("BREAKKEY > NUL")  # what installs the Ctrl+Pause key

fail() {
  echo "FAIL ($scenario): $*"
  for file in "$out"/c/*.TXT; do [[ -f $file ]] && { echo "--- $(basename "$file"):"; cat "$file"; }; done
  exit 1
}
for tool in dosbox Xvfb xdotool objdump; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (make check installs tools/packages/dos.txt)"
done
for file in KALVORIN.EXE KALVORIN.elf BREAKKEY.COM PROBE.EXE; do
  [[ -f $dos/$file ]] || fail "$dos/$file is missing"
done

rm -rf "$out"
mkdir -p "$out/c" "$out/cap" "$out/home"
cp "$dos/KALVORIN.EXE" "$dos/BREAKKEY.COM" "$dos/PROBE.EXE" "$out/c/"
xvfb_pid=
dosbox_pid=

# shellcheck source=../support/stop_process.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/stop_process.sh"
cleanup() {
  stop "$dosbox_pid"
  stop "$xvfb_pid"
}
trap cleanup EXIT

# --- A display of our own -------------------------------------------------------------------
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.1; done
[[ -s "$out/display" ]] || { cat "$out/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$out/display")"

# --- DOSBox ---------------------------------------------------------------------------------------
# run_batch COMMAND_LINE...: RUN.BAT installs the Ctrl+Pause key (the lines
# of $install; src/pc_dos/break_key.S), records the state before, runs the
# lines, writes the exit code of the first to RC.TXT, and records the state
# after.
run_batch() {
  {
    echo "@ECHO OFF"
    printf '%s\n' "${install[@]}"
    echo "PROBE > BEFORE.TXT"
    echo "$1"
    echo "IF ERRORLEVEL 255 GOTO e255"
    echo "IF ERRORLEVEL 204 GOTO other"
    echo "IF ERRORLEVEL 203 GOTO e203"
    echo "IF ERRORLEVEL 1 GOTO other"
    echo "ECHO 0 > RC.TXT"
    echo "GOTO done"
    echo ":e255"
    echo "ECHO 255 > RC.TXT"
    echo "GOTO done"
    echo ":e203"
    echo "ECHO 203 > RC.TXT"
    echo "GOTO done"
    echo ":other"
    echo "ECHO other > RC.TXT"
    echo ":done"
    shift
    for line in "$@"; do echo "$line"; done
    echo "PROBE > AFTER.TXT"
  } | sed 's/$/\r/' >"$out/c/RUN.BAT"
}

# start_dosbox: a fixed-cycle machine that runs RUN.BAT from the test's
# folder as drive C: and exits.
start_dosbox() {
  cat >"$out/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
usescancodes=false
[dosbox]
machine=svga_s3
captures=$out/cap
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=auto
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$out/c"
c:
CALL RUN.BAT
exit
EOF
  HOME="$out/home" SDL_AUDIODRIVER=dummy dosbox -conf "$out/dosbox.conf" -noconsole >"$out/dosbox.log" 2>&1 &
  dosbox_pid=$!
  window_id=$(timeout 30 xdotool search --sync --onlyvisible --pid "$dosbox_pid" 2>/dev/null | head -n1)
  [[ -n "$window_id" ]] || { cat "$out/dosbox.log"; fail "no DOSBox window appeared"; }
  timeout 10 xdotool windowfocus --sync "$window_id" || fail "cannot focus DOSBox's window"
}

key() { xdotool key --delay 60 "$@"; }

# focus_dosbox: DOSBox's window has the keyboard again where a change of
# video mode took it away.
focus_dosbox() {
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$window_id" ]] || timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null || true
}

# capture: DOSBox's screenshot; its file in $shot. The key is typed again
# when no file comes: a DOSBox still starting up does not see it.
captures=0
capture() {
  local files=0
  # Not before the batch file has started the program: a DOSBox still
  # starting up can take the F5 without its Ctrl, and the program a key.
  for _ in $(seq 300); do [[ -f $out/c/BEFORE.TXT ]] && break; sleep 0.1; done
  for _ in $(seq 10); do
    focus_dosbox
    xdotool keydown ctrl key --delay 60 F5 keyup ctrl
    for _ in $(seq 20); do
      files=$(find "$out/cap" -name '*.png' | wc -l)
      [[ $files -gt $captures ]] && break 2
      sleep 0.05
    done
  done
  [[ $files -gt $captures ]] || fail "DOSBox wrote no screen capture"
  captures=$files
  shot=$(find "$out/cap" -name '*.png' | sort | tail -n1)
  sleep 0.1  # let DOSBox finish the file
}

# wait_for_title: captures until one shows the title screen.
wait_for_title() {
  for _ in $(seq 60); do
    capture
    "$check" title "$shot" >/dev/null && { echo "title: $(basename "$shot")"; return; }
    sleep 0.3
  done
  fail "the title screen never appeared (last capture $shot: $("$check" title "$shot"))"
}

# wait_for_frame FIRST LAST: captures until one is a host frame FIRST-LAST.
wait_for_frame() {
  local frame
  for _ in $(seq 60); do
    capture
    if frame=$("$check" frame "$shot" "$out/frames" "$1" "$2"); then
      echo "$(basename "$shot"): frame $frame"
      return
    fi
    sleep 0.2
  done
  fail "no capture showed one of the frames $1-$2 (last: $shot: $frame)"
}

# frames_shown FIRST LAST COUNT: COUNT more captures, each a frame FIRST-LAST.
frames_shown() {
  local frame
  for _ in $(seq "$3"); do
    sleep 0.3
    capture
    frame=$("$check" frame "$shot" "$out/frames" "$1" "$2") || fail "$(basename "$shot"): $frame"
    echo "$(basename "$shot"): frame $frame"
  done
}

wait_for_exit() {
  for _ in $(seq 300); do
    kill -0 "$dosbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$dosbox_pid" 2>/dev/null && fail "DOSBox did not finish the batch file"
  wait "$dosbox_pid" 2>/dev/null
  dosbox_pid=
}

exit_code_is() {
  [[ -f $out/c/RC.TXT ]] || fail "the batch file recorded no exit code"
  [[ $(tr -d ' \r\n' <"$out/c/RC.TXT") == "$1" ]] || fail "the exit code is $(tr -d '\r\n' <"$out/c/RC.TXT"), not $1"
  echo "exit code $1"
}

# after_run MODE: the command after the program ran, in video mode MODE, and
# the Ctrl-Break vectors are back.
after_run() {
  [[ -f $out/c/AFTER.TXT ]] || fail "the command after the program did not run"
  [[ $(head -n1 "$out/c/AFTER.TXT" | tr -d '\r') == "mode $1" ]] ||
    fail "the video mode after the program is not $1"
  diff <(sed -n 2,3p "$out/c/BEFORE.TXT") <(sed -n 2,3p "$out/c/AFTER.TXT") >/dev/null ||
    fail "the vectors of interrupts 1Bh and 23h were not restored"
  echo "after the program: mode $1, $(sed -n 2,3p "$out/c/AFTER.TXT" | tr -d '\r' | paste -sd, -) as before"
}

# no_keys_left: no key word waited in the BIOS keyboard buffer before the
# program, and none is left after it.
no_keys_left() {
  [[ $(sed -n 4p "$out/c/BEFORE.TXT" | tr -d '\r') == "keys 0" ]] ||
    fail "keys waited before the program: $(sed -n 4p "$out/c/BEFORE.TXT" | tr -d '\r')"
  [[ $(sed -n 4p "$out/c/AFTER.TXT" | tr -d '\r') == "keys 0" ]] ||
    fail "the program left key words in the keyboard buffer: $(sed -n 4p "$out/c/AFTER.TXT" | tr -d '\r')"
  echo "the keyboard buffer is empty after the program"
}

host_frames() {
  timeout 300 "$kalvorin" --headless --dump-frames "$out/frames" >/dev/null || fail "the headless run failed"
  [[ -f "$out/frames/frame-00719.png" ]] || fail "the headless run did not write frames 0-719"
}

# solid_part_shown: the program started, the title seen, Enter, a frame of
# the solid part seen.
solid_part_shown() {
  host_frames
  run_batch KALVORIN
  start_dosbox
  wait_for_title
  key Return
  wait_for_frame 0 359
}

# --- The scenarios --------------------------------------------------------------------------------
case $scenario in
  parts)
    solid_part_shown
    frames_shown 0 359 3
    key space
    sleep 1
    frames_shown 360 719 4
    key space
    wait_for_exit
    exit_code_is 0
    after_run 03
    ;;
  break-title)
    run_batch KALVORIN
    start_dosbox
    wait_for_title
    key ctrl+Pause
    wait_for_exit
    exit_code_is 255
    after_run 03
    no_keys_left
    "$check" screen "$out/c/AFTER.TXT" title-break || fail "no ^C under the title"
    ;;
  break-typed-ahead)
    install=("PROBE /K /T > NUL")
    run_batch KALVORIN
    start_dosbox
    wait_for_title
    key ctrl+Pause
    wait_for_exit
    exit_code_is 255
    after_run 03
    no_keys_left
    "$check" screen "$out/c/AFTER.TXT" title-break || fail "no ^C under the title"
    ;;
  break-part)
    solid_part_shown
    key ctrl+Pause
    wait_for_exit
    exit_code_is 255
    after_run 13
    no_keys_left
    # The console writes "^C" at its cursor in the text memory, which mode
    # 13h does not show (and which its mode switch cleared).
    "$check" screen "$out/c/AFTER.TXT" break || fail "no ^C in the text memory"
    ;;
  break-installed-twice)
    install=("BREAKKEY > KEY1.TXT" "BREAKKEY > KEY2.TXT")
    run_batch KALVORIN
    start_dosbox
    wait_for_title
    [[ $(tr -d '\r' <"$out/c/KEY1.TXT") == "BREAKKEY: Ctrl+Pause now gives Ctrl-Break." ]] ||
      fail "BREAKKEY said: $(cat "$out/c/KEY1.TXT")"
    [[ $(tr -d '\r' <"$out/c/KEY2.TXT") == "BREAKKEY: already installed; Ctrl+Pause gives Ctrl-Break." ]] ||
      fail "BREAKKEY run again said: $(cat "$out/c/KEY2.TXT")"
    echo "BREAKKEY run again: $(tr -d '\r' <"$out/c/KEY2.TXT")"
    key ctrl+Pause
    wait_for_exit
    exit_code_is 255
    after_run 03
    no_keys_left
    "$check" screen "$out/c/AFTER.TXT" title-break || fail "no ^C under the title"
    ;;
  readme)
    docs=$(dirname "${BASH_SOURCE[0]}")/../..
    command=$(grep -m1 '^dosbox .*build/dos' "$docs/docs/dos.md")
    [[ -n $command ]] || fail "no dosbox command for build/dos in docs/dos.md"
    while IFS= read -r other; do
      [[ $other == "$command" ]] || fail "the README's dosbox command is not docs/dos.md's: $other"
    done < <(grep '^dosbox .*build/dos' "$docs/README.md")
    echo "docs/dos.md's command: $command"
    mkdir -p "$out/build"
    ln -s "$(realpath "$dos")" "$out/build/dos"
    mkdir -p "$out/home/.dosbox"
    ln -s "$out/cap" "$out/home/.dosbox/capture"  # DOSBox's default: captures in ~/.dosbox/capture
    host_frames
    HOME="$out/home" SDL_AUDIODRIVER=dummy bash -c "cd '$out' && exec $command" >"$out/dosbox.log" 2>&1 &
    dosbox_pid=$!
    window_id=$(timeout 30 xdotool search --sync --onlyvisible --pid "$dosbox_pid" 2>/dev/null | head -n1)
    [[ -n "$window_id" ]] || { cat "$out/dosbox.log"; fail "no DOSBox window appeared"; }
    timeout 10 xdotool windowfocus --sync "$window_id" || fail "cannot focus DOSBox's window"
    wait_for_title
    conf=$out/home/.dosbox/dosbox-0.74-3.conf
    [[ -f $conf ]] || fail "DOSBox wrote no configuration at ~/.dosbox/dosbox-0.74-3.conf: $(find "$out/home" -type f)"
    grep -qx 'cycles=auto' "$conf" || fail "the default configuration does not say cycles=auto"
    key Return
    wait_for_frame 0 359
    title=$(xdotool getwindowname "$window_id")
    [[ $title == *"Cpu speed: max 100% cycles"* ]] || fail "DOSBox's title during the solid part: $title"
    echo "DOSBox's title: $title"
    key ctrl+Pause
    wait_for_exit
    echo "DOSBox closed after Ctrl+Pause"
    ;;
  memory)
    # First the free memory, then LOADFIX takes all but 40 KiB of it: room
    # for the program (about 22 KiB with its data and stack) but not for the
    # 64,000-byte back buffer.
    printf '@ECHO OFF\r\nBREAKKEY > NUL\r\nMEM > MEM.TXT\r\n' >"$out/c/RUN.BAT"
    start_dosbox
    wait_for_exit
    free_kb=$(tr -d '\r' <"$out/c/MEM.TXT" | sed -n 's/^ *\([0-9]*\) Kb free conventional memory.*/\1/p')
    [[ -n $free_kb ]] || fail "cannot read the free conventional memory from MEM"
    take_kb=$((free_kb - 40))
    echo "free conventional memory ${free_kb} KiB, LOADFIX takes $take_kb KiB"
    run_batch "KALVORIN > OUT.TXT" "LOADFIX -F > NUL"
    sed -i "s/^PROBE > BEFORE.TXT/LOADFIX -$take_kb > NUL\r\nPROBE > BEFORE.TXT/" "$out/c/RUN.BAT"
    rm -f "$out/c/MEM.TXT"
    start_dosbox
    wait_for_title
    key Return
    wait_for_exit
    exit_code_is 203
    after_run 13
    report=$(od -An -c "$out/c/OUT.TXT" | tr -s ' ' | tr -d '\n')
    [[ $(wc -c <"$out/c/OUT.TXT") == 33 ]] || fail "standard output holds more than the report: $report"
    grep -qE $'^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r$' "$out/c/OUT.TXT" ||
      fail "standard output is not the report: $report"
    location=$(sed -n 's/^Runtime error 203 at \(....\):\(....\)\..*/\1 \2/p' "$out/c/OUT.TXT")
    segment=${location% *} offset=${location#* }
    echo "report: $(tr -d '\r' <"$out/c/OUT.TXT")"
    # The location: the program's call of the heap, in allocate_back_buffer.
    [[ $segment == 0000 ]] || fail "the report's segment is $segment, not the image's first, 0000"
    address=$(printf '%x' "0x$offset")
    instruction=$(objdump -d -M i8086 --no-show-raw-insn -C "$dos/KALVORIN.elf" | grep -E "^ +$address:")
    [[ $instruction == *"call"*"kalvorin::pc::heap_get"* ]] ||
      fail "the report names $offset, which is not a call of heap_get: $instruction"
    caller=$(objdump -d -C "$dos/KALVORIN.elf" | awk -v a="$address:" '/^[0-9a-f]+ </ {f=$0} $1 == a {print f}')
    [[ $caller == *"allocate_back_buffer"* ]] || fail "the call at $offset is not in allocate_back_buffer: $caller"
    echo "the location $segment:$offset is the call of heap_get in $caller"
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
