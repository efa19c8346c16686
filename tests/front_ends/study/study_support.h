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

#include "front_ends/common/frames_folder.h"
#include "front_ends/common/options.h"
#include "front_ends/common/script.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"
#include "pc_emulated/machine.h"

namespace kalvorin::testing {

using namespace kalvorin::front_ends;

// The timeline of a key script's run (made once per script).
inline const Timeline& timeline_of(const std::string& keys, std::uint32_t heap_bytes = 600 * 1024) {
    static std::map<std::pair<std::string, std::uint32_t>, Timeline> made;
    const auto key = std::make_pair(keys, heap_bytes);
    auto found = made.find(key);
    if (found == made.end()) {
        const ParsedScript script = parse_script(keys);
        EXPECT_EQ(script.error, "") << keys;
        found = made.emplace(key, run_timeline(script.items, heap_bytes)).first;
        prepare_redraws();
    }
    return found->second;
}

// A frame as --dump-frames wrote it: its colour indices and its palette.
struct DumpedFrame {
    std::vector<std::uint8_t> pixels;  // 320x200
    std::vector<png_color> palette;
};

inline DumpedFrame read_dumped_frame(const std::filesystem::path& path) {
    DumpedFrame frame;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return frame;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    if (setjmp(png_jmpbuf(reader)) == 0) {
        png_init_io(reader, file);
        png_read_info(reader, info);
        png_colorp colours = nullptr;
        int entries = 0;
        if (png_get_PLTE(reader, info, &colours, &entries) != 0) frame.palette.assign(colours, colours + entries);
        const int width = static_cast<int>(png_get_image_width(reader, info));
        const int height = static_cast<int>(png_get_image_height(reader, info));
        frame.pixels.resize(static_cast<std::size_t>(width * height));
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = frame.pixels.data() + y * width;
        png_read_image(reader, rows.data());
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    return frame;
}

// Runs the executable; returns its exit code.
inline int run_kalvorin(const std::string& arguments, std::string* err = nullptr) {
    const std::string err_path =
        std::filesystem::temp_directory_path() / ("kalvorin-study-err-" + std::to_string(::getpid()));
    const std::string command =
        std::string("'") + KALVORIN_BINARY + "' " + arguments + " >/dev/null 2>'" + err_path + "' </dev/null";
    const int status = std::system(command.c_str());
    if (err != nullptr) {
        FILE* file = std::fopen(err_path.c_str(), "rb");
        err->clear();
        for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;) err->push_back(static_cast<char>(c));
        if (file != nullptr) std::fclose(file);
    }
    std::remove(err_path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
