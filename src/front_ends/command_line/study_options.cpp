#include "front_ends/command_line/study_options.h"

#include <algorithm>
#include <cctype>

#include "front_ends/command_line/options.h"
#include "front_ends/outputs/output_file.h"
#include "front_ends/command_line/study_keys.h"

namespace kalvorin::front_ends {

namespace {

// The study options and the front ends they reach: the study mode is shown
// in the window and the terminal; a view is written as a file by --headless.
struct StudyOptionReach {
    const char* option;
    unsigned front_ends;
};
constexpr StudyOptionReach study_option_reaches[] = {
    {"--study", every_front_end},   {"--frame", every_front_end},        {"--overlay", every_front_end},
    {"--view", headless_front_end}, {"--view-size", headless_front_end}, {"--pixel", every_front_end},
    {"--step", every_front_end},
};

// A whole number of at most `limit`, in decimal digits alone.
bool parse_number(const std::string& text, std::int64_t limit, std::int64_t& value) {
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

// Two numbers joined by `separator`, each within its range.
bool parse_pair(const std::string& text, char separator, std::int64_t low_a, std::int64_t high_a, std::int64_t low_b,
                std::int64_t high_b, int& a, int& b) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    std::int64_t first = 0, second = 0;
    if (!parse_number(text.substr(0, at), high_a, first) || !parse_number(text.substr(at + 1), high_b, second))
        return false;
    if (first < low_a || second < low_b) return false;
    a = static_cast<int>(first);
    b = static_cast<int>(second);
    return true;
}

std::string overlay_names_text() {
    std::string names;
    for (const StudyOverlayName& entry : study_overlay_names) names += std::string(entry.name) + ", ";
    return names + "all or none";
}

bool parse_overlays(const std::string& text, unsigned& overlays) {
    overlays = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, end - start);
        bool known = false;
        for (const StudyOverlayName& entry : study_overlay_names)
            if (name == entry.name) {
                overlays |= entry.overlay;
                known = true;
            }
        if (name == "all") overlays |= every_overlay;
        if (!known && name != "all" && name != "none") return false;
        start = end + 1;
    }
    return true;
}

// Whether a file name ends in .png, in any case (written out, without
// std::filesystem, as the page compiles the options too).
bool names_a_png(const std::string& path) {
    if (path == standard_output_name) return true;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

}  // namespace

bool is_study_option(const std::string& option) { return study_option_reach(option) != 0; }

unsigned study_option_reach(const std::string& option) {
    for (const StudyOptionReach& reach : study_option_reaches)
        if (option == reach.option) return reach.front_ends;
    return 0;
}

std::string parse_study_option(const std::string& option, const std::function<bool(std::string&)>& value,
                               StudyOptions& study) {
    std::string text;
    if (option == "--study") {
        study.study = true;
    } else if (option == "--frame") {
        std::int64_t frame = 0;
        if (!value(text)) return "--frame needs a frame number or 'title'";
        if (text == "title") {
            study.frame = study_title;
        } else if (parse_number(text, 999'999'999, frame)) {
            study.frame = frame;
        } else {
            return "--frame takes a frame number (from 0) or 'title', not '" + text + "'";
        }
    } else if (option == "--overlay") {
        if (!value(text)) return "--overlay needs a list of overlays";
        unsigned overlays = 0;
        if (!parse_overlays(text, overlays))
            return "--overlay takes " + overlay_names_text() + ", separated by commas, not '" + text + "'";
        study.overlays |= overlays;
    } else if (option == "--view") {
        if (!value(text) || text.empty()) return "--view needs a file";
        if (!names_a_png(text)) return "--view writes a PNG: '" + text + "' names another format (give it a .png name)";
        study.view = text;
    } else if (option == "--view-size") {
        if (!value(text)) return "--view-size needs a size, WIDTHxHEIGHT";
        if (!parse_pair(text, 'x', study_view_min_width, study_view_max_side, study_view_min_height,
                        study_view_max_side, study.view_width, study.view_height))
            return "--view-size takes WIDTHxHEIGHT, from " + std::to_string(study_view_min_width) + "x" +
                   std::to_string(study_view_min_height) + " to " + std::to_string(study_view_max_side) + "x" +
                   std::to_string(study_view_max_side) + ", not '" + text + "'";
    } else if (option == "--pixel") {
        if (!value(text)) return "--pixel needs a point, X,Y";
        StudyPoint point;
        if (!parse_pair(text, ',', 0, 319, 0, 199, point.x, point.y))
            return "--pixel takes X,Y within the 320x200 frame (0-319, 0-199), not '" + text + "'";
        study.pixel = point;
        study.overlays |= overlay_pixel;
    } else if (option == "--step") {
        std::int64_t step = 0;
        if (!value(text)) return "--step needs a step number";
        if (!parse_number(text, 9999, step)) return "--step takes a step number from 0 to 9999, not '" + text + "'";
        study.step = static_cast<int>(step);
        study.overlays |= overlay_sort;
    }
    return {};
}

std::string check_study_options(const StudyOptions& study, const std::vector<std::string>& given, unsigned front_end) {
    for (const std::string& option : given) {
        if (study.study && option == "--stats" && front_end == headless_front_end)
            return "--stats has no meaning with --headless --study";
        if (!study.study && is_study_option(option)) return option + " has no meaning without --study";
    }
    return {};
}

std::string overlay_list(unsigned overlays) {
    std::string list;
    for (const StudyOverlayName& entry : study_overlay_names)
        if ((overlays & entry.overlay) != 0) {
            if (!list.empty()) list += ',';
            list += entry.name;
        }
    return list.empty() ? "none" : list;
}

std::string study_usage_text() {
    return std::string(
               "The study mode: the run as a timeline, the title and every frame numbered\n"
               "as --dump-frames numbers them, any frame drawn again by the program's own\n"
               "procedures, with overlays that show its numbers:\n"
               "  --study            the study mode, in the window (in the terminal with\n"
               "                     --terminal or where no window opens; in the page,\n"
               "                     index.html#study); with --headless, one view of the\n"
               "                     run written as a PNG (--view)\n"
               "  --frame N          the frame to show (first), default 0, or 'title'\n"
               "  --overlay LIST     overlays, separated by commas: faces (outlines, face\n"
               "                     numbers, the back-face test), order (the painter's\n"
               "                     order and the depths), corners (rotated and projected),\n"
               "                     sort (the sort and the drawing replayed step by step),\n"
               "                     palette (the 256 DAC colours), pixel (one pixel's\n"
               "                     colour and the faces over it), numbers (the sines,\n"
               "                     cosines and products of the rotation); all, none\n"
               "  --view FILE.png    with --headless: write the view as an RGB PNG (another\n"
               "                     extension is refused)\n"
               "  --view-size WxH    with --headless: the view's size in pixels (default\n"
               "                     1280x960, from 320x240 to 4096x4096); the picture\n"
               "                     keeps 4:3\n"
               "  --pixel X,Y        the pixel the pixel overlay studies (default 160,100);\n"
               "                     turns that overlay on\n"
               "  --step K           the sort replay's step K (default the last, the frame\n"
               "                     as presented); turns that overlay on\n"
               "  The run is the one its key script makes (on the virtual clock, before\n"
               "  the study mode shows it); a view is written whatever the run's exit\n"
               "  code. --dump-frames, --dump-text and --record write that run's outputs,\n"
               "  as without --study.\n"
               "  The study mode's keys, in the window, the terminal and the page:\n") +
           study_key_list;
}

}  // namespace kalvorin::front_ends
