#include "front_ends/command_line/option_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/command_line/study_keys.h"
#include "front_ends/command_line/whole_number.h"
#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/quoted.h"
#include "front_ends/picture/picture.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

namespace {

// --- What the options set ---------------------------------------------------------------

template <bool Options::*flag>
Error set_flag(Options& options, const OptionValue&) {
    options.*flag = true;
    return {};
}

template <std::optional<std::string> Options::*member>
Error set_text(Options& options, const OptionValue& value) {
    options.*member = std::string(value.text);
    return {};
}

Error set_scale(Options& options, const OptionValue& value) {
    options.scale = static_cast<int>(*value.number);
    return {};
}

Error set_heap(Options& options, const OptionValue& value) {
    options.heap_bytes = static_cast<std::uint32_t>(*value.number);
    return {};
}

Error set_terminal_mode(Options& options, const OptionValue& value) {
    options.terminal = true;
    options.terminal_mode = std::string(value.text);
    return {};
}

Error set_record(Options& options, const OptionValue& value) {
    const std::string name(value.text);
    if (!record_format_of(name))
        return Error("--record writes a GIF or an MP4: " + quote(name) +
                     " names another format (give it a .gif or an .mp4 name)");
    options.record = name;
    return {};
}

Error set_record_format(Options& options, const OptionValue& value) {
    options.record_format = value.text == record_formats[0] ? RecordFormat::gif : RecordFormat::mp4;
    return {};
}

Error set_completions(Options& options, const OptionValue& value) {
    options.completions = std::string(value.text);
    return {};
}

Error set_study(Options& options, const OptionValue&) {
    options.study.study = true;
    return {};
}

Error set_lesson(Options& options, const OptionValue&) {
    options.study.study = true;
    options.study.lesson = true;
    return {};
}

Error set_chapter(Options& options, const OptionValue& value) {
    options.study.chapter = static_cast<int>(*value.number);
    return {};
}

Error set_frame(Options& options, const OptionValue& value) {
    options.study.frame = value.number ? static_cast<std::int64_t>(*value.number) : study_title;
    return {};
}

// The words --overlay takes: the overlays' names, then all and none.
constexpr auto overlay_words = [] {
    std::array<const char*, std::size(study_overlay_names) + 2> words{};
    for (std::size_t i = 0; i < std::size(study_overlay_names); ++i) words[i] = study_overlay_names[i].name;
    words[words.size() - 2] = "all";
    words[words.size() - 1] = "none";
    return words;
}();

Error set_overlays(Options& options, const OptionValue& value) {
    std::string_view list = value.text;
    for (;;) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view word = list.substr(0, comma);
        for (const StudyOverlayName& overlay : study_overlay_names)
            if (word == overlay.name) options.study.overlays |= overlay.bit;
        if (word == "all") options.study.overlays |= every_overlay;
        if (comma == list.size()) return {};
        list.remove_prefix(comma + 1);
    }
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

Error set_view(Options& options, const OptionValue& value) {
    const std::string name(value.text);
    if (!names_a_png(name))
        return Error("--view writes a PNG: " + quote(name) + " names another format (give it a .png name)");
    options.study.view = name;
    return {};
}

Error set_view_text(Options& options, const OptionValue& value) {
    options.study.view_text = std::string(value.text);
    return {};
}

Error set_view_size(Options& options, const OptionValue& value) {
    options.study.view_width = static_cast<int>(*value.number);
    options.study.view_height = static_cast<int>(value.number2);
    return {};
}

Error set_pixel(Options& options, const OptionValue& value) {
    options.study.pixel = StudyPoint{static_cast<int>(*value.number), static_cast<int>(value.number2)};
    options.study.overlays |= overlay_pixel;
    return {};
}

Error set_step(Options& options, const OptionValue& value) {
    options.study.step = static_cast<int>(*value.number);
    options.study.overlays |= overlay_sort;
    return {};
}

Error set_experiments(Options& options, const OptionValue& value) {
    unsigned experiments = 0;
    std::string_view list = value.text;
    for (;;) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view word = list.substr(0, comma);
        for (std::size_t i = 0; i < std::size(study_experiment_names); ++i)
            if (word == study_experiment_names[i]) experiments |= 1u << i;
        if (comma == list.size()) break;
        list.remove_prefix(comma + 1);
    }
    if (const std::string why = experiment_conflict(experiments); !why.empty())
        return Error("--experiment " + std::string(value.text) + ": " + why);
    options.study.experiments = experiments;
    return {};
}

