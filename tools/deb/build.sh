#!/usr/bin/env bash
# make deb: builds the Debian package from debian/ with dpkg-buildpackage
# (debhelper), in a copy of the source tree, so that the build leaves nothing
# in the clone; then checks it with lintian, which must report no error.
#
#   tools/deb/build.sh [OUT_DIR]        (default build/deb)
#
# Writes OUT_DIR/kalvorin_VERSION_ARCH.deb (and its .buildinfo and
# .changes, and the debug symbols' package); the copy is OUT_DIR/source.
# JOBS (default all the cores) compiles that many files at once. The tools
# are in tools/packages/deb.txt, the build's in debian/control (make deb
# installs both).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$here/build/deb}")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { echo "deb: $tool is missing (tools/packages/deb.txt)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/source"
# The files of the source tree: git's (tracked, and new ones it does not
# ignore) in a clone, else everything but build/.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$out/source"
else
  tar -C "$here" --exclude=./build -cf - . | tar -xf - -C "$out/source"
fi

(cd "$out/source" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "deb: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2
  exit 1
}
# dpkg-buildpackage writes beside the source tree.
changes=$(find "$out" -maxdepth 1 -name 'kalvorin_*.changes' | head -n1)
deb=$(find "$out" -maxdepth 1 -name 'kalvorin_*.deb' | head -n1)
[[ -n $deb && -n $changes ]] || { echo "deb: dpkg-buildpackage wrote no package" >&2; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$changes" | tee "$out/lintian.txt" ||
  { echo "deb: lintian found errors in $deb" >&2; exit 1; }
echo "deb: $deb ($(stat -c %s "$deb") bytes; lintian: $(grep -c '^E:' "$out/lintian.txt" || true) errors, $(grep -c '^W:' "$out/lintian.txt" || true) warnings)"
