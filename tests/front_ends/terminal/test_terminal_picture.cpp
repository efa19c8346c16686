// The picture's encoders: what the terminal shows after each frame, by the
// cells or images they write, is the frame's own, whether they wrote it
// whole or only what changed; kitty's image through tmux is the frame's
// pixels, placed by placeholders.
#include <gtest/gtest.h>
#include <sixel/sixel.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/terminal/terminal_kitty.h"
#include "front_ends/terminal/terminal_picture.h"
#include "pc_emulated/vga_palette.h"
#include "played_output.h"

namespace kalvorin::front_ends {
namespace {

using Memory = std::vector<std::uint8_t>;

// A frame: a black background and filled boxes of colours 3, 9 and 15,
// moved across by `shift` pixels.
Memory boxes(int shift) {
    Memory m(64000, 0);
    struct Box {
        int x0, y0, x1, y1;
        std::uint8_t colour;
    };
    for (const Box& b : {Box{40, 30, 150, 120, 3}, Box{120, 60, 230, 170, 9}, Box{200, 20, 260, 90, 15}})
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0 + shift; x < b.x1 + shift; ++x) m[static_cast<std::size_t>(y * 320 + x)] = b.colour;
    return m;
}

std::array<std::uint32_t, 256> colours() {
    std::array<std::uint32_t, 256> c{};
    for (int i = 0; i < 256; ++i)
        c[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
    c[3] = 0xFF00AAAAu;
    c[9] = 0xFF5555FFu;
    c[15] = 0xFFFFFFFFu;
    return c;
}

PictureStyle symbols(SymbolColours colours) {
    PictureStyle s;
    s.kind = PictureKind::symbols;
    s.colours = colours;
    return s;
}

// A terminal's screen as the cells written to it: the cursor's moves, SGR
// and the characters (UTF-8).
struct Screen {
    struct Cell {
        std::string text, sgr;
        bool operator==(const Cell&) const = default;
    };
    std::map<std::pair<int, int>, Cell> cells;  // (row, column), 1-based
    int row = 1, column = 1;
    std::string sgr;

    void feed(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                std::size_t j = i + 2;
                while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) ++j;
                const std::string parameters = s.substr(i + 2, j - i - 2);
                if (s[j] == 'H') {
                    row = std::atoi(parameters.c_str());
                    column = std::atoi(parameters.c_str() + parameters.find(';') + 1);
                } else if (s[j] == 'm') {
                    sgr = parameters == "0" ? "" : sgr + ";" + parameters;  // the attributes set since the reset
                }
                i = j + 1;
                continue;
            }
            const auto c = static_cast<unsigned char>(s[i]);
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            cells[{row, column}] = {s.substr(i, length), effective(sgr)};
            ++column;
            i += length;
        }
    }
    // The colours an SGR run leaves: the last foreground and background set.
    static std::string effective(const std::string& run) {
        std::string fg, bg;
        std::vector<std::string> items;
        std::size_t at = 0;
        while (at < run.size()) {
            std::size_t next = run.find(';', at + 1);
            if (next == std::string::npos) next = run.size();
            items.push_back(run.substr(at + (run[at] == ';' ? 1 : 0), next - at - (run[at] == ';' ? 1 : 0)));
            at = next;
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::string& v = items[k];
            const int n = std::atoi(v.c_str());
            if ((n == 38 || n == 48) && k + 1 < items.size()) {
                const std::size_t count = items[k + 1] == "2" ? 4 : 2;
                std::string colour;
                for (std::size_t e = k + 1; e <= k + count && e < items.size(); ++e) colour += items[e] + ",";
                (n == 38 ? fg : bg) = colour;
                k += count;
            } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                fg = v;
            } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                bg = v;
            }
        }
        return fg + "/" + bg;
    }
};

// A blank shows its background only.
Screen::Cell seen(Screen::Cell cell) {
    if (cell.text == " ") cell.sgr = cell.sgr.substr(cell.sgr.find('/'));
    return cell;
}

std::map<std::pair<int, int>, Screen::Cell> seen(const Screen& s) {
    std::map<std::pair<int, int>, Screen::Cell> out;
    for (const auto& [at, cell] : s.cells) out[at] = seen(cell);
    return out;
}

class SymbolsByTheChange : public ::testing::TestWithParam<SymbolColours> {};

