#!/usr/bin/env bash
# make uninstall: removes the files that `make install` (cmake --install)
# put in place, as the build's install_manifest.txt lists them (with DESTDIR
# and PREFIX as they were), and then the folders of kalvorin's own that are
# left empty (share/doc/kalvorin, share/kalvorin); bin, the manual's and
# bash-completion's folders stay. The list is removed last, so a second run has nothing to do.
#
#   tools/uninstall.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
build=${1:-build/release}
manifest=$build/install_manifest.txt
if [[ ! -f $manifest ]]; then
  echo "uninstall: nothing to remove: no $manifest (make install writes it)"
  exit 0
fi
removed=0
while IFS= read -r file || [[ -n $file ]]; do  # the last line has no line end
  [[ -n $file ]] || continue
  if [[ -e $file || -L $file ]]; then
    rm -f -- "$file"
    echo "uninstall: removed $file"
    removed=$((removed + 1))
  fi
  # Empty folders up to the nearest one named kalvorin, that one too.
  dir=$(dirname -- "$file")
  while [[ $dir == */kalvorin || $dir == */kalvorin/* ]]; do
    rmdir -- "$dir" 2>/dev/null || break
    [[ $dir == */kalvorin ]] && break
    dir=$(dirname -- "$dir")
  done
done <"$manifest"
rm -f -- "$manifest"
echo "uninstall: $removed files removed"
