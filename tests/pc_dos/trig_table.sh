#!/usr/bin/env bash
# The trigonometric table KALVORIN.EXE builds equals the host's: the same
# sources compiled as the DOS build compiles them (386 code, x87 arithmetic
# at 53-bit precision, the sine from FSIN), run here on the host processor's
# own x87, against the host program's table.
#
#   trig_table.sh HOST_TRIG_DUMP SOURCE_DIR OUT_DIR
set -uo pipefail
host_dump=$1 src=$2 out=$3
fail() { echo "FAIL: $*"; exit 1; }
command -v g++ >/dev/null || fail "g++ is missing"
mkdir -p "$out"
g++ -std=c++20 -m32 -march=i386 -mfpmath=387 -O2 -fno-builtin -DKALVORIN_X87_TABLE -I"$src/src" \
    "$src/tests/pc_dos/trig_dump.cpp" "$src/src/geometry/trig.cpp" "$src/src/geometry/rounding.cpp" \
    "$src/src/pc_dos/sin.cpp" -o "$out/trig_dump_x87" ||
  fail "cannot build the x87 table (g++-multilib, in tools/packages/dos.txt, gives -m32)"
"$host_dump" >"$out/host.txt" || fail "the host's table dump failed"
"$out/trig_dump_x87" >"$out/x87.txt" || fail "the x87 table dump failed"
[[ $(wc -l <"$out/host.txt") == 361 ]] || fail "the host's table does not have 361 entries"
diff "$out/host.txt" "$out/x87.txt" || fail "the x87 table differs from the host's"
echo "the x87 table equals the host's in all 361 entries"