// After frame A, frame B written as what changed shows what B written whole
// on a cleared screen shows, in fewer cells; a frame that repeats writes
// nothing; after invalidate() every cell is written again.
TEST_P(SymbolsByTheChange, ShowWhatTheWholeFrameShows) {
    const TerminalGeometry terminal{200, 60, 10, 20};
    const auto lookup = colours();
    const Memory a = boxes(0), b = boxes(24);
    PictureEncoder changing(symbols(GetParam()), {"TERM=xterm-256color"});
    Screen screen;
    std::string out;
    changing.encode(a.data(), lookup.data(), terminal, out);
    screen.feed(out);
    const std::size_t whole_bytes = out.size();
    out.clear();
    changing.encode(b.data(), lookup.data(), terminal, out);
    screen.feed(out);
    EXPECT_LT(out.size() * 2, whole_bytes) << "frame B was written whole";

    PictureEncoder whole(symbols(GetParam()), {"TERM=xterm-256color"});
    Screen fresh;
    out.clear();
    whole.encode(b.data(), lookup.data(), terminal, out);
    fresh.feed(out);
    EXPECT_EQ(seen(screen), seen(fresh));

    out.clear();
    changing.encode(b.data(), lookup.data(), terminal, out);
    EXPECT_EQ(out, "") << "a frame that repeats wrote something";

    changing.invalidate();
    out.clear();
    changing.encode(b.data(), lookup.data(), terminal, out);
    Screen again;
    again.feed(out);
    EXPECT_EQ(seen(again), seen(fresh));
}
INSTANTIATE_TEST_SUITE_P(Terminal, SymbolsByTheChange,
                         ::testing::Values(SymbolColours::truecolour, SymbolColours::indexed_256,
                                           SymbolColours::indexed_16));

// A colour's box shows as that colour where it fills whole cells: the
// middle of each box is a blank on the colour's look.
TEST(Symbols, ShowEachBoxInItsOwnColour) {
    const TerminalGeometry terminal{80, 25, 10, 20};  // 67x25 cells from column 7
    const auto lookup = colours();
    const Memory a = boxes(0);
    PictureEncoder encoder(symbols(SymbolColours::truecolour), {"TERM=xterm-256color"});
    std::string out;
    encoder.encode(a.data(), lookup.data(), terminal, out);
    Screen screen;
    screen.feed(out);
    struct Probe {
        int x, y;
        const char* sgr;
    };
    // The cell of frame pixel (x, y): column 7 + x * 67 / 320, row 1 + y * 25 / 200.
    for (const Probe& p : {Probe{95, 75, "/2,0,170,170,"}, Probe{190, 150, "/2,85,85,255,"},
                           Probe{245, 40, "/2,255,255,255,"}, Probe{10, 190, "/2,0,0,0,"}}) {
        SCOPED_TRACE(p.sgr);
        const auto cell = seen(screen.cells.at({1 + p.y * 25 / 200, 7 + p.x * 67 / 320}));
        EXPECT_EQ(cell.text, " ");
        EXPECT_EQ(cell.sgr, p.sgr);
    }
}

