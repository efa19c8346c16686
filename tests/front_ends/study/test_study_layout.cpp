// The view's layout: no panel over the cube's lit pixels, over another panel
// or over the status line's band, at the sizes a window, a terminal and a
// page give, with every overlay (each alone and all together), the key list
// and the status line, in both parts and at the title; the key list's lines
// within its box; a panel with no room folded to its title, the view's text
// whole; and the cube's footprint, which the layout keeps clear of, holding
// every lit pixel of every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/experiment.h"
#include "front_ends/study/study_layout.h"
#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

constexpr Rgb32 title_colour = 0xFFFFE080;  // the panels' titles: no DAC colour (224 comes of no 6-bit value)

// A picture's lit pixels: every colour index but 0, the background.
struct LitPicture {
    int w = 320, h = 200;
    std::vector<std::uint8_t> lit;  // w * h
    bool at(int x, int y) const { return lit[static_cast<std::size_t>(y * w + x)] != 0; }
};

LitPicture lit_frame(const Timeline& timeline, TimelinePosition n, unsigned experiments = 0) {
    LitPicture out;
    out.lit.assign(64000, 0);
    FramePicture picture;
    FrameFacts facts;
    EXPECT_TRUE(redraw_frame(timeline, n, picture, facts)) << n;
    for (std::size_t i = 0; i < picture.size(); ++i) out.lit[i] = picture[i] != 0;
    if (experiments != 0) {
        const ExperimentFrame changed = draw_experiment_frame(timeline, n, experiments);
        for (std::size_t i = 0; i < picture.size(); ++i) out.lit[i] |= changed.picture[i] != 0;
    }
    return out;
}

