#!/usr/bin/env bash
# The pictures of docs/lesson.md, each chapter's view as the headless lesson
# writes it for the default run (the same on every machine):
#   docs/lesson/make-pictures.sh build/release/kalvorin docs/lesson
# The test LessonDocs runs this into a folder of its own and checks that every
# picture is the one in docs/lesson.
set -euo pipefail
kalvorin=${1:?usage: make-pictures.sh KALVORIN FOLDER}
folder=${2:?usage: make-pictures.sh KALVORIN FOLDER}
# As many chapters as --help says --chapter takes ("1-8").
count=$("$kalvorin" --help | sed -n 's/.*the lesson.s chapter to open, 1-\([0-9]*\).*/\1/p')
[[ -n $count ]] || { echo "make-pictures.sh: --help names no chapters" >&2; exit 1; }
# Wide, for the chapter's text to lie beside the cube.
for ((chapter = 1; chapter <= count; ++chapter)); do
  "$kalvorin" --headless --lesson --chapter "$chapter" --view-size 1920x720 --view "$folder/chapter-$chapter.png"
done