Error set_program_frame(Options& options, const OptionValue&) {
    options.study.program_frame = true;
    return {};
}

constexpr const char* frame_words[] = {"title"};
constexpr const char* completion_shells[] = {"bash", "zsh"};

// The decimal digits of `first` (then `separator` and those of `second`),
// as text the table can point to: a default said in --help is the one the
// options start from.
template <std::uint64_t first, char separator = 0, std::uint64_t second = 0>
constexpr auto number_text = [] {
    std::array<char, 42> text{};
    std::size_t length = 0;
    const auto append = [&](std::uint64_t n) {
        char digits[20];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0) text[length++] = digits[--count];
    };
    append(first);
    if (separator != 0) {
        text[length++] = separator;
        append(second);
    }
    return text;
}();

// --- The table ----------------------------------------------------------------------------

namespace table {

using enum ValueKind;
using enum HelpSection;

// clang-format off
constexpr OptionRow rows[] = {
    {.name = "--fullscreen", .section = window,
     .help = "start full screen (Alt+Enter toggles it)",
     .reach = window_front_end, .set = set_flag<&Options::fullscreen>},
    {.name = "--scale", .value = "N", .kind = number, .section = window,
     .help = "start with a window N times 320x240 ({low}-{high}), or the\n"
             "largest whole N the screen has room for",
     .needs = "a number", .takes = "a whole number from {low} to {high}", .low = 1, .high = 16,
     .reach = window_front_end, .set = set_scale},
    {.name = "--square-pixels", .section = window,
     .help = "show 320x200 and 720x400 as they are, not shaped 4:3",
     .reach = window_front_end, .set = set_flag<&Options::square_pixels>},
    {.name = "--integer-scale", .section = window,
     .help = "scale by whole factors only",
     .reach = window_front_end, .set = set_flag<&Options::integer_scale>},
    {.name = "--vsync", .section = window,
     .help = "take the retrace from the host screen instead of a\n"
             "70.086 Hz clock",
     .reach = window_front_end, .set = set_flag<&Options::vsync>},

    {.name = "--terminal", .section = terminal,
     .help = "run in this terminal: text as characters, the cube as\n"
             "pixels (sixel, kitty) or as block symbols;\n"
             "Ctrl-\\ is Ctrl-Break",
     .reach = terminal_front_end, .set = set_flag<&Options::terminal>},
    {.name = "--terminal-mode", .value = "MODE", .kind = choice, .section = terminal,
     .help = "auto (the default: what the terminal says it can\n"
             "show), pixels, sixel, kitty, symbols, truecolor, 256\n"
             "or 16 (symbols in that many colours); implies\n"
             "--terminal",
     .needs = "a mode", .takes = "{choices}", .choices = terminal_modes,
     .reach = terminal_front_end, .set = set_terminal_mode},

    {.name = "--headless", .section = headless,
     .help = "run without a window, on a virtual clock: the same\n"
             "result on every machine, keys from the key script",
     .reach = headless_front_end, .set = set_flag<&Options::headless>},

    {.name = "--study", .section = study,
     .help = "the study mode, in the window (in the terminal with\n"
             "--terminal or where no window opens; in the page,\n"
             "index.html#study); with --headless, one view of the\n"
             "run written as a PNG (--view) or as text (--view-text)",
     .not_in_lesson = true, .set = set_study},
    {.name = "--frame", .value = "N", .kind = number, .section = study,
     .help = "the frame to show (first), default 0, or 'title'",
     .needs = "a frame number or 'title'", .takes = "a frame number (from 0) or 'title'", .high = 999'999'999,
     .choices = frame_words, .reach = every_front_end | page_front_end, .needs_study = true, .not_in_lesson = true,
     .set = set_frame},
    {.name = "--overlay", .value = "LIST", .kind = choice_list, .section = study,
     .help = "overlays, separated by commas: faces (outlines, face\n"
             "numbers, the back-face test), order (the painter's\n"
             "order and the depths), corners (rotated and projected),\n"
             "sort (the sort and the drawing replayed step by step),\n"
             "palette (the 256 DAC colours), pixel (one pixel's\n"
             "colour and the faces over it), numbers (the sines,\n"
             "cosines and products of the rotation), turn (the\n"
             "back-face test worked out, arrows along the corners\n"
             "it takes, faces near edge-on marked), side (the\n"
             "corners from above, the eye and the plane, each face's\n"
             "depth sum and painter's place), curves (the faces'\n"
             "turns and depth sums over the run, a click seeks),\n"
             "coverage (how many faces' fills cover each pixel, a map\n"
             "and its legend); all, none",
     .needs = "a list of overlays", .takes = "{choices}, separated by commas", .choices = overlay_words,
     .reach = every_front_end | page_front_end, .needs_study = true, .not_in_lesson = true,
     .set = set_overlays},
    {.name = "--view", .value = "FILE.png", .kind = file, .section = study,
     .help = "with --headless: write the view as an RGB PNG (another\n"
             "extension is refused)",
     .needs = "a file", .reach = headless_front_end, .needs_study = true, .set = set_view},
    {.name = "--view-text", .value = "FILE", .kind = file, .section = study,
     .help = "with --headless: write the view's text, as its panels\n"
             "say it, to FILE ('-': standard output); with --view or\n"
             "alone",
     .needs = "a file", .reach = headless_front_end, .needs_study = true, .set = set_view_text},
    {.name = "--view-size", .value = "WxH", .kind = pair, .section = study,
     .help = "with --headless: the view's size in pixels (default\n"
             "{default}, from {low}x{low2} to {high}x{high2}); the picture\n"
             "keeps 4:3",
     .needs = "a size, WIDTHxHEIGHT", .takes = "WIDTHxHEIGHT, from {low}x{low2} to {high}x{high2}",
     .low = study_view_min_width, .high = study_view_max_side,
     .low2 = study_view_min_height, .high2 = study_view_max_side, .separator = 'x',
     .default_text = number_text<study_view_width, 'x', study_view_height>.data(),
     .reach = headless_front_end, .needs_study = true, .set = set_view_size},
    {.name = "--pixel", .value = "X,Y", .kind = pair, .section = study,
     .help = "the pixel the pixel overlay studies (default 160,100);\n"
             "turns that overlay on",
     .needs = "a point, X,Y", .takes = "X,Y within the 320x200 frame ({low}-{high}, {low2}-{high2})",
     .high = graphics_width - 1, .high2 = graphics_height - 1, .separator = ',',
     .reach = every_front_end | page_front_end, .needs_study = true, .not_in_lesson = true,
     .set = set_pixel},
    {.name = "--step", .value = "K", .kind = number, .section = study,
     .help = "the sort replay's step K (default the last, the frame\n"
             "as presented); turns that overlay on",
     .needs = "a step number", .takes = "a step number from {low} to {high}", .high = 9999,
     .reach = every_front_end | page_front_end, .needs_study = true, .not_in_lesson = true,
     .set = set_step},

    {.name = "--experiment", .value = "LIST", .kind = choice_list, .section = study,
     .help = "the frame drawn with a step of the program changed,\n"
             "the pixels that differ from its own frame marked:\n"
             "no-sort (faces in model order), no-cull (every face\n"
             "filled), nearest-first (the painter's order reversed),\n"
             "or in the glenz part glenz-fill (faces filled, not\n"
             "added); two combine: no-sort,no-cull and\n"
             "no-cull,nearest-first",
     .needs = "a list of experiments", .takes = "{choices}, separated by commas",
     .choices = study_experiment_names, .reach = every_front_end | page_front_end, .needs_study = true,
     .not_in_lesson = true, .set = set_experiments},
    {.name = "--program-frame", .section = study,
     .help = "with --experiment: the program's own frame shown, the\n"
             "pixels the experiment changes marked on it (the key W)",
     .reach = every_front_end | page_front_end, .needs_study = true,
     .not_in_lesson = true, .set = set_program_frame},

    {.name = "--lesson", .section = study,
     .help = "the guided lesson: the study mode set up chapter by\n"
             "chapter, each a short text beside the view it speaks\n"
             "of (Tab, Shift+Tab: the next, the one before); where\n"
             "--study runs (in the page, index.html#lesson), and\n"
             "with --headless one chapter's view (--view,\n"
             "--view-text)",
     .set = set_lesson},
    {.name = "--chapter", .value = "N", .kind = number, .section = study,
     .help = "the lesson's chapter to open, {low}-{high} (default 1)",
     .needs = "a chapter number", .takes = "a chapter number from {low} to {high}", .low = 1,
     .high = lesson_chapter_count, .reach = every_front_end | page_front_end, .needs_study = true,
     .needs_lesson = true, .set = set_chapter},

    {.name = "--keys", .value = "SCRIPT", .kind = text,
     .help = "items N:KEY separated by white space: KEY is typed once\n"
             "N frames have been presented (0: before the program\n"
             "starts); in the window and the terminal on the real\n"
             "clock, beside your own keys. KEY is a printable\n"
             "character or Enter, Esc, Space, Tab, Backspace,\n"
             "F1-F10, Up, Down, Left, Right, Home, End, PgUp, PgDn,\n"
             "Ins, Del, Ctrl-A-Ctrl-Z, Ctrl-Break (the names in\n"
             "any case).\n"
             "Headless default: \"{default}\".",
     .needs = "a key script", .default_text = default_key_script, .set = set_text<&Options::keys>},
    {.name = "--stats",
     .help = "at exit, report the frames presented and the time\n"
             "they took on standard error",
     .not_in_study = headless_front_end, .set = set_flag<&Options::stats>},
    {.name = "--dump-text", .value = "FILE", .kind = file,
     .help = "write the text screen (25 lines of 80) each time the\n"
             "program waits for a key in text mode",
     .needs = "a file", .set = set_text<&Options::dump_text>},
    {.name = "--dump-frames", .value = "DIR", .kind = folder,
     .help = "write every presented frame as DIR/frame-NNNNN.png\n"
             "(indexed colour); a DIR that already holds such\n"
             "files is refused, never mixed",
     .needs = "a folder", .set = set_text<&Options::dump_frames>},
    {.name = "--record", .value = "FILE", .kind = file,
     .help = "record the presented frames at the real pace:\n"
             "FILE.gif as an animated GIF of every other frame;\n"
             "FILE.mp4 (or a name without extension: -,\n"
             "/dev/stdout, a FIFO) as H.264 video of every frame,\n"
             "each pixel 4x4 (1280x800, shown 4:3), a fragmented\n"
             "MP4 when written to -, a pipe or a device (another\n"
             "extension is refused; binary output to a terminal\n"
             "too)",
     .needs = "a file", .set = set_record},
    {.name = "--format", .value = "FORMAT", .kind = choice,
     .help = "with --record: {choices}, the format of a name without\n"
             "extension (default mp4; --format gif for a GIF on -)",
     .needs = "a format", .takes = "{choices}", .choices = record_formats, .set = set_record_format},
    {.name = "--lossless",
     .help = "with --record FILE.mp4: 320x200 in RGB, lossless\n"
             "H.264 that gives back every pixel exactly",
     .set = set_flag<&Options::lossless>},
    {.name = "--heap", .value = "BYTES", .kind = number,
     .help = "free conventional memory (default {default}, at most\n"
             "{high})",
     .needs = "a number of bytes", .takes = "a number of bytes from {low} to {high}", .high = emulated::max_heap_bytes,
     .default_text = number_text<default_heap_bytes>.data(), .reach = every_front_end | page_front_end, .set = set_heap},
    {.name = "--completions", .value = "SHELL", .kind = choice,
     .help = "print the script that completes these options and\n"
             "their values in SHELL (bash or zsh), as make install\n"
             "and the package install them",
     .needs = "a shell", .takes = "{choices}", .choices = completion_shells, .answers = true,
     .set = set_completions},
    {.name = "--help", .answers = true, .alias = "-h", .set = set_flag<&Options::help>},
    {.name = "--version", .help = "", .answers = true, .set = set_flag<&Options::version>},
};
// clang-format on

}  // namespace table

