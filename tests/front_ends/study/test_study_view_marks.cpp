// The view's marks for the pointer and the front end: the colour pointed at
// lit in the picture and ringed in the palette, against the frames the
// executable dumps; and the status line along the view's foot, against the
// font and the view drawn without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/study_canvas.h"
#include "study_support.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

constexpr const char* short_run = "0:Enter 40:Space 75:Space";  // frames 0-39 solid, 40-74 glenz

class StudyViewMarks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/kalvorin-marks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(run_kalvorin("--headless --keys '" + std::string(short_run) + "' --dump-frames '" +
                               (folder_ / "f").string() + "'"),
                  0);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    static DumpedFrame dumped(TimelinePosition n) {
        return read_dumped_frame(folder_ / "f" / frame_name(static_cast<std::uint64_t>(n)));
    }
    static inline fs::path folder_;
};

Rgb32 rgb_of(const png_color& c) {
    return 0xFF000000u | static_cast<Rgb32>(c.red) << 16 | static_cast<Rgb32>(c.green) << 8 | c.blue;
}

// Each channel times `keep` / 256, floored (a shade toward black).
Rgb32 darkened(Rgb32 c, int keep) {
    const auto channel = [&](int shift) { return static_cast<Rgb32>((((c >> shift) & 0xFF) * keep) / 256) << shift; };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

struct LitCase {
    TimelinePosition frame;
    int colour;  // -1: the colour of the frame's pixel 160,100
    int width, height;
};

TEST_F(StudyViewMarks, ThePixelsLitAreExactlyTheFramesPixelsOfTheColourPointedAt) {
    const Timeline& timeline = timeline_of(short_run);
    const LitCase cases[] = {
        {20, 0, 640, 480},    // the background
        {20, -1, 640, 480},   // the face in the middle
        {60, -1, 1000, 600},  // a glenz sum, the picture letter-boxed
        {60, 0, 333, 250},    // the sizes no whole factor
        {60, 250, 640, 480},  // a colour the frame does not use: nothing lit
    };
    for (const LitCase& c : cases) {
        const DumpedFrame frame = dumped(c.frame);
        ASSERT_EQ(frame.pixels.size(), 64000u);
        const int colour = c.colour >= 0 ? c.colour : frame.pixels[100 * 320 + 160];
        StudySettings settings;
        settings.lit = colour;
        const StudyView view = draw_study_view(timeline, c.frame, settings, c.width, c.height);
        const PixelRect& p = view.picture;
        int lit = 0;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const Rgb32 got = view.pixels[static_cast<std::size_t>(y * view.width + x)];
                if (x < p.x || y < p.y || x >= p.x + p.w || y >= p.y + p.h) {
                    ASSERT_EQ(got, 0xFF000000u) << x << "," << y;
                    continue;
                }
                const int index = frame.pixels[static_cast<std::size_t>(frame_row(p, y) * 320 + frame_column(p, x))];
                // Lit, or the frame's colour at a quarter.
                const Rgb32 want = index == colour ? lit_colour : darkened(rgb_of(frame.palette[index]), 64);
                ASSERT_EQ(got, want) << "frame " << c.frame << " colour " << colour << " at " << x << "," << y;
                lit += got == lit_colour ? 1 : 0;
            }
        const auto in_frame = std::count(frame.pixels.begin(), frame.pixels.end(), colour);
        EXPECT_EQ(lit > 0, in_frame > 0) << "frame " << c.frame << " colour " << colour;
    }
}

TEST_F(StudyViewMarks, AColourOutsideThePaletteLightsNothing) {
    const Timeline& timeline = timeline_of(short_run);
    StudySettings settings;
    settings.overlays = every_overlay;
    const StudyView unlit = draw_study_view(timeline, 60, settings, 640, 480);
    for (const int colour : {-1, 256, -100000, 1 << 30}) {
        settings.lit = colour;
        const StudyView view = draw_study_view(timeline, 60, settings, 640, 480);
        EXPECT_EQ(view.pixels, unlit.pixels) << colour;
        EXPECT_EQ(view.text, unlit.text) << colour;
    }
}

