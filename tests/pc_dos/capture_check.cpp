// Checks what the DOS test sees of KALVORIN.EXE in DOSBox.
//
//   capture_check frame CAPTURE.png FRAME_DIR FIRST LAST
//       The capture (a palette PNG as DOSBox writes it) is, pixel index for
//       pixel index, one of FRAME_DIR/frame-NNNNN.png numbered FIRST to LAST
//       (enlarged by a whole factor, if DOSBox enlarged it), and its palette
//       is that frame's palette as DOSBox shows a 6-bit DAC value v:
//       (v << 2) | (v >> 4). The host's frames hold round(v * 255 / 63), from
//       which v is recovered. Prints the number of the frame it matches.
//   capture_check title CAPTURE.png
//       The capture shows the title screen in an 80x25 text mode: whatever
//       DOSBox's font, every cell of one character looks the same, cells of
//       different characters differ, and the blank cells are one colour. The
//       cursor's cell (row 20, column 0) is left out: the cursor blinks.
//   capture_check screen PROBE_OUTPUT title|title-break|break
//       The text rows PROBE.EXE wrote are the title screen, the title screen
//       with "^C" on row 20, or a blank screen (cleared by the switch to mode
//       13h) with "^C" on row 20.
//
// Exit code 0 when it matches, 1 when it does not, 2 on a bad file.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_title.h"

namespace {

struct Indexed {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 256 * 3> palette{};
    int colours = 0;
};

// A palette PNG of 8 bits a pixel, as it stands: indices and palette.
bool read_indexed(const std::string& path, Indexed& image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "capture_check: cannot open %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &colours, &count) != 0) {
            image.width = static_cast<int>(png_get_image_width(png, info));
            image.height = static_cast<int>(png_get_image_height(png, info));
            image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
            std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
            for (int y = 0; y < image.height; ++y)
                rows[static_cast<std::size_t>(y)] = &image.pixels[static_cast<std::size_t>(y * image.width)];
            png_read_image(png, rows.data());
            image.colours = count;
            for (int i = 0; i < count; ++i) {
                image.palette[static_cast<std::size_t>(i * 3)] = colours[i].red;
                image.palette[static_cast<std::size_t>(i * 3 + 1)] = colours[i].green;
                image.palette[static_cast<std::size_t>(i * 3 + 2)] = colours[i].blue;
            }
            ok = true;
        } else {
            std::fprintf(stderr, "capture_check: %s is not an 8-bit palette PNG\n", path.c_str());
        }
    } else {
        std::fprintf(stderr, "capture_check: cannot read %s\n", path.c_str());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// A host palette value round(v * 255 / 63) as DOSBox shows the same v.
std::uint8_t as_dosbox(std::uint8_t host) {
    const int v = (host * 63 + 127) / 255;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

bool matches(const Indexed& capture, const Indexed& frame, int factor) {
    if (capture.colours < frame.colours) return false;
    for (int i = 0; i < frame.colours * 3; ++i) {
        if (capture.palette[static_cast<std::size_t>(i)] != as_dosbox(frame.palette[static_cast<std::size_t>(i)]))
            return false;
    }
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            if (capture.pixels[static_cast<std::size_t>(y * capture.width + x)] !=
                frame.pixels[static_cast<std::size_t>((y / factor) * frame.width + x / factor)])
                return false;
        }
    }
    return true;
}

int check_frame(const std::string& path, const std::string& frames, int first, int last) {
    Indexed capture;
    if (!read_indexed(path, capture)) return 2;
    if (capture.width % 320 != 0 || capture.width / 320 * 200 != capture.height) {
        std::printf("the capture is %dx%d, not mode 13h's 320x200 enlarged by a whole factor\n", capture.width,
                    capture.height);
        return 1;
    }
    const int factor = capture.width / 320;
    for (int n = first; n <= last; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", n);
        Indexed frame;
        if (!read_indexed(frames + name, frame)) return 2;
        if (frame.width != 320 || frame.height != 200) {
            std::fprintf(stderr, "capture_check: frame %d is not 320x200\n", n);
            return 2;
        }
        if (matches(capture, frame, factor)) {
            std::printf("%d\n", n);
            return 0;
        }
    }
    std::printf("the capture matches none of the frames %d-%d\n", first, last);
    return 1;
}