using table::rows;

// --- --help -------------------------------------------------------------------------------

constexpr const char* help_start =
    "usage: kalvorin [WINDOW OPTION]... [OPTION]...   the demo in a window\n"
    "       kalvorin --terminal [TERMINAL OPTION]... [OPTION]...\n"
    "                                   the demo in this terminal\n"
    "       kalvorin --headless [OPTION]...           no window, a virtual clock\n"
    "       kalvorin --study [STUDY OPTION]... [WINDOW OPTION]... [OPTION]...\n"
    "                                   the study mode in a window\n"
    "       kalvorin --terminal --study [STUDY OPTION]... [OPTION]...\n"
    "                                   the study mode in this terminal\n"
    "       kalvorin --headless --study --view FILE.png [STUDY OPTION]... [OPTION]...\n"
    "                                   one view of the study mode\n"
    "       kalvorin [--terminal] --lesson [--chapter N] [OPTION]...\n"
    "                                   the guided lesson, chapter by chapter\n"
    "       kalvorin --headless --lesson --chapter N --view FILE.png [OPTION]...\n"
    "                                   one chapter's view\n"
    "       kalvorin --help | --version | --completions SHELL\n"
    "\n"
    "Shows a text title screen, then a cube rotating in 320x200 with 256 colours:\n"
    "first solid (faces sorted by depth, back faces removed), then glenz (every\n"
    "face added into a black-to-magenta ramp). A key ends the title and each\n"
    "part; the pace is the 70.086 Hz of a VGA screen.\n";

