#!/usr/bin/env bash
# make uninstall: removes the files that `make install` (cmake --install)
# put in place, as the build's install_manifest.txt lists them (with DESTDIR
# and PREFIX as they were), and then the folders of kalvorin's own that are
# left empty (share/doc/kalvorin, share/kalvorin), and each folder that the
# installation made (install_folders.txt: those that were not there before
# it, as bin or share/zsh/site-functions under a new PREFIX) once it is
# empty; a folder that was there before stays. The lists are removed last,
# so a second run has nothing to do.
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
folders=$build/install_folders.txt
emptied=0
if [[ -f $folders ]]; then
  # The deepest first, so that a folder's own folders go before it.
  while IFS= read -r dir; do
    [[ -d $dir ]] || continue
    if rmdir -- "$dir" 2>/dev/null; then
      echo "uninstall: removed the folder $dir"
      emptied=$((emptied + 1))
    fi
  done < <(grep -v '^$' "$folders" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
fi
rm -f -- "$manifest" "$folders"
echo "uninstall: $removed files and $emptied folders removed"
