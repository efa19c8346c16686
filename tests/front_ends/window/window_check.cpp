// Checks screenshots of the window for the window test.
//
//   window_check title SHOT.png FONT.psf.gz OUT_DIR
//       The shot shows the title screen, 720x400 pixels centred in black:
//       the title lines drawn with the console font in light grey on black,
//       9-pixel cells, the cursor (blinking: either phase) under row 20.
//   window_check frame SHOT.png FRAME_DIR FIRST LAST OUT_DIR
//       The shot is, pixel for pixel, one of the frames FRAME_DIR/frame-NNNNN.png
//       numbered FIRST to LAST, enlarged by a whole factor. Prints its number.
//   window_check picture SHOT.png WxH+X+Y FRAME_DIR FIRST LAST TOLERANCE OUT_DIR
//       The shot of a whole window shows one of those frames in the
//       rectangle WxH+X+Y and black everywhere else. With TOLERANCE 0 the
//       rectangle is the frame enlarged by whole factors, pixel for pixel;
//       otherwise the rectangle shrunk back to 320x200 (each pixel the mean
//       of the block it covers) differs from the frame by at most TOLERANCE
//       levels, on average over its pixels and channels. Prints its number.
//
// Exit code 0 when the shot matches, 1 when it does not (the actual and the
// expected pictures are then written to OUT_DIR), 2 on a bad file.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/expected_title.h"
#include "support/rgb_png.h"

namespace {

using Image = kalvorin::test::RgbImage;

bool read_png(const std::string& path, Image& image) {
    return kalvorin::test::read_rgb_png(path, image, "window_check");
}

void write_png(const std::string& path, const Image& image) { kalvorin::test::write_rgb_png(path, image); }

void keep_pictures(const std::string& out_dir, const std::string& name, const Image& actual, const Image& expected) {
    write_png(out_dir + "/" + name + "-actual.png", actual);
    write_png(out_dir + "/" + name + "-expected.png", expected);
    std::fprintf(stderr, "window_check: pictures kept as %s/%s-actual.png and -expected.png\n", out_dir.c_str(),
                 name.c_str());
}

// --- title ----------------------------------------------------------------------------------

// The title screen's lines, top to bottom.
const auto& title_lines = kalvorin::testing::expected_title_lines;
constexpr int title_line_count = sizeof title_lines / sizeof title_lines[0];

bool read_font(const std::string& path, std::vector<std::uint8_t>& glyphs) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<std::uint8_t> bytes(4 + 256 * 16);
    const int n = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
    if (n != static_cast<int>(bytes.size()) || bytes[0] != 0x36 || bytes[1] != 0x04 || bytes[3] != 16) return false;
    glyphs.assign(bytes.begin() + 4, bytes.end());
    return true;
}

// 80x25 cells of 9x16 pixels; the ninth column repeats the eighth for C0h-DFh.
Image text_screen(const std::vector<std::uint8_t>& font, bool cursor_on) {
    constexpr std::uint32_t grey = 0xAAAAAA, black = 0x000000;
    Image image{720, 400, std::vector<std::uint8_t>(720 * 400 * 3, 0)};
    for (int row = 0; row < 25; ++row) {
        const char* line = row < title_line_count ? title_lines[row] : "";
        for (int column = 0; column < 80; ++column) {
            const auto c = static_cast<std::uint8_t>(column < static_cast<int>(std::strlen(line)) ? line[column] : ' ');
            for (int y = 0; y < 16; ++y) {
                unsigned bits = font[static_cast<std::size_t>(c) * 16 + static_cast<std::size_t>(y)];
                if (cursor_on && row == title_line_count && column == 0 && (y == 13 || y == 14)) bits = 0xFF;
                for (int x = 0; x < 9; ++x) {
                    const bool set = x < 8 ? ((bits >> (7 - x)) & 1) != 0 : (c >= 0xC0 && c <= 0xDF && (bits & 1));
                    image.set(column * 9 + x, row * 16 + y, set ? grey : black);
                }
            }
        }
    }
    return image;
}

long differences(const Image& shot, int left, int top, const Image& expected) {
    long count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const int ex = x - left, ey = y - top;
            const bool inside = ex >= 0 && ey >= 0 && ex < expected.width && ey < expected.height;
            const std::uint32_t want = inside ? expected.at(ex, ey) : 0;
            count += shot.at(x, y) != want;
        }
    return count;
}