// Each section's paragraph: the lines before its options and after them.
struct SectionText {
    HelpSection section;
    const char* heading;
    const char* note;
    const char* more_note = "";
};
constexpr SectionText section_texts[] = {
    {HelpSection::window, "Window options (the window is the default):\n",
     "  Alt+S writes a screenshot (kalvorin-NNNN.png in the current folder);\n"
     "  Ctrl+Pause or Ctrl+Scroll Lock is Ctrl-Break; closing the window ends\n"
     "  the program as Ctrl-Break does.\n"},
    {HelpSection::terminal,
     "Terminal options (the terminal is the default where no display can be\n"
     "opened and standard input and output are a terminal; a window option\n"
     "is then refused as with --terminal):\n",
     "  With NO_COLOR set (and not empty), the terminal's own text (the study\n"
     "  mode's text and status line) takes no colour; the picture keeps its\n"
     "  colours, which are what it shows.\n"},
    {HelpSection::headless, "", ""},
    {HelpSection::study,
     "The study mode: the run as a timeline, the title and every frame numbered\n"
     "as --dump-frames numbers them, any frame drawn again by the program's own\n"
     "procedures, with overlays that show its numbers:\n",
     "  The run is the one its key script makes (on the virtual clock, before\n"
     "  the study mode shows it); a view is written whatever the run's exit\n"
     "  code. --dump-frames, --dump-text and --record write that run's outputs,\n"
     "  as without --study.\n"
     "  The study mode's keys, in the window, the terminal and the page:\n",
     study_key_list},
    {HelpSection::every, "Options of every front end:\n", ""},
};