// The colour a terminal shows for an SGR colour as Screen::effective writes
// it ("5,N," for the 256 colours, "2,R,G,B," for 24-bit, "3N"/"9N"/"4N"/"10N"
// for the sixteen), by xterm's formulas: 16-231 the 6x6x6 cube, 16 + 36 r +
// 6 g + b, each level 0 or 55 + 40 v; 232-255 the greys 8 + 10 n; the
// sixteen as the VGA's text colours (the Linux console's) in the terminal's
// order (black, red, green, yellow, blue, magenta, cyan, white).
std::uint32_t terminal_rgb(const std::string& colour) {
    static constexpr std::uint32_t sixteen[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                                  0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                                  0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    std::vector<int> n;
    for (std::size_t at = 0; at < colour.size();) {
        n.push_back(std::atoi(colour.c_str() + at));
        at = colour.find(',', at);
        if (at == std::string::npos) break;
        ++at;
    }
    if (n.size() >= 4 && n[0] == 2) return static_cast<std::uint32_t>(n[1] << 16 | n[2] << 8 | n[3]);
    if (n.size() >= 2 && n[0] == 5) {
        const int i = n[1];
        if (i < 16) return sixteen[i];
        if (i >= 232) return 0x010101u * static_cast<std::uint32_t>(8 + 10 * (i - 232));
        auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        const int c = i - 16;
        return static_cast<std::uint32_t>(level(c / 36) << 16 | level(c / 6 % 6) << 8 | level(c % 6));
    }
    const int code = n.empty() ? 0 : n[0];
    if (code >= 30 && code <= 37) return sixteen[code - 30];
    if (code >= 90 && code <= 97) return sixteen[code - 90 + 8];
    if (code >= 40 && code <= 47) return sixteen[code - 40];
    if (code >= 100 && code <= 107) return sixteen[code - 100 + 8];
    return 0x000000;
}

// What a cell of the symbols shows where it is all one colour: the
// background of a blank, the foreground of a full block, and the mix of the
// two for a shade symbol (a quarter, a half, three quarters of the
// foreground over the background).
std::uint32_t shown_rgb(const Screen::Cell& cell) {
    const std::size_t slash = cell.sgr.find('/');
    const std::uint32_t fg = terminal_rgb(cell.sgr.substr(0, slash)), bg = terminal_rgb(cell.sgr.substr(slash + 1));
    if (cell.text == " ") return bg;
    const std::map<std::string, int> quarters = {
        {"\xE2\x96\x91", 1}, {"\xE2\x96\x92", 2}, {"\xE2\x96\x93", 3}, {"\xE2\x96\x88", 4}};
    const auto shade = quarters.find(cell.text);
    EXPECT_NE(shade, quarters.end()) << "a cell of one colour shows " << cell.text;
    if (shade == quarters.end()) return 0;
    std::uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
        const auto f = static_cast<int>(fg >> shift & 255), b = static_cast<int>(bg >> shift & 255);
        rgb |= static_cast<std::uint32_t>((f * shade->second + b * (4 - shade->second)) / 4) << shift;
    }
    return rgb;
}

double hue_degrees(std::uint32_t c) {
    const double r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    const double h = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
    return h < 0 ? h + 360 : h;
}
bool is_grey(std::uint32_t c) { return (c >> 16 & 255) == (c >> 8 & 255) && (c >> 8 & 255) == (c & 255); }

class SymbolFaces : public ::testing::TestWithParam<SymbolColours> {};