LitPicture lit_title(const Timeline& timeline) {
    LitPicture out{text_width, text_height, {}};
    out.lit.assign(static_cast<std::size_t>(text_width) * text_height, 0);
    const TitleScreen& title = *timeline.title;
    render_text_indices(TextView{title.cells.data(), title.cursor_column, title.cursor_row, true}, out.lit.data());
    return out;
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const PixelRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
bool within(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The first lit pixel of `picture` that a view pixel of `rect` shows (as the
// view enlarges it at `at`: view column x shows column (x - left) * w / width),
// if any: "x,y".
std::string lit_under(const LitPicture& picture, const PixelRect& at, const PixelRect& rect) {
    const int x0 = std::max(rect.x, at.x), x1 = std::min(rect.x + rect.w, at.x + at.w);
    const int y0 = std::max(rect.y, at.y), y1 = std::min(rect.y + rect.h, at.y + at.h);
    if (x0 >= x1 || y0 >= y1) return {};
    const int c0 = (x0 - at.x) * picture.w / at.w, c1 = (x1 - 1 - at.x) * picture.w / at.w;
    const int r0 = (y0 - at.y) * picture.h / at.h, r1 = (y1 - 1 - at.y) * picture.h / at.h;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (picture.at(c, r)) return std::to_string(c) + "," + std::to_string(r);
    return {};
}

// What every view's panels keep to; `what` says which view it is.
void expect_laid_out(const StudyView& view, const LitPicture& lit, const StudySettings& settings,
                     const std::string& what) {
    const int scale = study_text_scale(view.width, view.height);
    const PixelRect whole{0, 0, view.width, view.height};
    if (settings.status.empty()) {
        EXPECT_EQ(view.status_band.h, 0) << what;
    } else {
        EXPECT_EQ(view.status_band, (PixelRect{0, view.height - 24 * scale, view.width, 24 * scale})) << what;
    }
    for (std::size_t i = 0; i < view.panels.size(); ++i) {
        const StudyPanelRect& panel = view.panels[i];
        const std::string which = what + ", panel '" + panel.title + "'";
        EXPECT_TRUE(within(panel.rect, whole)) << which;
        EXPECT_FALSE(overlap(panel.rect, view.status_band)) << which << " covers the status line";
        const std::string under = lit_under(lit, view.picture, panel.rect);
        EXPECT_EQ(under, "") << which << " covers the lit pixel " << under;
        for (std::size_t j = i + 1; j < view.panels.size(); ++j)
            EXPECT_FALSE(overlap(panel.rect, view.panels[j].rect))
                << which << " covers '" << view.panels[j].title << "'";
    }
    if (view.palette_grid) {
        EXPECT_FALSE(overlap(*view.palette_grid, view.status_band)) << what << ": the palette covers the status line";
        EXPECT_TRUE(std::any_of(view.panels.begin(), view.panels.end(),
                                [&](const StudyPanelRect& p) { return within(*view.palette_grid, p.rect); }))
            << what << ": the palette's colours lie outside its panel";
    }
    // Every title's pixel lies in a panel: none runs out of its box.
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            if (view.pixels[static_cast<std::size_t>(y * view.width + x)] == title_colour) {
                const bool boxed = std::any_of(view.panels.begin(), view.panels.end(),
                                               [&](const StudyPanelRect& p) { return inside(p.rect, x, y); });
                ASSERT_TRUE(boxed) << what << ": a title's pixel outside every panel at " << x << "," << y;
            }
}

struct Size {
    int width, height;
};
// The smallest window, the window's default, the headless default, a wide
// screen (the picture letter-boxed), a wider one and a tall one.
constexpr Size sizes[] = {{640, 480}, {960, 720}, {1280, 960}, {1920, 1080}, {2560, 1080}, {800, 1200}};

// Every overlay bit there is, each alone, then all of them.
std::vector<unsigned> overlay_sets() {
    std::vector<unsigned> sets;
    for (std::size_t i = 0; i < std::size(study_overlay_names); ++i) sets.push_back(1u << i);
    sets.push_back(every_overlay);
    return sets;
}

TEST(StudyLayout, NoPanelCoversTheCubeAnotherPanelOrTheStatusLine) {
    const Timeline& timeline = default_run();
    // Both parts, the cube at its widest (frame 100), near edge-on (122), the
    // parts' ends and the title.
    for (const TimelinePosition n :
         {TimelinePosition{0}, TimelinePosition{100}, TimelinePosition{122}, TimelinePosition{359},
          TimelinePosition{360}, TimelinePosition{500}, TimelinePosition{719}, title_position}) {
        const unsigned experiments = n == title_position ? 0u
                                     : n < 360           ? experiment_no_sort | experiment_no_cull
                                                         : experiment_glenz_fill;
        const LitPicture lit = n == title_position ? lit_title(timeline) : lit_frame(timeline, n, experiments);
        for (const Size size : sizes)
            for (const unsigned overlays : overlay_sets())
                for (const int extras : {0, 1, 2}) {
                    StudySettings settings;
                    settings.overlays = overlays;
                    settings.pixel = {150, 90};
                    settings.keys = extras != 0;
                    if (extras != 0) settings.status = "solid  frame 100 of 0-719  1x paused  angles x 200 y 40 z 100";
                    if (extras == 2) settings.experiments = experiments;
                    if (extras == 2) settings.lit = 9;
                    const StudyView view = draw_study_view(timeline, n, settings, size.width, size.height);
                    expect_laid_out(view, lit, settings,
                                    "frame " + std::to_string(n) + " at " + std::to_string(size.width) + "x" +
                                        std::to_string(size.height) + ", overlays " + std::to_string(overlays) +
                                        (settings.keys ? ", keys" : "") +
                                        (settings.experiments != 0 ? ", an experiment" : ""));
                    if (HasFatalFailure()) return;
                }
    }
}

// The picture in the source's own shape, or a whole multiple of it: the
// panels keep clear of the cube wherever the picture lies.
TEST(StudyLayout, NoPanelCoversTheCubeOfAPictureOfAnotherShape) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {TimelinePosition{100}, TimelinePosition{500}, title_position}) {
        const LitPicture lit = n == title_position ? lit_title(timeline) : lit_frame(timeline, n);
        for (const Size size : sizes)
            for (const bool square : {false, true}) {
                StudySettings settings;
                settings.overlays = every_overlay;
                settings.keys = true;
                settings.status = "glenz  frame 500 of 0-719  1x paused  angles x 280 y 200 z 140";
                settings.square_pixels = square;
                settings.integer_scale = !square;
                const StudyView view = draw_study_view(timeline, n, settings, size.width, size.height);
                expect_laid_out(view, lit, settings,
                                "frame " + std::to_string(n) + " at " + std::to_string(size.width) + "x" +
                                    std::to_string(size.height) + (square ? ", square pixels" : ", whole multiple"));
                if (HasFatalFailure()) return;
            }
    }
}

// The key list alone: every pixel it changes lies in its box (or its parts'
// boxes, where it is split down the sides), and where the view has room it
// is there, not folded, beside the frame's cube.
TEST(StudyLayout, TheKeyListsLinesLieWithinItsBox) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {TimelinePosition{100}, TimelinePosition{500}, title_position})
        for (const Size size : sizes) {
            StudySettings settings;
            const StudyView without = draw_study_view(timeline, n, settings, size.width, size.height);
            settings.keys = true;
            const StudyView with = draw_study_view(timeline, n, settings, size.width, size.height);
            const std::string what =
                "frame " + std::to_string(n) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
            ASSERT_FALSE(with.panels.empty()) << what;
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * with.width + x);
                    if (with.pixels[at] == without.pixels[at]) continue;
                    const bool boxed = std::any_of(with.panels.begin(), with.panels.end(),
                                                   [&](const StudyPanelRect& p) { return inside(p.rect, x, y); });
                    ASSERT_TRUE(boxed) << what << ": the key list drew at " << x << "," << y;
                }
            int parts = 0;
            for (const StudyPanelRect& panel : with.panels) {
                EXPECT_EQ(panel.title.rfind("keys", 0), 0u) << what << ": " << panel.title;
                if (panel.title == "keys" || panel.title.rfind("keys (", 0) == 0) parts += !panel.folded;
            }
            // From 1280x960 up it finds room beside every frame's cube.
            if (n != title_position && size.width >= 1280) {
                EXPECT_GT(parts, 0) << what << ": the key list is folded";
                EXPECT_TRUE(std::none_of(with.panels.begin(), with.panels.end(), [](const StudyPanelRect& p) {
                    return p.folded;
                })) << what;
            }
        }
}

