// The block-symbol picture in a capture against the headless run's frames:
// the faces (and in the glenz part the overlaps of faces) told apart.
//
// A cell of the capture shows one colour where it is a blank (its background),
// a full block (its foreground) or a shade (its two colours in that mix); any
// other symbol shows two. The frame's pixels that a cell covers are those
// whose centres fall in it. The frame the capture shows is the one of FIRST-
// LAST under which the capture's one-colour cells agree most with the
// frame's one-colour cells: each colour of the frame taken to the look that
// most of its cells have.
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "terminal_capture.h"
#include "terminal_checks.h"

namespace kalvorin::terminal_test {

namespace {

// The look of a cell that shows one colour, or "" for two.
std::string look_of(const Cell& cell) {
    if (cell.reverse) return "";
    if (cell.text == " " || cell.text == "\xC2\xA0") return cell.background;
    if (cell.text == "\xE2\x96\x88") return cell.foreground;  // full block
    if (cell.text == "\xE2\x96\x91" || cell.text == "\xE2\x96\x92" || cell.text == "\xE2\x96\x93")
        return cell.text + " " + cell.foreground + " on " + cell.background;
    return "";
}

// The colour a terminal shows for a colour of a capture: the 16 as the VGA's,
// 16-231 the cube, 232-255 the greys.
Rgb rgb_of(const std::string& colour) {
    if (colour.starts_with("rgb:")) return static_cast<Rgb>(std::stoul(colour.substr(4), nullptr, 16));
    int index = colour.starts_with("16:")    ? std::stoi(colour.substr(3))
                : colour.starts_with("256:") ? std::stoi(colour.substr(4))
                                             : 0;
    constexpr Rgb sixteen[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    if (index < 16) return sixteen[index];
    if (index < 232) {
        constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        return static_cast<Rgb>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
    }
    const auto grey = static_cast<Rgb>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
}

// What a look shows, its colours mixed as its shade mixes them.
Rgb mixed_rgb(const std::string& look) {
    const std::size_t space = look.find(' ');
    if (space == std::string::npos) return rgb_of(look);
    const std::string shade = look.substr(0, space);
    const double coverage = shade == "\xE2\x96\x91" ? 0.25 : shade == "\xE2\x96\x92" ? 0.5 : 0.75;
    const std::size_t on = look.find(" on ");
    const Rgb over = rgb_of(look.substr(space + 1, on - space - 1)), under = rgb_of(look.substr(on + 4));
    Rgb out = 0;
    for (int shift : {16, 8, 0})
        out |= static_cast<Rgb>(std::lround(coverage * (over >> shift & 255) + (1 - coverage) * (under >> shift & 255)))
               << shift;
    return out;
}

// A hue of magenta: red and blue alike and well above green.
bool magenta(Rgb c) {
    const double r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    const double top = std::max(r, b);
    if (top < 16 || top - g < 0.5 * top) return false;
    double hue = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;  // 0 red, 120 green, -120 blue
    if (hue < 0) hue += 360;
    return hue >= 270 && hue <= 345;
}

}  // namespace

int check_faces(const std::string& capture_path, const std::string& frame_dir, int first, int last, int left, int top,
                int columns, int rows, bool want_magenta) {
    const Lines lines = parse_capture(read_file(capture_path));
    std::vector<std::string> looks(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto y = static_cast<std::size_t>(top + r), x = static_cast<std::size_t>(left + c);
            if (y < lines.size() && x < lines[y].size())
                looks[static_cast<std::size_t>(r * columns + c)] = look_of(lines[y][x]);
        }

    struct Result {
        int frame = -1;
        long agreeing = -1;
        std::map<Rgb, std::map<std::string, int>> counts;  // frame colour -> capture look -> cells
    } best;
    std::vector<Rgb> frame;
    for (int index = first; index <= last; ++index) {
        if (!read_frame(frame_dir, index, frame)) return 2;
        Result result;
        result.frame = index;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::string& look = looks[static_cast<std::size_t>(r * columns + c)];
                if (look.empty()) continue;
                // The frame's pixels whose centres the cell covers: one colour?
                const int x0 = (2 * c * 320 + columns) / (2 * columns),
                          x1 = (2 * (c + 1) * 320 + columns) / (2 * columns);
                const int y0 = (2 * r * 200 + rows) / (2 * rows), y1 = (2 * (r + 1) * 200 + rows) / (2 * rows);
                const Rgb colour = frame[static_cast<std::size_t>(y0 * 320 + x0)];
                bool one = true;
                for (int y = y0; y < y1 && one; ++y)
                    for (int x = x0; x < x1 && one; ++x) one = frame[static_cast<std::size_t>(y * 320 + x)] == colour;
                if (one) ++result.counts[colour][look];
            }
        result.agreeing = 0;
        for (const auto& [colour, by_look] : result.counts) {
            int most = 0;
            for (const auto& [look, n] : by_look) most = std::max(most, n);
            result.agreeing += most;
        }
        if (result.agreeing > best.agreeing) best = result;
    }

    // Each colour of two whole cells or more, and the look most of its cells have.
    int faults = 0;
    std::map<std::string, Rgb> taken;
    std::string said;
    for (const auto& [colour, by_look] : best.counts) {
        int cells = 0, most = 0;
        std::string look;
        for (const auto& [l, n] : by_look) {
            cells += n;
            if (n > most) {
                most = n;
                look = l;
            }
        }
        if (cells < 2) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%06X", colour);
        said += std::string(" ") + name + " as " + look;
        if (const auto other = taken.find(look); other != taken.end()) {
            std::fprintf(stderr, "terminal_check: frame %d: colours %06X and %06X both show as %s\n", best.frame,
                         other->second, colour, look.c_str());
            ++faults;
        }
        taken.emplace(look, colour);
        if (want_magenta && colour != 0 && !magenta(mixed_rgb(look))) {
            std::fprintf(stderr, "terminal_check: frame %d: colour %06X shows as %s (%06X), not magenta\n", best.frame,
                         colour, look.c_str(), mixed_rgb(look));
            ++faults;
        }
        if (most * 10 < cells * 7) {
            std::fprintf(stderr, "terminal_check: frame %d: colour %06X shows as %s in only %d of its %d cells\n",
                         best.frame, colour, look.c_str(), most, cells);
            ++faults;
        }
    }
    if (taken.size() < 2) {
        std::fprintf(stderr, "terminal_check: frame %d: only %zu colours fill whole cells\n", best.frame, taken.size());
        ++faults;
    }
    if (faults != 0) return 1;
    std::printf("frame %d: %zu colours, each its own look:%s\n", best.frame, taken.size(), said.c_str());
    return 0;
}

}  // namespace kalvorin::terminal_test
