// The study mode's options: --study and what it shows (which frame, which
// overlays, the view's files and size, the pixel, the replay's step), read
// by the option table (option_table.h) with the other options.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace kalvorin::front_ends {

// The overlays, as sets of them.
enum StudyOverlay : unsigned {
    overlay_faces = 1u << 0,
    overlay_order = 1u << 1,
    overlay_corners = 1u << 2,
    overlay_sort = 1u << 3,
    overlay_palette = 1u << 4,
    overlay_pixel = 1u << 5,
    overlay_numbers = 1u << 6,
    overlay_turn = 1u << 7,
    overlay_side = 1u << 8,
    overlay_curves = 1u << 9,
    overlay_coverage = 1u << 10,
    every_overlay = (1u << 11) - 1,
};

// The overlays' names, as --overlay takes them, each with its bit, in the
// order of their bits (the page's script reads the names so too).
struct StudyOverlayName {
    unsigned bit;
    const char* name;
};
inline constexpr StudyOverlayName study_overlay_names[] = {
    {overlay_faces, "faces"},     {overlay_order, "order"},   {overlay_corners, "corners"},   {overlay_sort, "sort"},
    {overlay_palette, "palette"}, {overlay_pixel, "pixel"},   {overlay_numbers, "numbers"},   {overlay_turn, "turn"},
    {overlay_side, "side"},       {overlay_curves, "curves"}, {overlay_coverage, "coverage"},
};
constexpr bool study_overlay_names_complete() {
    unsigned all = 0, last = 0;
    for (const StudyOverlayName& overlay : study_overlay_names) {
        // One bit each, none twice, in the order of their bits.
        if ((overlay.bit & (overlay.bit - 1)) != 0 || overlay.bit <= last) return false;
        all |= overlay.bit;
        last = overlay.bit;
    }
    return all == every_overlay;
}
static_assert(study_overlay_names_complete(), "one name for each overlay, in the order of their bits");

// The experiments: a frame drawn with one step of the program changed.
enum StudyExperiment : unsigned {
    experiment_no_sort = 1u << 0,        // the faces in their model order, the back-face test kept
    experiment_no_cull = 1u << 1,        // every face filled, in the painter's order
    experiment_nearest_first = 1u << 2,  // the painter's order reversed, the back-face test kept
    experiment_glenz_fill = 1u << 3,     // the glenz faces filled in face order instead of added
    every_experiment = (1u << 4) - 1,
};

// The experiments' names, as --experiment takes them: bit i is the i-th.
inline constexpr const char* study_experiment_names[] = {"no-sort", "no-cull", "nearest-first", "glenz-fill"};
static_assert(every_experiment == (1u << std::size(study_experiment_names)) - 1, "one name for each experiment");

// Why a set of experiments cannot be made together ("" when it can): the
// model order and the reversed painter's order each replace the order, and
// the glenz part's fill has none of the solid part's steps to change.
inline const char* experiment_conflict(unsigned experiments) {
    if ((experiments & experiment_no_sort) != 0 && (experiments & experiment_nearest_first) != 0)
        return "no-sort and nearest-first both replace the painter's order: choose one";
    if ((experiments & experiment_glenz_fill) != 0 && (experiments & ~experiment_glenz_fill) != 0)
        return "glenz-fill changes the glenz part, the others the solid part: choose glenz-fill alone";
    return "";
}

// The frame --frame names the title by.
inline constexpr std::int64_t study_title = -1;

inline constexpr int study_view_width = 1280;  // the default --view-size
inline constexpr int study_view_height = 960;
inline constexpr int study_view_min_width = 320;
inline constexpr int study_view_min_height = 240;
inline constexpr int study_view_max_side = 4096;

// The guided lesson's chapters, numbered from 1 (--chapter; the lesson's
// table, front_ends/study/lesson.h, holds this many).
inline constexpr int lesson_chapter_count = 8;

struct StudyPoint {
    int x = 0;
    int y = 0;
};

struct StudyOptions {
    bool study = false;
    std::int64_t frame = 0;  // study_title for the title
    unsigned overlays = 0;   // StudyOverlay bits
    std::optional<std::string> view;
    std::optional<std::string> view_text;  // the view's text, as its panels say it
    int view_width = study_view_width;
    int view_height = study_view_height;
    std::optional<StudyPoint> pixel;
    std::optional<int> step;
    unsigned experiments = 0;    // StudyExperiment bits
    bool program_frame = false;  // with experiments: the program's own frame shown, the changes marked on it
    // The guided lesson (--lesson): the study mode set up chapter by
    // chapter, starting at `chapter` (1 to lesson_chapter_count).
    bool lesson = false;
    int chapter = 1;
};

// Why the study options cannot be shown together ("" when they can): the
// program's frame is shown instead of an experiment's, so it needs one.
inline const char* study_options_conflict(const StudyOptions& study) {
    if (study.program_frame && study.experiments == 0)
        return "--program-frame shows the program's own frame in place of an experiment's: give it with --experiment";
    return "";
}

}  // namespace kalvorin::front_ends
