#!/usr/bin/env bash
# Builds KALVORIN.EXE and BREAKKEY.COM twice, in two folders, and the test's
# PROBE.EXE beside the first: the two builds must be the same bytes (the build is
# reproducible). The DOS tests run the first.
#
#   build_twice.sh SOURCE_DIR OUT_DIR
set -uo pipefail
src=$1 out=$2
fail() { echo "FAIL: $*"; exit 1; }
export KALVORIN_WERROR=1
rm -rf "$out/dos" "$out/dos-again"
"$src/tools/dos/build.sh" "$out/dos" || fail "the DOS build failed"
"$src/tools/dos/build.sh" "$out/dos-again" || fail "the second DOS build failed"
"$src/tools/dos/build.sh" --probe "$out/dos" || fail "PROBE.EXE did not build"
cmp "$out/dos/KALVORIN.EXE" "$out/dos-again/KALVORIN.EXE" || fail "two builds gave different executables"
cmp "$out/dos/BREAKKEY.COM" "$out/dos-again/BREAKKEY.COM" || fail "two builds gave different BREAKKEY.COM files"
# Every string instruction addresses through ESI and EDI (67h prefix): one
# that takes SI and DI, as GCC's own inline ones do in 16-bit code, would
# miss the planes. objdump names the implicit operands of each.
strings=$(objdump -d -M i8086 "$out/dos/KALVORIN.elf" | grep -E '%(ds|es):\(%e?(si|di)\)' || true)
[[ -n $strings ]] || fail "no string instruction found: the disassembly is not what this test reads"
short=$(grep -E '\(%(si|di)\)' <<<"$strings" || true)
[[ -z $short ]] || fail "string instructions with 16-bit addresses:"$'\n'"$short"
# An MZ header whose sizes are the file's.
size=$(stat -c %s "$out/dos/KALVORIN.EXE")
read -r magic last pages < <(od -An -tu2 -N6 "$out/dos/KALVORIN.EXE")
[[ $magic == 23117 ]] || fail "KALVORIN.EXE does not begin with MZ"
[[ $(( (pages - 1) * 512 + (last == 0 ? 512 : last) )) == "$size" ]] || fail "the MZ header's size is not the file's"
echo "KALVORIN.EXE: $size bytes, the same from both builds"
