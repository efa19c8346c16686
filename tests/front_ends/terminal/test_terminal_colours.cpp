// The terminal colours the DAC's colours take as block symbols in 256 and 16
// colours: the solid part's faces and the glenz part's ramp each their own,
// none the background's black, of their hue, in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/terminal/terminal_colours.h"
#include "pc_emulated/vga_palette.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

// The solid part's faces: colours 3, 6, 9, 12, 15 and 18 of the DAC as mode
// 13h loads it (cyan, brown, light blue, light red, white, a dark grey of
// 8,8,8), and the background, 0.
constexpr int faces[] = {3, 6, 9, 12, 15, 18};

ColourLookup solid_lookup() { return build_colour_lookup(default_palette); }

// The glenz part's DAC: colour i of 0-63 is (i, 0, i) in 6 bits.
ColourLookup glenz_lookup() {
    Palette dac = default_palette;
    for (int i = 0; i < 64; ++i)
        dac[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i)};
    return build_colour_lookup(dac);
}

// Hue in degrees (0 red, 120 green, 240 blue) and saturation (0-1) of 0xRRGGBB.
double hue_of(std::uint32_t c) {
    const double r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    double h = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
    return h < 0 ? h + 360 : h;
}
double saturation_of(std::uint32_t c) {
    const double r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    const double top = std::max({r, g, b}), bottom = std::min({r, g, b});
    return top == 0 ? 0 : (top - bottom) / top;
}
double hue_distance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}
// Relative luminance, linear light.
double luminance_of(std::uint32_t c) {
    auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c >> 16 & 255) + 0.7152 * linear(c >> 8 & 255) + 0.0722 * linear(c & 255);
}

std::array<CellLook, 256> looks_of(SymbolColours mode, const ColourLookup& lookup, const std::vector<int>& used_list) {
    std::array<bool, 256> used{};
    for (int i : used_list) used[static_cast<std::size_t>(i)] = true;
    std::array<CellLook, 256> looks{};
    EXPECT_TRUE(map_colours(mode, lookup.data(), used, looks));
    return looks;
}

TEST(TerminalColours, TheTerminalsPalettesAreTheDocumentedOnes) {
    // The VGA's text colours in the terminal's order, the 6x6x6 cube, the greys.
    EXPECT_EQ(terminal_colour_rgb(5), 0xAA00AAu);
    EXPECT_EQ(terminal_colour_rgb(8), 0x555555u);
    EXPECT_EQ(terminal_colour_rgb(13), 0xFF55FFu);
    EXPECT_EQ(terminal_colour_rgb(16), 0x000000u);
    EXPECT_EQ(terminal_colour_rgb(53), 0x5F005Fu);   // 16 + 36 + 1
    EXPECT_EQ(terminal_colour_rgb(21), 0x0000FFu);   // 16 + 5: blue
    EXPECT_EQ(terminal_colour_rgb(196), 0xFF0000u);  // 16 + 5 * 36: red
    EXPECT_EQ(terminal_colour_rgb(67), 0x5F87AFu);   // 16 + 36 + 2 * 6 + 3
    EXPECT_EQ(terminal_colour_rgb(201), 0xFF00FFu);  // 16 + 5 * 36 + 5
    EXPECT_EQ(terminal_colour_rgb(231), 0xFFFFFFu);
    EXPECT_EQ(terminal_colour_rgb(232), 0x080808u);
    EXPECT_EQ(terminal_colour_rgb(255), 0xEEEEEEu);
}

// In 16 colours the faces of DAC colours 0-15 are the terminal's own colours
// (mode 13h's first sixteen are the CGA's, which the terminal's sixteen are in
// another order), and the dark grey is no longer the background's black.
TEST(TerminalColours, TheSolidFacesIn16ColoursAreTheTerminalsOwnAndTheDarkGreyIsNotBlack) {
    const ColourLookup lookup = solid_lookup();
    const auto looks = looks_of(SymbolColours::indexed_16, lookup, {0, 3, 6, 9, 12, 15, 18});
    struct Case {
        int dac, terminal;
    };
    for (const Case c : {Case{3, 6}, Case{6, 3}, Case{9, 12}, Case{12, 9}, Case{15, 15}}) {
        SCOPED_TRACE(c.dac);
        EXPECT_EQ(looks[static_cast<std::size_t>(c.dac)].shade, 0);
        EXPECT_EQ(looks[static_cast<std::size_t>(c.dac)].background, static_cast<std::uint32_t>(c.terminal));
    }
    EXPECT_EQ(looks[0], (CellLook{0, 0, 0, 0}));
    const CellLook grey = looks[18];
    EXPECT_NE(grey.rgb, 0u) << "the dark grey face is the background";
    EXPECT_EQ(saturation_of(grey.rgb), 0.0) << "the dark grey face has a hue";
    EXPECT_LT(luminance_of(grey.rgb), luminance_of(0x555555)) << "the dark grey face is lighter than dark grey";
}