constexpr const char* help_end =
    "A value may also be joined to its option: --heap=64000. Each option with a\n"
    "value is given once; -- ends the options, and nothing may follow it. A key\n"
    "script's N is at most 6055456, a day of refreshes.\n"
    "\n"
    "FILE - is standard output (refused in the terminal, which is drawn\n"
    "there); a recording or a PNG is refused on a terminal, and a folder on\n"
    "-. An output that is a symbolic link writes the file it points to; a\n"
    "file replaced keeps its permissions; a FIFO without a reader is waited\n"
    "for, said after a second. A frame folder another run is writing into is\n"
    "refused. A run that fails removes the files it had written.\n"
    "\n"
    "Exit codes: 0 normal end; 1 an output cannot be written or no display;\n"
    "2 bad command line; 3 headless: the key script is used up while the\n"
    "program waits for a key, or while a part looks for one and finds none\n"
    "(the part would never end); 200 run-time error 200 (division by zero);\n"
    "203 run-time error 203 (heap exhausted); 255 Ctrl-Break.\n";

// The column an option's text starts at.
constexpr std::size_t help_column = 21;

// "a, b, c or d"
std::string choice_text(std::span<const char* const> choices) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i];
    }
    return text;
}

// The rows of one section, as --help lists them.
std::string section_options(HelpSection section) {
    std::string text;
    std::string names;  // of the rows listed on this line so far
    for (const OptionRow& row : rows) {
        if (row.section != section) continue;
        if (!names.empty()) names += ", ";
        names += row.name;
        if (row.value != nullptr) names += std::string(" ") + row.value;
        if (row.help == nullptr) continue;  // on the next row's line
        std::string line = "  " + names;
        names.clear();
        const std::string help = fill_in(row, row.help);
        if (help.empty()) {
            text += line + "\n";
            continue;
        }
        line.append(line.size() + 2 <= help_column ? help_column - line.size() : 2, ' ');
        for (std::size_t start = 0; start < help.size();) {
            const std::size_t end = std::min(help.find('\n', start), help.size());
            if (start > 0) line.assign(help_column, ' ');
            text += line + help.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return text;
}

// Folds ASCII letters to lower case.
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The edits from a to b: letters added, left out, changed, and two
// neighbours swapped (the optimal string alignment distance), in any case.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * width);
    for (std::size_t i = 0; i <= a.size(); ++i) d[i * width] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            std::size_t best =
                std::min({d[(i - 1) * width + j] + 1, d[i * width + j - 1] + 1, d[(i - 1) * width + j - 1] + change});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                best = std::min(best, d[(i - 2) * width + j - 2] + 1);
            d[i * width + j] = best;
        }
    return d[a.size() * width + b.size()];
}