int check_title(const std::string& path) {
    Indexed capture;
    if (!read_indexed(path, capture)) return 2;
    if (capture.width % 80 != 0 || capture.height % 25 != 0 || capture.width < 640) {
        std::printf("the capture is %dx%d, not an 80x25 text screen\n", capture.width, capture.height);
        return 1;
    }
    const int cell_width = capture.width / 80;
    const int cell_height = capture.height / 25;
    const std::string screen = kalvorin::testing::expected_title_screen();
    std::map<char, std::string> look;  // each character's cell, pixel indices row by row
    std::map<std::string, char> seen;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            if (row == 20 && column == 0) continue;
            std::string cell;
            for (int y = 0; y < cell_height; ++y) {
                const std::size_t at =
                    static_cast<std::size_t>((row * cell_height + y) * capture.width + column * cell_width);
                cell.append(reinterpret_cast<const char*>(&capture.pixels[at]), static_cast<std::size_t>(cell_width));
            }
            const char c = screen[static_cast<std::size_t>(row * 81 + column)];
            auto [known, fresh] = look.emplace(c, cell);
            if (!fresh && known->second != cell) {
                std::printf("row %d, column %d: '%c' looks unlike the '%c' before it\n", row, column, c, c);
                return 1;
            }
            auto [other, first] = seen.emplace(cell, c);
            if (!first && other->second != c) {
                std::printf("row %d, column %d: '%c' looks like '%c'\n", row, column, c, other->second);
                return 1;
            }
        }
    }
    const std::string& blank = look[' '];
    if (blank.find_first_not_of(blank[0]) != std::string::npos) {
        std::printf("the blank cells are not of one colour\n");
        return 1;
    }
    std::printf("the title screen, %dx%d cells\n", cell_width, cell_height);
    return 0;
}

int check_screen(const std::string& path, const std::string& kind) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "capture_check: cannot read %s\n", path.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The probe's lines end in CR LF; the text rows follow its four lines
    // of mode, vectors and keys waiting.
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    constexpr std::size_t first_row = 4;
    if (lines.size() != first_row + 25) {
        std::printf("the probe wrote %zu lines, not %zu\n", lines.size(), first_row + 25);
        return 1;
    }
    std::string expected = kalvorin::testing::expected_title_screen();
    if (kind == "break") {
        for (char& c : expected) {
            if (c != '\n') c = ' ';
        }
    }
    if (kind != "title") expected.replace(20 * 81, 2, "^C");
    for (int row = 0; row < 25; ++row) {
        const std::string want = expected.substr(static_cast<std::size_t>(row * 81), 80);
        const std::string& got = lines[first_row + static_cast<std::size_t>(row)];
        if (got != want) {
            std::printf("text row %d is\n  \"%s\", not\n  \"%s\"\n", row, got.c_str(), want.c_str());
            return 1;
        }
    }
    std::printf("the text screen is as expected (%s)\n", kind.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "frame" && argc == 6) return check_frame(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "title" && argc == 3) return check_title(argv[2]);
    if (mode == "screen" && argc == 4 &&
        (std::strcmp(argv[3], "title") == 0 || std::strcmp(argv[3], "title-break") == 0 ||
         std::strcmp(argv[3], "break") == 0))
        return check_screen(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: capture_check frame CAPTURE.png FRAME_DIR FIRST LAST\n"
                 "       capture_check title CAPTURE.png\n"
                 "       capture_check screen PROBE_OUTPUT title|title-break|break\n");
    return 2;
}
