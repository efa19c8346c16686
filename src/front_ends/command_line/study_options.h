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
    every_overlay = (1u << 7) - 1,
};

// The overlays' names, as --overlay takes them: bit i of StudyOverlay is
// the i-th (the page's script reads them so too).
inline constexpr const char* study_overlay_names[] = {"faces",   "order", "corners", "sort",
                                                      "palette", "pixel", "numbers"};
static_assert(every_overlay == (1u << std::size(study_overlay_names)) - 1, "one name for each overlay");

// The frame --frame names the title by.
inline constexpr std::int64_t study_title = -1;

inline constexpr int study_view_width = 1280;  // the default --view-size
inline constexpr int study_view_height = 960;
inline constexpr int study_view_min_width = 320;
inline constexpr int study_view_min_height = 240;
inline constexpr int study_view_max_side = 4096;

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
};

}  // namespace kalvorin::front_ends
