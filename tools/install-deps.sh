#!/usr/bin/env bash
# Installs the Debian packages of the named lists in tools/packages/ that are
# not installed yet, and only those; without a name, the build list.
#
#   tools/install-deps.sh              what building and running needs
#   tools/install-deps.sh build test   and what the tests add
#   tools/install-deps.sh --all        every list (make check)
#
# apt says nothing but what it installs and any error. Without apt it names
# the missing packages and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[[ ${#lists[@]} -eq 0 ]] && lists=(build)
if [[ ${lists[0]} == --all ]]; then
  lists=()
  for file in "$here"/packages/*.txt; do lists+=("$(basename "$file" .txt)"); done
fi

wanted=()
for list in "${lists[@]}"; do
  file="$here/packages/$list.txt"
  if [[ ! -f $file ]]; then
    echo "install-deps: no package list '$list' in tools/packages/" >&2
    exit 1
  fi
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$file")
done

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: these packages are missing and there is no apt-get to install them: ${missing[*]}" >&2
  exit 1
fi
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update -qq && \
       "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: installing ${missing[*]} failed" >&2
  exit 1
fi
echo "install-deps: installed ${missing[*]}"