std::string_view without_dashes(std::string_view name) {
    while (name.starts_with('-')) name.remove_prefix(1);
    return name;
}

// The line that refuses `text` as the row's value.
Error refused(const OptionRow& row, std::string_view text) {
    return Error(std::string(row.name) + " takes " + fill_in(row, row.takes) + ", not " + quote(text));
}

bool is_choice(const OptionRow& row, std::string_view word) {
    return std::find(row.choices.begin(), row.choices.end(), word) != row.choices.end();
}

}  // namespace

std::span<const OptionRow> option_table() { return rows; }

const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : rows)
        if (name == row.name || (row.alias != nullptr && name == row.alias)) return &row;
    return nullptr;
}

const OptionRow* closest_option(std::string_view name) {
    const std::string_view given = without_dashes(name);
    const OptionRow* closest = nullptr;
    std::size_t best = 3;  // more than two edits: not close
    bool tied = false;
    for (const OptionRow& row : rows) {
        const std::string_view option = without_dashes(row.name);
        const std::size_t distance = edit_distance(given, option);
        if (distance > 2 || distance * 3 > option.size()) continue;
        if (distance < best) {
            best = distance;
            closest = &row;
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    return tied ? nullptr : closest;
}

std::string fill_in(const OptionRow& row, std::string_view text) {
    std::string filled;
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        filled += text.substr(0, open);
        if (open == std::string_view::npos) break;
        text.remove_prefix(open);
        const std::size_t close = text.find('}');
        const std::string_view field = text.substr(0, close + 1);
        if (field == "{low}")
            filled += std::to_string(row.low);
        else if (field == "{high}")
            filled += std::to_string(row.high);
        else if (field == "{low2}")
            filled += std::to_string(row.low2);
        else if (field == "{high2}")
            filled += std::to_string(row.high2);
        else if (field == "{choices}")
            filled += choice_text(row.choices);
        else if (field == "{default}" && row.default_text != nullptr)
            filled += row.default_text;
        else
            filled += field;  // not a field: as it is
        text.remove_prefix(field.size());
    }
    return filled;
}

Error read_option(const OptionRow& row, const std::optional<std::string_view>& value, Options& options) {
    OptionValue read;
    if (row.kind != ValueKind::none) {
        const bool needs_text = row.kind == ValueKind::file || row.kind == ValueKind::folder;
        if (!value || (needs_text && value->empty())) return Error(std::string(row.name) + " needs " + row.needs);
        // Standard output takes one file's bytes, never a folder of files.
        if (row.kind == ValueKind::folder && *value == standard_output_name)
            return Error(std::string(row.name) + " writes a folder of files, which standard output (-) cannot " +
                         "hold: name a folder (./- for one named -)");
        read.text = *value;
    }
    switch (row.kind) {
    case ValueKind::none:
    case ValueKind::text:
    case ValueKind::file:
    case ValueKind::folder: break;
    case ValueKind::number:
        if (!is_choice(row, read.text)) {
            read.number = whole_number(read.text, row.high);
            if (!read.number || *read.number < row.low) return refused(row, read.text);
        }
        break;
    case ValueKind::pair: {
        const std::size_t at = read.text.find(row.separator);
        if (at == std::string_view::npos) return refused(row, read.text);
        read.number = whole_number(read.text.substr(0, at), row.high);
        const std::optional<std::uint64_t> second = whole_number(read.text.substr(at + 1), row.high2);
        if (!read.number || !second || *read.number < row.low || *second < row.low2) return refused(row, read.text);
        read.number2 = *second;
        break;
    }
    case ValueKind::choice:
        if (!is_choice(row, read.text)) return refused(row, read.text);
        break;
    case ValueKind::choice_list:
        for (std::string_view list = read.text;;) {
            const std::size_t comma = std::min(list.find(','), list.size());
            if (!is_choice(row, list.substr(0, comma))) return refused(row, read.text);
            if (comma == list.size()) break;
            list.remove_prefix(comma + 1);
        }
        break;
    }
    return row.set(options, read);
}

std::string usage_text() {
    std::string text = help_start;
    for (const SectionText& section : section_texts)
        text +=
            std::string("\n") + section.heading + section_options(section.section) + section.note + section.more_note;
    return text + "\n" + help_end;
}

}  // namespace kalvorin::front_ends