// Where a panel finds no room it is folded to its title, and says so; the
// view's text is the whole of every panel's at every size.
TEST(StudyLayout, APanelWithNoRoomFoldsToItsTitleAndTheTextKeepsItAll) {
    const Timeline& timeline = default_run();
    StudySettings settings;
    settings.overlays = every_overlay;
    const StudyView small = draw_study_view(timeline, 100, settings, 640, 480);
    const StudyView wide = draw_study_view(timeline, 100, settings, 1920, 1080);
    EXPECT_EQ(small.text, wide.text);
    const auto folded = [](const StudyView& v) {
        return std::count_if(v.panels.begin(), v.panels.end(), [](const StudyPanelRect& p) { return p.folded; });
    };
    EXPECT_GT(folded(small), 0);
    EXPECT_LT(folded(wide), folded(small));
    for (const StudyPanelRect& panel : small.panels) {
        if (!panel.folded) continue;
        EXPECT_NE(panel.title.find(" (folded"), std::string::npos) << panel.title;
        EXPECT_EQ(panel.rect.h, 16 + 2 * 4) << panel.title << ": a folded panel is its title's line";
        // Its title, before the note (or cut short), begins a line of the view's text.
        std::string title = panel.title.substr(0, panel.title.find(" (folded"));
        if (title.size() > 3 && title.compare(title.size() - 3, 3, "...") == 0) title.resize(title.size() - 3);
        EXPECT_TRUE(small.text.rfind(title, 0) == 0 || small.text.find("\n" + title) != std::string::npos) << title;
    }
    // From the window's default size up, every panel drawn is there, whole
    // or folded: the header and every overlay's but the faces' (its text is
    // its labels) and the curves' second (the list of frames, text only).
    for (const Size size : {Size{960, 720}, Size{1280, 960}, Size{1920, 1080}}) {
        const StudyView view = draw_study_view(timeline, 100, settings, size.width, size.height);
        EXPECT_EQ(view.panels.size(), std::size(study_overlay_names)) << size.width << "x" << size.height;
    }
}

// The footprint the layout keeps clear of holds every lit pixel: each
// frame's own (with every experiment that changes its part, whose faces lie
// within the same corners), and the whole run's, which the panels keep clear
// of while the view plays.
TEST(StudyLayout, TheCubesFootprintHoldsEveryLitPixelOfEveryFrame) {
    const Timeline& timeline = default_run();
    ASSERT_EQ(timeline.frame_count(), 720);
    const StudyFootprint& run = run_study_footprint(timeline);
    long held = 0;
    for (TimelinePosition n = 0; n < timeline.frame_count(); ++n) {
        FramePicture picture;
        FrameFacts facts;
        ASSERT_TRUE(redraw_frame(timeline, n, picture, facts));
        const StudyFootprint own = frame_study_footprint(facts.screen);
        std::vector<const FramePicture*> pictures{&picture};
        std::vector<ExperimentFrame> changed;
        if (n % 45 == 0)
            for (const unsigned set : {unsigned{experiment_no_cull}, experiment_no_sort | experiment_no_cull,
                                       experiment_no_cull | experiment_nearest_first, unsigned{experiment_glenz_fill}})
                if (experiment_applies(set, facts.part)) changed.push_back(draw_experiment_frame(timeline, n, set));
        for (const ExperimentFrame& e : changed) pictures.push_back(&e.picture);
        for (const FramePicture* p : pictures)
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    if ((*p)[static_cast<std::size_t>(y * 320 + x)] == 0) continue;
                    ASSERT_TRUE(own.holds(x, y)) << "frame " << n << ": " << x << "," << y;
                    ASSERT_TRUE(run.holds(x, y)) << "frame " << n << ": " << x << "," << y;
                    ++held;
                }
    }
    EXPECT_GT(held, 720L * 10000);
    // A bound, not the whole frame: the run's cube leaves the frame's corners.
    EXPECT_FALSE(run.holds(0, 0));
    EXPECT_FALSE(run.holds(319, 199));
    EXPECT_FALSE(run.holds(20, 100));
}

