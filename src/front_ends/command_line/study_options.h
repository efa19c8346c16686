// The command line of the study mode: --study and what it shows (which
// frame, which overlays, the view's file and size, the pixel, the replay's
// step). Parsed with the other options (options.h), checked here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

struct StudyOverlayName {
    StudyOverlay overlay;
    const char* name;  // as --overlay takes it
};
inline constexpr StudyOverlayName study_overlay_names[] = {
    {overlay_faces, "faces"},     {overlay_order, "order"}, {overlay_corners, "corners"}, {overlay_sort, "sort"},
    {overlay_palette, "palette"}, {overlay_pixel, "pixel"}, {overlay_numbers, "numbers"},
};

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
    int view_width = study_view_width;
    int view_height = study_view_height;
    std::optional<StudyPoint> pixel;
    std::optional<int> step;
};

// Whether `option` (its name, without a value) is one of the study mode's.
bool is_study_option(const std::string& option);

// The front ends a study option reaches (FrontEnds bits), 0 for another option.
unsigned study_option_reach(const std::string& option);

// Reads one study option into `study`; `value` fetches the option's value
// (false when there is none). Returns the one-line error, empty when good.
std::string parse_study_option(const std::string& option, const std::function<bool(std::string&)>& value,
                               StudyOptions& study);

// The checks across options once all are read (`given`: the options named
// on the command line, in order; `front_end`: the one chosen, of FrontEnds):
// a study option without --study, and what has no meaning with it.
std::string check_study_options(const StudyOptions& study, const std::vector<std::string>& given, unsigned front_end);

// The study part of --help: the options and the keys.
std::string study_usage_text();

// "faces,order" for those overlays.
std::string overlay_list(unsigned overlays);

}  // namespace kalvorin::front_ends