int check_title(const std::string& shot_path, const std::string& font_path, const std::string& out_dir) {
    Image shot;
    if (!read_png(shot_path, shot)) return 2;
    std::vector<std::uint8_t> font;
    if (!read_font(font_path, font)) {
        std::fprintf(stderr, "window_check: %s is not a PSF1 8x16 font\n", font_path.c_str());
        return 2;
    }
    if (shot.width < 720 || shot.height < 400) {
        std::fprintf(stderr, "window_check: the shot is %dx%d, smaller than the text screen\n", shot.width,
                     shot.height);
        return 1;
    }
    const int left = (shot.width - 720) / 2, top = (shot.height - 400) / 2;
    long best = -1;
    Image best_expected;
    for (bool cursor : {true, false}) {
        const Image expected = text_screen(font, cursor);
        const long d = differences(shot, left, top, expected);
        if (best < 0 || d < best) {
            best = d;
            best_expected = expected;
        }
    }
    if (best == 0) {
        std::printf("title screen matches\n");
        return 0;
    }
    std::fprintf(stderr, "window_check: %ld pixels differ from the title screen\n", best);
    Image expected_full{shot.width, shot.height, std::vector<std::uint8_t>(shot.rgb.size(), 0)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 720; ++x) expected_full.set(left + x, top + y, best_expected.at(x, y));
    keep_pictures(out_dir, "title", shot, expected_full);
    return 1;
}

// --- frame ----------------------------------------------------------------------------------

int check_frame(const std::string& shot_path, const std::string& frame_dir, int first, int last,
                const std::string& out_dir) {
    Image shot;
    if (!read_png(shot_path, shot)) return 2;
    const int factor = shot.width / 320;
    if (factor < 1 || shot.width != 320 * factor || shot.height != 200 * factor) {
        std::fprintf(stderr, "window_check: the shot is %dx%d, not a whole multiple of 320x200\n", shot.width,
                     shot.height);
        return 1;
    }
    // The shot shrunk back to 320x200; every pixel must be a uniform block.
    Image small{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0)};
    long uneven = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t c = shot.at(x * factor, y * factor);
            small.set(x, y, c);
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) uneven += shot.at(x * factor + dx, y * factor + dy) != c;
        }
    long best = -1;
    int best_index = -1;
    Image best_frame;
    for (int index = first; index <= last; ++index) {
        Image frame;
        if (!kalvorin::test::read_frame_png(frame_dir, index, frame, "window_check")) return 2;
        long d = 0;
        for (std::size_t i = 0; i < frame.rgb.size(); i += 3) d += std::memcmp(&frame.rgb[i], &small.rgb[i], 3) != 0;
        if (best < 0 || d < best) {
            best = d;
            best_index = index;
            best_frame = frame;
        }
        if (d == 0 && uneven == 0) {
            std::printf("frame %d\n", index);
            return 0;
        }
    }
    std::fprintf(stderr,
                 "window_check: the shot is none of frames %d-%d: %ld pixels are not whole %dx%d blocks; the "
                 "nearest frame, %d, differs in %ld of 64000 pixels\n",
                 first, last, uneven, factor, factor, best_index, best);
    Image expected{shot.width, shot.height, std::vector<std::uint8_t>(shot.rgb.size(), 0)};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) expected.set(x, y, best_frame.at(x / factor, y / factor));
    keep_pictures(out_dir, "frame", shot, expected);
    return 1;
}

// --- picture ----------------------------------------------------------------------------------

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

bool parse_rect(const std::string& text, Rect& r) {
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%d+%d+%d%c", &r.w, &r.h, &r.x, &r.y, &end) == 4 && r.w > 0 && r.h > 0;
}

