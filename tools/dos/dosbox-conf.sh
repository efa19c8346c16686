# Sourced by the DOSBox measurement scripts: the machine they run KALVORIN.EXE
# on.
#
#   dosbox_conf CYCLES DRIVE_DIR COMMAND [RENDER_LINE...]
#
# prints a DOSBox 0.74 configuration: Debian's DOSBox with its normal core at
# `cycles=fixed CYCLES`, an S3 VGA, no sound, DRIVE_DIR as drive C:, and an
# autoexec that runs COMMAND there, then closes DOSBox; RENDER_LINEs go into
# [render] (frameskip=0 always).
dosbox_conf() {
  local cycles=$1 drive=$2 command=$3
  shift 3
  printf '%s\n' "[sdl]" "output=surface" "usescancodes=false" "[dosbox]" "machine=svga_s3" \
    "[render]" "frameskip=0" "$@" "[cpu]" "core=normal" "cycles=fixed $cycles" "[mixer]" "nosound=true" \
    "[autoexec]" "mount c \"$drive\"" "c:" "$command" "exit"
}