// The solid part's faces (the DAC's colours 3, 6, 9, 12, 15 and 18 as mode
// 13h loads them: cyan, brown, light blue, light red, white, a dark grey) in
// boxes: each box shows, by the terminal's own palette, a colour of its
// face's hue (within 30 degrees; a grey as a grey), each its own, none black.
TEST_P(SymbolFaces, ShowEachFaceInAColourOfItsHue) {
    const TerminalGeometry terminal{80, 25, 10, 20};  // 67x25 cells from column 7
    const ColourLookup lookup = build_colour_lookup(emulated::default_palette);
    Memory m(64000, 0);
    constexpr int faces[] = {3, 6, 9, 12, 15, 18};
    for (int f = 0; f < 6; ++f)
        for (int y = 10 + f / 3 * 95; y < 95 + f / 3 * 95; ++y)
            for (int x = 5 + f % 3 * 105; x < 105 + f % 3 * 105; ++x)
                m[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(faces[f]);
    PictureEncoder encoder(symbols(GetParam()), {"TERM=xterm-256color"});
    std::string out;
    encoder.encode(m.data(), lookup.data(), terminal, out);
    Screen screen;
    screen.feed(out);
    std::set<std::uint32_t> shown;
    for (int f = 0; f < 6; ++f) {
        const int x = 55 + f % 3 * 105, y = 52 + f / 3 * 95;  // the box's middle
        const std::uint32_t dac = lookup[static_cast<std::size_t>(faces[f])] & 0xFFFFFF;
        SCOPED_TRACE(::testing::Message() << "face colour " << faces[f] << std::hex << " (" << dac << ")");
        const std::uint32_t rgb = shown_rgb(screen.cells.at({1 + y * 25 / 200, 7 + x * 67 / 320}));
        EXPECT_NE(rgb, 0u) << "shown as the background's black";
        EXPECT_TRUE(shown.insert(rgb).second) << "shown as another face is";
        if (is_grey(dac)) {
            EXPECT_TRUE(is_grey(rgb)) << std::hex << rgb;
        } else {
            const double d = std::fabs(hue_degrees(dac) - hue_degrees(rgb));
            EXPECT_LE(std::min(d, 360 - d), 30.0) << std::hex << rgb;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Terminal, SymbolFaces,
                         ::testing::Values(SymbolColours::truecolour, SymbolColours::indexed_256,
                                           SymbolColours::indexed_16));

// --- Sixel ---------------------------------------------------------------------------------------

// The picture the sixel images in `s` make, each decoded by libsixel and put
// at the cell the cursor was moved to before it (cells of `cell_width` x
// `cell_height` pixels), over `picture` (width x height pixels from the cell
// at `origin`); adds the images' pixels to `area`.
void compose_sixel(const std::string& s, std::pair<int, int> origin, int width, std::vector<std::uint32_t>& picture,
                   long& area, int cell_width = 10, int cell_height = 20) {
    int row = 1, column = 1;
    for (std::size_t at = 0; at < s.size();) {
        if (s.compare(at, 2, "\x1b[") == 0) {
            const std::size_t h = s.find_first_not_of("0123456789;", at + 2);
            if (s[h] == 'H') {
                row = std::atoi(s.c_str() + at + 2);
                column = std::atoi(s.c_str() + s.find(';', at) + 1);
            }
            at = h + 1;
        } else if (s.compare(at, 2, "\x1bP") == 0) {
            const std::size_t end = s.find("\x1b\\", at) + 2;
            std::string image = s.substr(at, end - at);
            unsigned char *pixels = nullptr, *palette = nullptr;
            int w = 0, h = 0, n = 0;
            ASSERT_FALSE(
                SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()),
                                              static_cast<int>(image.size()), &pixels, &w, &h, &palette, &n, nullptr)));
            const int x0 = (column - origin.second) * cell_width, y0 = (row - origin.first) * cell_height;
            area += static_cast<long>(w) * h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned char* p = &palette[3 * pixels[y * w + x]];
                    const auto at_pixel = static_cast<std::size_t>((y0 + y) * width + x0 + x);
                    if (x0 + x < width && at_pixel < picture.size())
                        picture[at_pixel] = static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
                }
            std::free(pixels);
            std::free(palette);
            at = end;
        } else {
            ++at;
        }
    }
}

// After frame A, frame B written as the images of what changed makes the
// picture B written whole makes, in less than half its pixels; a frame that
// repeats writes nothing.
TEST(SixelByTheChange, MakesThePictureTheWholeFrameMakes) {
    PictureStyle style;
    style.kind = PictureKind::sixel;
    const TerminalGeometry terminal{200, 60, 10, 20};  // the frame at 4x5: 1280x1000 pixels
    const PicturePlacement p = place_picture(PictureKind::sixel, terminal);
    ASSERT_EQ(p.scale_x, 4);
    const std::pair<int, int> origin{p.top + 1, p.left + 1};
    const auto lookup = colours();
    const Memory a = boxes(0), b = boxes(24);
    PictureEncoder changing(style, {"TERM=xterm-256color"});
    std::string first, second;
    changing.encode(a.data(), lookup.data(), terminal, first);
    changing.encode(b.data(), lookup.data(), terminal, second);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(p.image_width * p.image_height), 0x123456);
    long first_area = 0, second_area = 0;
    compose_sixel(first, origin, p.image_width, shown, first_area);
    compose_sixel(second, origin, p.image_width, shown, second_area);
    EXPECT_EQ(first_area, static_cast<long>(shown.size()));
    EXPECT_LT(second_area * 2, first_area) << "frame B was written whole";

    PictureEncoder whole(style, {"TERM=xterm-256color"});
    std::string fresh;
    whole.encode(b.data(), lookup.data(), terminal, fresh);
    std::vector<std::uint32_t> want(shown.size(), 0x654321);
    long area = 0;
    compose_sixel(fresh, origin, p.image_width, want, area);
    long differ = 0;
    for (std::size_t i = 0; i < want.size(); ++i) differ += want[i] != shown[i];
    EXPECT_EQ(differ, 0);

    std::string again;
    changing.encode(b.data(), lookup.data(), terminal, again);
    EXPECT_EQ(again, "");
}