// The rectangle shrunk to 320x200: each pixel the mean of the block of the
// shot it covers.
Image shrink(const Image& shot, const Rect& r) {
    Image small{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int x0 = r.x + x * r.w / 320, x1 = std::max(x0 + 1, r.x + (x + 1) * r.w / 320);
            const int y0 = r.y + y * r.h / 200, y1 = std::max(y0 + 1, r.y + (y + 1) * r.h / 200);
            long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t c = shot.at(sx, sy);
                    sum[0] += c >> 16;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                }
            const long n = static_cast<long>(x1 - x0) * (y1 - y0);
            small.set(x, y,
                      static_cast<std::uint32_t>((sum[0] + n / 2) / n) << 16 |
                          static_cast<std::uint32_t>((sum[1] + n / 2) / n) << 8 |
                          static_cast<std::uint32_t>((sum[2] + n / 2) / n));
        }
    return small;
}

double mean_difference(const Image& a, const Image& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) total += std::abs(a.rgb[i] - b.rgb[i]);
    return static_cast<double>(total) / static_cast<double>(a.rgb.size());
}

int check_picture(const std::string& shot_path, const std::string& rect_text, const std::string& frame_dir, int first,
                  int last, double tolerance, const std::string& out_dir) {
    Image shot;
    if (!read_png(shot_path, shot)) return 2;
    Rect r;
    if (!parse_rect(rect_text, r)) {
        std::fprintf(stderr, "window_check: %s is no WxH+X+Y\n", rect_text.c_str());
        return 2;
    }
    if (r.x < 0 || r.y < 0 || r.x + r.w > shot.width || r.y + r.h > shot.height) {
        std::fprintf(stderr, "window_check: the shot is %dx%d, too small for the picture at %s\n", shot.width,
                     shot.height, rect_text.c_str());
        return 1;
    }
    long lit = 0;  // pixels outside the picture that are not black
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) lit += shot.at(x, y) != 0;
    const bool whole_factors = r.w % 320 == 0 && r.h % 200 == 0;
    if (tolerance == 0 && !whole_factors) {
        std::fprintf(stderr, "window_check: %s is no whole multiple of 320x200\n", rect_text.c_str());
        return 2;
    }
    const Image small = shrink(shot, r);
    long uneven = 0;  // with whole factors: pixels that differ from their block's first
    if (tolerance == 0)
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const int bx = x / (r.w / 320) * (r.w / 320), by = y / (r.h / 200) * (r.h / 200);
                uneven += shot.at(r.x + x, r.y + y) != shot.at(r.x + bx, r.y + by);
            }
    double best = -1;
    int best_index = -1;
    Image best_frame;
    for (int index = first; index <= last; ++index) {
        Image frame;
        if (!kalvorin::test::read_frame_png(frame_dir, index, frame, "window_check")) return 2;
        const double d = mean_difference(frame, small);
        if (best < 0 || d < best) {
            best = d;
            best_index = index;
            best_frame = frame;
        }
    }
    const bool matches = tolerance == 0 ? best == 0 && uneven == 0 : best <= tolerance;
    if (lit == 0 && matches) {
        std::printf("frame %d at %s (mean difference %.2f)\n", best_index, rect_text.c_str(), best);
        return 0;
    }
    std::fprintf(stderr,
                 "window_check: the shot is not frames %d-%d at %s: %ld pixels outside it are not black, %ld "
                 "inside are not whole blocks; the nearest frame, %d, differs by %.2f levels on average "
                 "(allowed: %.2f)\n",
                 first, last, rect_text.c_str(), lit, uneven, best_index, best, tolerance);
    Image expected{shot.width, shot.height, std::vector<std::uint8_t>(shot.rgb.size(), 0)};
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) expected.set(r.x + x, r.y + y, best_frame.at(x * 320 / r.w, y * 200 / r.h));
    keep_pictures(out_dir, "picture", shot, expected);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "title") return check_title(args[1], args[2], args[3]);
    if (args.size() == 6 && args[0] == "frame")
        return check_frame(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()), args[5]);
    if (args.size() == 8 && args[0] == "picture")
        return check_picture(args[1], args[2], args[3], std::atoi(args[4].c_str()), std::atoi(args[5].c_str()),
                             std::atof(args[6].c_str()), args[7]);
    std::fprintf(stderr,
                 "usage: window_check title SHOT.png FONT.psf.gz OUT_DIR\n"
                 "       window_check frame SHOT.png FRAME_DIR FIRST LAST OUT_DIR\n"
                 "       window_check picture SHOT.png WxH+X+Y FRAME_DIR FIRST LAST TOLERANCE OUT_DIR\n");
    return 2;
}