struct ModeCase {
    const char* what;
    SymbolColours mode;
    bool glenz;
    std::vector<int> used;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.what; }

class FrameColours : public ::testing::TestWithParam<ModeCase> {};

// Each colour in use has a look of its own, not black, of its hue (a grey
// stays grey), and the looks are in the colours' order of lightness.
TEST_P(FrameColours, EachHasALookOfItsOwnOfItsHueInOrder) {
    const ModeCase& c = GetParam();
    const ColourLookup lookup = c.glenz ? glenz_lookup() : solid_lookup();
    std::vector<int> used = c.used;
    used.push_back(0);
    const auto looks = looks_of(c.mode, lookup, used);
    std::set<std::uint32_t> shown;
    std::vector<std::pair<double, double>> order;  // the colour's luminance, its look's
    for (int i : c.used) {
        SCOPED_TRACE(i);
        const std::uint32_t colour = lookup[static_cast<std::size_t>(i)] & 0xFFFFFF;
        const CellLook& look = looks[static_cast<std::size_t>(i)];
        EXPECT_TRUE(shown.insert(look.rgb).second) << "a look shared";
        EXPECT_NE(look.rgb, 0u) << "shown as the background's black";
        if (saturation_of(colour) == 0)
            EXPECT_LT(saturation_of(look.rgb), 0.1);
        else
            EXPECT_LE(hue_distance(hue_of(colour), hue_of(look.rgb)), 30.0);
        if (c.mode == SymbolColours::indexed_16 && look.shade != 0) {
            EXPECT_LT(look.background, 8u) << "a shade over a bright background";
        }
        if (c.mode == SymbolColours::indexed_256) {
            EXPECT_EQ(look.shade, 0);
            EXPECT_GE(look.background, 17u);  // not the themed sixteen, not black
            EXPECT_EQ(look.rgb, terminal_colour_rgb(static_cast<int>(look.background)));
        }
        order.emplace_back(luminance_of(colour), luminance_of(look.rgb));
    }
    std::sort(order.begin(), order.end());
    for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1].second, order[k].second) << k;
}

// The glenz frames' colours: the ramp's 9-54 in steps of 3, as many at once
// as a frame has (the headless run's frames show 11 to 13 of them).
const std::vector<int> glenz_all = {9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54};
const std::vector<int> glenz_frame = {15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45};
const std::vector<int> glenz_few = {15, 21, 24, 27, 30, 36};
const std::vector<int> solid = {3, 6, 9, 12, 15, 18};
INSTANTIATE_TEST_SUITE_P(
    Terminal, FrameColours,
    ::testing::Values(ModeCase{"solid, 256", SymbolColours::indexed_256, false, solid},
                      ModeCase{"solid, 16", SymbolColours::indexed_16, false, solid},
                      ModeCase{"glenz, every ramp colour, 256", SymbolColours::indexed_256, true, glenz_all},
                      ModeCase{"glenz, a frame's eleven, 256", SymbolColours::indexed_256, true, glenz_frame},
                      ModeCase{"glenz, a frame's eleven, 16", SymbolColours::indexed_16, true, glenz_frame},
                      ModeCase{"glenz, six, 16", SymbolColours::indexed_16, true, glenz_few}));

// In 24-bit colour each colour is itself.
TEST(TerminalColours, In24BitColourEachIsItself) {
    const ColourLookup lookup = glenz_lookup();
    const auto looks = looks_of(SymbolColours::truecolour, lookup, {0, 9, 33, 54, 200});
    for (int i : {0, 9, 33, 54, 200})
        EXPECT_EQ(looks[static_cast<std::size_t>(i)], (CellLook{0, lookup[static_cast<std::size_t>(i)] & 0xFFFFFF, 0,
                                                                lookup[static_cast<std::size_t>(i)] & 0xFFFFFF}));
}

// More magentas than 16 colours have: the looks are still of their hue as far
// as they go, and it says so.
TEST(TerminalColours, SaysWhenTheColoursCannotEachHaveALookOfTheirHue) {
    const ColourLookup lookup = glenz_lookup();
    std::array<bool, 256> used{};
    for (int i : glenz_all) used[static_cast<std::size_t>(i)] = true;
    std::array<CellLook, 256> looks{};
    EXPECT_FALSE(map_colours(SymbolColours::indexed_16, lookup.data(), used, looks));
    for (int i : glenz_all) EXPECT_NE(looks[static_cast<std::size_t>(i)].rgb, 0u) << i;
}

}  // namespace
}  // namespace kalvorin::front_ends
