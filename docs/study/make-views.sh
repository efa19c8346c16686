#!/usr/bin/env bash
# The pictures of docs/study.md, each a view of the headless study mode of the
# default run (the same on every machine):
#   docs/study/make-views.sh build/release/kalvorin docs/study
# The test StudyDocs runs this into a folder of its own and checks that every
# picture is the one in docs/study.
set -euo pipefail
kalvorin=${1:?usage: make-views.sh KALVORIN FOLDER}
folder=${2:?usage: make-views.sh KALVORIN FOLDER}
# Wide, for the panels to find room beside the cube.
view() {
  local name=$1
  shift
  "$kalvorin" --headless --study --view-size 1920x1080 --view "$folder/$name.png" "$@"
}
# The window's default size, where most panels fold.
small_view() {
  local name=$1
  shift
  "$kalvorin" --headless --study --view-size 960x720 --view "$folder/$name.png" "$@"
}
view title --frame title --overlay all
view back-faces --frame 100 --overlay faces
view sort-compare --frame 100 --overlay order,sort --step 7
view sort-fill --frame 100 --overlay sort,pixel --pixel 160,100 --step 29
view corners-numbers --frame 100 --overlay corners,numbers
view turn --frame 122 --overlay turn
view side --frame 100 --overlay side
view curves --frame 100 --overlay curves
view glenz-faces --frame 500 --overlay faces,pixel --pixel 160,100
view glenz-add --frame 500 --overlay sort,pixel --pixel 160,100 --step 5
view glenz-palette --frame 500 --overlay palette,pixel --pixel 140,150
view experiment-neither --frame 100 --experiment no-sort,no-cull
view experiment-glenz-fill --frame 500 --experiment glenz-fill
view coverage --frame 500 --overlay coverage,pixel --pixel 160,100
view coverage-solid --frame 122 --overlay coverage,pixel --pixel 170,46
small_view folded --frame 100 --overlay all
