#!/usr/bin/env bash
# Every C++ source and header in the tree is laid out as .clang-format says
# (make format applies it). Prints the files that are not, and fails.
set -euo pipefail
top=$1
cd "$top"
mapfile -t files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' | sort)
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  printf 'not laid out as .clang-format says (run make format): %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