TEST_F(StudyViewMarks, ThePaletteRingsAndNamesTheColourPointedAt) {
    const Timeline& timeline = timeline_of(short_run);
    for (const TimelinePosition n : {10, 50}) {
        const DumpedFrame frame = dumped(n);
        for (const int colour : {0, static_cast<int>(frame.pixels[100 * 320 + 160]), 255}) {
            for (const int scale : {1, 2}) {
                StudySettings settings;
                settings.overlays = overlay_palette;
                settings.lit = colour;
                const StudyView view = draw_study_view(timeline, n, settings, 1280 * scale, 960 * scale);
                ASSERT_TRUE(view.palette_grid.has_value());
                const PixelRect& g = *view.palette_grid;
                EXPECT_EQ(palette_colour_at(view, g.x + (colour % 16) * 12 * scale + 5 * scale,
                                            g.y + (colour / 16) * 12 * scale + 5 * scale),
                          colour);
                // The ring: two pixels (at the scale) around the colour's 9x9 swatch.
                const int cx = g.x + (colour % 16) * 12 * scale, cy = g.y + (colour / 16) * 12 * scale;
                const auto ring = [&](int x, int y) {
                    const bool outer = x >= cx - scale && x < cx + 12 * scale && y >= cy - scale && y < cy + 12 * scale;
                    const bool swatch =
                        x >= cx + scale && x < cx + 10 * scale && y >= cy + scale && y < cy + 10 * scale;
                    return outer && !swatch;
                };
                for (int y = g.y - 2 * scale; y < g.y + g.h + 2 * scale; ++y)
                    for (int x = g.x - 2 * scale; x < g.x + g.w + 2 * scale; ++x)
                        ASSERT_EQ(view.pixels[static_cast<std::size_t>(y * view.width + x)] == lit_colour, ring(x, y))
                            << "frame " << n << " colour " << colour << " scale " << scale << " at " << x << "," << y;
                // Its index, its 6-bit and 8-bit values and its pixels in the frame.
                const emulated::DacColour dac = timeline.palette_of(n)[static_cast<std::size_t>(colour)];
                const png_color& rgb = frame.palette[static_cast<std::size_t>(colour)];
                EXPECT_EQ(expected_colour(dac), rgb_of(rgb));
                const std::string want =
                    "lit: colour " + std::to_string(colour) + ", 6-bit " + std::to_string(dac.red) + " " +
                    std::to_string(dac.green) + " " + std::to_string(dac.blue) + ", 8-bit " + std::to_string(rgb.red) +
                    " " + std::to_string(rgb.green) + " " + std::to_string(rgb.blue) + ", " +
                    std::to_string(std::count(frame.pixels.begin(), frame.pixels.end(), colour)) + " pixels\n";
                EXPECT_NE(view.text.find(want), std::string::npos) << want << view.text;
            }
        }
    }
}

// A frame drawn again as the pointer moves (its redraw kept from the view
// before) is the view drawn after another frame, whatever came before.
TEST_F(StudyViewMarks, AFrameDrawnAgainIsTheSameAfterAnyOtherView) {
    const Timeline& timeline = timeline_of(short_run);
    const Timeline& other = timeline_of(default_key_script);
    for (const TimelinePosition n : {20, 60}) {
        StudySettings settings;
        settings.overlays = every_overlay;
        settings.pixel = {150, 90};
        draw_study_view(timeline, n + 1, settings, 320, 240);
        const StudyView after_another = draw_study_view(timeline, n, settings, 640, 480);
        // The same frame before, bare, with another pixel, and in another run.
        StudySettings bare;
        bare.pixel = {10, 10};
        draw_study_view(other, 100, bare, 640, 480);
        draw_study_view(timeline, n, bare, 640, 480);
        const StudyView again = draw_study_view(timeline, n, settings, 640, 480);
        EXPECT_EQ(again.pixels, after_another.pixels) << "frame " << n;
        EXPECT_EQ(again.text, after_another.text) << "frame " << n;
        EXPECT_TRUE(again.exact);
    }
}

// The status band's rows of a view with the status: the text's font pixels
// in the label colour at the view's text scale, from 8 scaled pixels in and
// 4 down; every other pixel the view without the status, shaded.
void expect_status_band(const StudyView& with, const StudyView& under, const std::string& status, int scale) {
    ASSERT_EQ(with.width, under.width);
    ASSERT_EQ(with.height, under.height);
    const int top = with.height - 24 * scale;
    for (int y = top; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const int gx = (x - 8 * scale) / scale, gy = (y - top - 4 * scale) / scale;
            bool set = false;
            if (x >= 8 * scale && y >= top + 4 * scale && gx < 8 * static_cast<int>(status.size()) && gy < 16) {
                const std::uint8_t row =
                    text_font[static_cast<unsigned char>(status[static_cast<std::size_t>(gx / 8)])][gy];
                set = (row >> (7 - gx % 8)) & 1u;
            }
            const std::size_t at = static_cast<std::size_t>(y * with.width + x);
            ASSERT_EQ(with.pixels[at], set ? label_colour : darkened(under.pixels[at], 56)) << x << "," << y;
        }
}