// Playing, the panels keep clear of every frame's cube, so that they need not
// move as the frames go by.
TEST(StudyLayout, PlayingThePanelsKeepClearOfEveryFramesCube) {
    const Timeline& timeline = default_run();
    LitPicture every;
    every.lit.assign(64000, 0);
    for (TimelinePosition n = 0; n < timeline.frame_count(); n += 3) {
        const LitPicture one = lit_frame(timeline, n);
        for (std::size_t i = 0; i < every.lit.size(); ++i) every.lit[i] |= one.lit[i];
    }
    for (const Size size : sizes)
        for (const TimelinePosition n : {TimelinePosition{100}, TimelinePosition{600}}) {
            StudySettings settings;
            settings.overlays = every_overlay;
            settings.playing = true;
            settings.status = "glenz  frame 600 of 0-719  1x playing  angles x 120 y 240 z 240";
            const StudyView view = draw_study_view(timeline, n, settings, size.width, size.height);
            expect_laid_out(view, every, settings,
                            "playing, frame " + std::to_string(n) + " at " + std::to_string(size.width) + "x" +
                                std::to_string(size.height));
        }
}

// The pixel studied is a cross through it; the corner the numbers follow a
// hollow diamond around it, its middle left as the picture is.
TEST(StudyLayout, ThePixelStudiedAndTheFollowedCornerHaveMarksOfTheirOwn) {
    const Timeline& timeline = default_run();
    FramePicture picture;
    FrameFacts facts;
    ASSERT_TRUE(redraw_frame(timeline, 100, picture, facts));
    const ScreenPoint corner = facts.screen[2];  // inside the picture, away from its edges
    StudySettings settings;
    settings.labels = false;
    settings.pixel = {corner.x, corner.y};
    settings.corner = 2;
    const StudyView bare = draw_study_view(timeline, 100, settings, 960, 720);
    settings.overlays = overlay_pixel;
    const StudyView pixel = draw_study_view(timeline, 100, settings, 960, 720);
    settings.overlays = overlay_numbers;
    const StudyView numbers = draw_study_view(timeline, 100, settings, 960, 720);
    // The centre of the frame pixel, in the view.
    const PixelRect& p = bare.picture;
    const int cx = p.x + (2 * corner.x + 1) * p.w / 640, cy = p.y + (2 * corner.y + 1) * p.h / 400;
    const auto at = [](const StudyView& v, int x, int y) {
        return v.pixels[static_cast<std::size_t>(y * v.width + x)];
    };
    // Along the axes through the centre, out to 9 pixels: the cross is white
    // there; the diamond touches them only at its tips.
    int cross_white = 0, diamond_white = 0, diamond_marked = 0;
    for (int d = -9; d <= 9; ++d)
        for (const auto& [x, y] : {std::pair{cx + d, cy}, std::pair{cx, cy + d}}) {
            cross_white += at(pixel, x, y) == 0xFFFFFFFF;
            diamond_white += at(numbers, x, y) == 0xFFFFFFFF;
        }
    EXPECT_GE(cross_white, 30);
    EXPECT_EQ(diamond_white, 0);
    EXPECT_EQ(at(numbers, cx, cy), at(bare, cx, cy)) << "the diamond's middle is the picture";
    // The diamond: its edges in the arrows' yellow, halfway along each.
    for (const auto& [x, y] :
         {std::pair{cx + 4, cy - 4}, std::pair{cx + 4, cy + 4}, std::pair{cx - 4, cy + 4}, std::pair{cx - 4, cy - 4}})
        for (int k = -1; k <= 1; ++k) diamond_marked += at(numbers, x + k, y) == arrow_colour;
    EXPECT_GE(diamond_marked, 4);
    for (int y = cy - 12; y <= cy + 12; ++y)
        for (int x = cx - 12; x <= cx + 12; ++x) ASSERT_NE(at(pixel, x, y), arrow_colour) << x << "," << y;
    // The panels say which is which.
    EXPECT_NE(pixel.text.find("(the cross)"), std::string::npos);
    EXPECT_NE(numbers.text.find("corner 2 (the diamond)"), std::string::npos);
}

}  // namespace
}  // namespace kalvorin::testing
