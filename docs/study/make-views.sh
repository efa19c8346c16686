#!/usr/bin/env bash
# The pictures of docs/study.md, each a view of the headless study mode of the
# default run (the same on every machine):
#   docs/study/make-views.sh build/release/kalvorin docs/study
# The test StudyDocs runs this into a folder of its own and checks that every
# picture is the one in docs/study.
set -euo pipefail
kalvorin=${1:?usage: make-views.sh KALVORIN FOLDER}
folder=${2:?usage: make-views.sh KALVORIN FOLDER}
view() {
  local name=$1
  shift
  "$kalvorin" --headless --study --view-size 960x720 --view "$folder/$name.png" "$@"
}
# Wider, for the panel to lie beside the cube.
wide_view() {
  local name=$1
  shift
  "$kalvorin" --headless --study --view-size 1920x720 --view "$folder/$name.png" "$@"
}
view title --frame title --overlay all
view back-faces --frame 100 --overlay faces
view sort-compare --frame 100 --overlay order,sort --step 7
view sort-fill --frame 100 --overlay sort,pixel --pixel 160,100 --step 29
view corners-numbers --frame 100 --overlay corners,numbers
wide_view turn --frame 122 --overlay turn
view glenz-faces --frame 500 --overlay faces,pixel --pixel 160,100
view glenz-add --frame 500 --overlay sort,pixel --pixel 160,100 --step 5
view glenz-palette --frame 500 --overlay palette,pixel --pixel 140,150
view experiment-neither --frame 100 --experiment no-sort,no-cull
view experiment-glenz-fill --frame 500 --experiment glenz-fill
wide_view coverage --frame 500 --overlay coverage,pixel --pixel 160,100
wide_view coverage-solid --frame 122 --overlay coverage,pixel --pixel 170,46