// One pixel changed where its enlarged copy straddles cells: across, down or
// both. Every cell the copy touches is written again, so that after each
// frame (the pixel set, then cleared) the terminal shows what that frame
// written whole shows, and the copy's own pixels are the new colour.
struct StraddleCase {
    const char* what;
    TerminalGeometry terminal;
    int x, y;  // the frame's pixel
};
void PrintTo(const StraddleCase& c, std::ostream* os) { *os << c.what; }

class SixelStraddle : public ::testing::TestWithParam<StraddleCase> {};

TEST_P(SixelStraddle, WritesEveryCellThePixelsCopyTouches) {
    const StraddleCase& c = GetParam();
    PictureStyle style;
    style.kind = PictureKind::sixel;
    const PicturePlacement p = place_picture(PictureKind::sixel, c.terminal);
    ASSERT_GT(p.scale_x, 0);
    const int cell_w = c.terminal.cell_width, cell_h = c.terminal.cell_height;
    const int x0 = c.x * p.scale_x, x1 = x0 + p.scale_x, y0 = c.y * p.scale_y, y1 = y0 + p.scale_y;
    // The case is what it says: its copy spans two columns of cells, or two rows.
    const bool across = x0 / cell_w != (x1 - 1) / cell_w, down = y0 / cell_h != (y1 - 1) / cell_h;
    ASSERT_TRUE(across || down) << "the pixel's copy lies in one cell";
    ASSERT_EQ(std::string(c.what).find("across") != std::string::npos, across);
    ASSERT_EQ(std::string(c.what).find("down") != std::string::npos, down);

    const std::pair<int, int> origin{p.top + 1, p.left + 1};
    const auto lookup = colours();
    const Memory plain = boxes(0);
    ASSERT_EQ(plain[static_cast<std::size_t>(c.y * 320 + c.x)], 0);
    Memory marked = plain;
    marked[static_cast<std::size_t>(c.y * 320 + c.x)] = 15;  // white on the black background

    PictureEncoder changing(style, {"TERM=xterm-256color"});
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(p.image_width * p.image_height), 0x123456);
    long area = 0;
    for (const Memory* frame : {&plain, static_cast<const Memory*>(&marked), &plain}) {
        SCOPED_TRACE(frame == &marked ? "the pixel set" : "the pixel cleared");
        std::string out;
        changing.encode(frame->data(), lookup.data(), c.terminal, out);
        compose_sixel(out, origin, p.image_width, shown, area, cell_w, cell_h);

        PictureEncoder whole(style, {"TERM=xterm-256color"});
        std::string fresh;
        whole.encode(frame->data(), lookup.data(), c.terminal, fresh);
        std::vector<std::uint32_t> want(shown.size(), 0x654321);
        long whole_area = 0;
        compose_sixel(fresh, origin, p.image_width, want, whole_area, cell_w, cell_h);
        long differ = 0;
        for (std::size_t i = 0; i < want.size(); ++i) differ += want[i] != shown[i];
        EXPECT_EQ(differ, 0) << "pixels differ from the frame written whole";
        const std::uint32_t colour = frame == &marked ? 0xFFFFFF : 0x000000;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ASSERT_EQ(shown[static_cast<std::size_t>(y * p.image_width + x)], colour) << x << "," << y;
    }
}

const StraddleCase straddle_cases[] = {
    // 4x5 in cells of 10x20: pixel 2 covers image columns 8-11, cells 0 and 1.
    {"across", {200, 60, 10, 20}, 2, 4},
    {"across, in the middle of the frame", {200, 60, 10, 20}, 287, 190},
    // 5x6 in cells of 10x22: row 7 covers image rows 42-47, cell rows 1 and 2,
    // more of the second than the first's image takes in, a whole number of
    // sixel bands (its 22 rows written as 24).
    {"down", {200, 60, 10, 22}, 20, 7},
    // 5x6 in cells of 9x22: pixel (1, 7) covers columns 5-9 and rows 42-47.
    {"across and down", {200, 60, 9, 22}, 1, 7},
    // Pixel (316, 194): columns 1580-1584 (cells 175, 176), rows 1164-1169 (52, 53).
    {"across and down, at the frame's right", {200, 60, 9, 22}, 316, 194},
};
INSTANTIATE_TEST_SUITE_P(Terminal, SixelStraddle, ::testing::ValuesIn(straddle_cases));

// --- kitty through tmux ------------------------------------------------------------------------