TEST_F(StudyViewMarks, TheStatusLineLiesInItsBandAlongTheFootAndNowhereElse) {
    const Timeline& timeline = timeline_of(short_run);
    const std::string status = "frame 20 of 0-74: solid part, paused, 1x";
    struct Size {
        int width, height, scale;
    };
    for (const Size size : {Size{640, 480, 1}, Size{1000, 600, 1}, Size{2560, 1920, 2}}) {
        StudySettings settings;
        const StudyView without = draw_study_view(timeline, 20, settings, size.width, size.height);
        settings.status = status;
        const StudyView with = draw_study_view(timeline, 20, settings, size.width, size.height);
        expect_status_band(with, without, status, size.scale);
        // Above its band, the view is the view without it; its text too.
        const std::size_t band_start = static_cast<std::size_t>((size.height - 24 * size.scale) * size.width);
        EXPECT_TRUE(std::equal(with.pixels.begin(), with.pixels.begin() + static_cast<std::ptrdiff_t>(band_start),
                               without.pixels.begin()));
        EXPECT_EQ(with.text, without.text);
        EXPECT_EQ(with.text.find(status), std::string::npos);
    }
}

TEST_F(StudyViewMarks, ThePanelAtTheFootMovesUpOffTheStatusLine) {
    // The title's panel stands at the foot: with a status, the band holds the
    // status over the title alone, and the panel is still drawn above it.
    const Timeline& timeline = timeline_of(short_run);
    const std::string status = "the title, paused";
    StudySettings settings;
    const StudyView bare = draw_study_view(timeline, title_position, settings, 640, 480);
    settings.overlays = every_overlay;
    const StudyView panel = draw_study_view(timeline, title_position, settings, 640, 480);
    settings.status = status;
    const StudyView with = draw_study_view(timeline, title_position, settings, 640, 480);
    expect_status_band(with, bare, status, 1);
    EXPECT_NE(with.pixels, bare.pixels);
    EXPECT_EQ(with.text, panel.text);
    // The panel's title, in its own colour (no DAC colour: 224 comes from
    // no 6-bit value), is all there, above the band.
    const auto title_pixels = [](const StudyView& v, int rows) {
        return std::count(v.pixels.begin(), v.pixels.begin() + rows * v.width, Rgb32{0xFFFFE080});
    };
    EXPECT_GT(title_pixels(panel, 480), 100);
    EXPECT_EQ(title_pixels(with, 480 - 24), title_pixels(panel, 480));
}

// A shade mixes each channel as a * (256 - alpha) + b * alpha, shifted
// down 8, inside its rectangle only (clipped to the canvas); black pixels
// and odd widths too, and runs of black.
TEST(StudyCanvasShade, MixesEachChannelInsideTheRectangleOnly) {
    const Rgb32 colours[] = {0xFF4080C0, 0xFF000000};
    for (const Rgb32 colour : colours)
        for (const int alpha : {200, 96, 1, 255}) {
            StudyCanvas canvas(37, 6, 0xFF000000);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 37; ++x)
                    if ((x + y) % 3 != 0 && (x < 10 || x >= 20))
                        canvas.fill({x, y, 1, 1}, 0xFF000000u | static_cast<Rgb32>(x * 7919 + y * 104729));
            const StudyCanvas before = canvas;
            canvas.shade({3, 1, 40, 3}, colour, alpha);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 37; ++x) {
                    Rgb32 want = before.at(x, y);
                    if (x >= 3 && y >= 1 && y < 4) {
                        want = 0xFF000000u;
                        for (const int shift : {16, 8, 0}) {
                            const int a = static_cast<int>((before.at(x, y) >> shift) & 0xFF);
                            const int b = static_cast<int>((colour >> shift) & 0xFF);
                            want |= static_cast<Rgb32>((a * (256 - alpha) + b * alpha) / 256) << shift;
                        }
                    }
                    ASSERT_EQ(canvas.at(x, y), want)
                        << std::hex << colour << std::dec << " alpha " << alpha << " at " << x << "," << y;
                }
        }
}

TEST(StudyViewText, SplitsIntoItsLines) {
    EXPECT_EQ(split_lines("a\nbc\n"), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(split_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split_lines(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace kalvorin::testing
