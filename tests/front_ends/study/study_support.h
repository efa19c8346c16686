// What the study mode's tests share: timelines of key scripts made once, the
// executable's --dump-frames read back, and a view's pixels read against the
// frame they enlarge.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "front_ends/outputs/frames_folder.h"
#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"
#include "pc_emulated/machine.h"
#include "support/png_file.h"
#include "support/shell_run.h"

namespace kalvorin::testing {

using namespace kalvorin::front_ends;

// The timeline of a key script's run (made once per script).
inline const Timeline& timeline_of(const std::string& keys, std::uint32_t heap_bytes = 600 * 1024) {
    static std::map<std::pair<std::string, std::uint32_t>, Timeline> made;
    const auto key = std::make_pair(keys, heap_bytes);
    auto found = made.find(key);
    if (found == made.end()) {
        const Result<std::vector<ScriptItem>> script = parse_script(keys);
        EXPECT_TRUE(script.ok()) << keys << ": " << script.error().message();
        found = made.emplace(key, run_timeline(script ? *script : std::vector<ScriptItem>{}, heap_bytes)).first;
        prepare_redraws();
    }
    return found->second;
}

// A frame as --dump-frames wrote it: its colour indices (320x200) and its palette.
using DumpedFrame = PngFile;
inline DumpedFrame read_dumped_frame(const std::filesystem::path& path) { return read_png_file(path); }

// Runs the executable; returns its exit code.
inline int run_kalvorin(const std::string& arguments, std::string* err = nullptr) {
    const ShellRun r = run_through_shell(
        arguments, std::filesystem::temp_directory_path() / ("kalvorin-study-err-" + std::to_string(::getpid())));
    if (err != nullptr) *err = r.err;
    return r.exit_code;
}

// The screen colour of a DAC entry, worked out from the rule: v * 255 / 63 rounded.
inline Rgb32 expected_colour(const emulated::DacColour& c) {
    const auto eight = [](int v) { return static_cast<Rgb32>((v * 255 + 31) / 63); };
    return 0xFF000000u | eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
}

// The frame pixel a view pixel falls in, for a picture at `rect` (nearest, no
// smoothing): column floor((x - left) * 320 / width), row likewise.
inline int frame_column(const PixelRect& rect, int x) { return (x - rect.x) * 320 / rect.w; }
inline int frame_row(const PixelRect& rect, int y) { return (y - rect.y) * 200 / rect.h; }

}  // namespace kalvorin::testing