std::string unwrap_passthrough(const std::string& s, std::string& text) {
    std::string commands;
    for (std::size_t at = 0; at < s.size();) {
        if (s.compare(at, 7, "\x1bPtmux;") != 0) {
            text += s[at++];
            continue;
        }
        std::size_t i = at + 7;
        for (; i + 1 < s.size(); ++i) {
            if (s[i] == '\x1b' && s[i + 1] == '\x1b') {
                commands += '\x1b';
                ++i;
            } else if (s[i] == '\x1b' && s[i + 1] == '\\') {
                break;
            } else {
                commands += s[i];
            }
        }
        at = i + 2;
    }
    return commands;
}

TEST(KittyThroughTmux, PassesTheFramesPixelsOnAndPlacesThemOnce) {
    PictureStyle style;
    style.kind = PictureKind::kitty;
    style.through_tmux = true;
    PictureEncoder encoder(style, {"TERM=tmux-256color"});
    const TerminalGeometry terminal{80, 25, 10, 20};
    const auto lookup = colours();
    const Memory a = boxes(0), b = boxes(24);
    std::string out;
    encoder.encode(a.data(), lookup.data(), terminal, out);
    std::string text;
    const std::string commands = unwrap_passthrough(out, text);
    // The image: one command begun with its keys, chunks of at most 4096
    // bytes, the last with m=0.
    ASSERT_EQ(commands.rfind("\x1b_Ga=T,U=1,q=2,f=24,o=z,i=75,s=320,v=200,c=67,r=25,m=", 0), 0u)
        << commands.substr(0, 80);
    std::string data;
    std::size_t chunks = 0;
    bool last = false;
    for (std::size_t at = 0; at < commands.size(); ++chunks) {
        const std::size_t semicolon = commands.find(';', at), end = commands.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        last = commands.compare(semicolon - 3, 3, "m=0") == 0;
        ASSERT_LE(end - semicolon - 1, 4096u);
        data += commands.substr(semicolon + 1, end - semicolon - 1);
        at = end + 2;
    }
    EXPECT_TRUE(last);
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(terminal_test::kitty_pixels(data, 320, 200, rgb));
    for (std::size_t i = 0; i < 64000; ++i) {
        const std::uint32_t c = lookup[a[i]];
        ASSERT_EQ(rgb[i], c & 0xFFFFFF) << i;
    }
    // The placeholders: 25 rows of 67 cells from column 7, each U+10EEEE (F4 8E BB AE)
    // with its row's and column's diacritics, in colour 75.
    Screen screen;
    screen.feed(text);  // each code point a cell of its own here
    std::size_t placeholders = 0;
    for (const auto& [at, cell] : screen.cells) placeholders += cell.text == "\xF4\x8E\xBB\xAE";
    EXPECT_EQ(placeholders, 67u * 25u);
    // Row 0, column 0: U+0305 twice; row 1, column 2: U+030D, U+030E.
    EXPECT_NE(text.find("\x1b[1;7H\x1b[0;38;5;75m\xF4\x8E\xBB\xAE\xCC\x85\xCC\x85"), std::string::npos);
    EXPECT_NE(text.find("\x1b[2;7H\x1b[0;38;5;75m\xF4\x8E\xBB\xAE\xCC\x8D\xCC\x85\xF4\x8E\xBB\xAE\xCC\x8D\xCC\x8D"
                        "\xF4\x8E\xBB\xAE\xCC\x8D\xCC\x8E"),
              std::string::npos);
    EXPECT_EQ(placeholder_diacritic(0), 0x305u);
    EXPECT_EQ(placeholder_diacritic(1), 0x30Du);
    EXPECT_EQ(placeholder_diacritic(29), 0x36Fu);
    EXPECT_EQ(placeholder_diacritic(296), 0x1D244u);
    EXPECT_EQ(screen.cells.at({1, 7}).text, "\xF4\x8E\xBB\xAE");
    EXPECT_EQ(screen.cells.at({1, 7}).sgr, "5,75,/");

    // The next frame replaces the image only; the same frame again, nothing.
    out.clear();
    encoder.encode(b.data(), lookup.data(), terminal, out);
    text.clear();
    EXPECT_NE(unwrap_passthrough(out, text), "");
    EXPECT_EQ(text, "");
    out.clear();
    encoder.encode(b.data(), lookup.data(), terminal, out);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kalvorin::front_ends
