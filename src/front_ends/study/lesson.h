// The guided lesson: the study mode set up chapter by chapter, each chapter
// a short text beside the view it speaks of (the frame, the overlays, the
// experiment, the replay's step, the pixel, the corner it opens with). The
// view stays live: from a chapter's start the learner moves along the
// timeline and turns overlays on and off as in the study mode, and the next
// chapter (or the one before) sets its own start again.
//
// A chapter's text is written here, except the figures it quotes from the
// run itself (an experiment's pixels over a whole part), which are measured
// on the timeline when the chapter is shown: docs/lesson.md says each text
// as lesson_chapter_text gives it, and a test holds the two together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/overlay_marks.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

struct LessonChapter {
    const char* title;
    // Lines of at most lesson_line_width characters, separated by '\n'; an
    // empty line between paragraphs.
    const char* text;
    // The study settings it opens with.
    std::int64_t frame = 0;  // study_title for the title
    unsigned overlays = 0;   // StudyOverlay bits
    unsigned experiments = 0;
    int step = -1;  // the sort replay's step (with the sort overlay); -1: the last
    StudyPoint pixel{160, 100};
    int corner = 1;
    // Sets of experiments whose figures over their part follow the text
    // (0: none).
    std::array<unsigned, 3> figures{};
};

inline constexpr std::size_t lesson_line_width = 56;

// The chapters, chapter k at k - 1 (lesson_chapter_count of them).
std::span<const LessonChapter> lesson_chapters();

// Chapter k (1 to lesson_chapter_count).
const LessonChapter& lesson_chapter(int k);

// "chapter 3 of 8: the projection"
std::string lesson_heading(int k);

// Chapter k's text, its figures measured on `timeline`, a line per line.
std::vector<std::string> lesson_chapter_text(const Timeline& timeline, int k);

// The study options chapter k opens with.
StudyOptions lesson_start(int k);

// Chapter k's panel: its heading as the title, then its text.
OverlayPanel lesson_panel(int k, const std::vector<std::string>& text);

}  // namespace kalvorin::front_ends
