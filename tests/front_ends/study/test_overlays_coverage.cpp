// The coverage overlay and the pixel panel's faces left out, against an
// independent fill: each face's pixels found by the plain scan of
// support/reference_picture.h on the projected corners, its colour (3 times
// its number) added alone to a black picture. The glenz frames the program
// draws are sums of those colours, which ties the counts to its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/study/experiment.h"
#include "front_ends/study/study_player.h"
#include "overlay_support.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

// Each face's pixels (faces 0-5) in frame k's angles, found alone.
std::array<Picture, 6> faces_alone(int k) {
    place_cube_for_frame(k);
    std::array<Picture, 6> alone;
    for (int f = 0; f < 6; ++f) {
        alone[static_cast<std::size_t>(f)].assign(picture_bytes, 0);
        reference_face(alone[static_cast<std::size_t>(f)], f, true);
    }
    return alone;
}

// How many of the faces `counted` names cover each pixel, and the pixels of each count.
struct Counts {
    std::vector<int> at;
    std::array<long, 7> pixels{};
};
Counts counts_of(const std::array<Picture, 6>& alone, const std::array<bool, 6>& counted) {
    Counts c;
    c.at.assign(picture_bytes, 0);
    for (int f = 0; f < 6; ++f)
        if (counted[static_cast<std::size_t>(f)])
            for (std::size_t i = 0; i < picture_bytes; ++i) c.at[i] += alone[static_cast<std::size_t>(f)][i] != 0;
    for (const int n : c.at) ++c.pixels[static_cast<std::size_t>(n)];
    return c;
}

std::string faces_word(int n) { return text_format(n == 1 ? "%d face" : "%d faces", n); }

bool has_line(const std::vector<std::string>& lines, const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
}

TEST(CoverageOverlay, CountsTheFacesOverEachPixelAsAnIndependentFillDoes) {
    const Timeline& timeline = default_run();
    long three_or_more = 0;
    for (const TimelinePosition n : {0, 67, 100, 122, 299, 360, 400, 427, 500, 719}) {
        const bool glenz = n >= 360;
        const std::array<Picture, 6> alone = faces_alone(static_cast<int>(n % 360));
        std::array<bool, 6> every{}, seen{};
        for (int f = 0; f < 6; ++f) {
            every[static_cast<std::size_t>(f)] = true;
            seen[static_cast<std::size_t>(f)] = plain_turn(f) < 0;
        }
        const Counts all = counts_of(alone, every), drawn = counts_of(alone, seen);
        if (glenz) {
            // The program's frame holds at each pixel the sum of the colours
            // of the faces found over it: the same faces, none missed.
            FramePicture picture;
            FrameFacts facts;
            ASSERT_TRUE(redraw_frame(timeline, n, picture, facts));
            for (std::size_t i = 0; i < picture_bytes; ++i) {
                int sum = 0;
                for (int f = 0; f < 6; ++f) sum += alone[static_cast<std::size_t>(f)][i];
                ASSERT_EQ(sum % 256, picture[i]) << "frame " << n << " pixel " << i % 320 << "," << i / 320;
            }
        }
        const std::vector<std::string> lines = lines_of(view_of(timeline, n, overlay_coverage).text);
        ASSERT_TRUE(has_line(lines, "coverage: how many faces lie over each pixel")) << "frame " << n;
        long covered = 0, face_pixels = 0, drawn_covered = 0, drawn_pixels = 0;
        for (int k = 1; k <= 6; ++k) {
            std::string want = "   " + faces_word(k) + ", " + coverage_colour_names[k] +
                               text_format(": %ld pixels", all.pixels[static_cast<std::size_t>(k)]);
            if (!glenz) want += text_format("; seen faces: %ld", drawn.pixels[static_cast<std::size_t>(k)]);
            EXPECT_TRUE(has_line(lines, want)) << "frame " << n << ": " << want;
            covered += all.pixels[static_cast<std::size_t>(k)];
            face_pixels += k * all.pixels[static_cast<std::size_t>(k)];
            drawn_covered += drawn.pixels[static_cast<std::size_t>(k)];
            drawn_pixels += k * drawn.pixels[static_cast<std::size_t>(k)];
            if (k >= 3) three_or_more += all.pixels[static_cast<std::size_t>(k)];
        }
        EXPECT_TRUE(has_line(lines, text_format("covered: %ld pixels, %ld face pixels in all", covered, face_pixels)))
            << "frame " << n;
        if (!glenz) {
            EXPECT_TRUE(has_line(
                lines, text_format("by the seen faces: %ld pixels, %ld face pixels", drawn_covered, drawn_pixels)))
                << "frame " << n;
            EXPECT_TRUE(has_line(lines, text_format("   under turned-away faces only, %s: %ld pixels",
                                                    turned_away_only_name, covered - drawn_covered)))
                << "frame " << n;
        }
        EXPECT_GT(covered, 10000) << "frame " << n;
    }
    // The corners and edges where three faces or more meet are counted too.
    EXPECT_GT(three_or_more, 0);
}

// The faces seen cover all that the six cover but the pixels only faces
// turned away lie over (frame 122's face 1, seen exactly but left out on
// its rounded corners, leaves 113): those are exactly the pixels the
// no-cull experiment changes, over the whole solid part, as the faces
// turned away are painted first and covered by the faces seen elsewhere.
TEST(CoverageOverlay, ThePixelsOnlyFacesTurnedAwayCoverAreThoseNoCullChanges) {
    const Timeline& timeline = default_run();
    int frames = 0;
    long pixels = 0;
    for (TimelinePosition n = 0; n < 360; ++n) {
        const std::array<Picture, 6> alone = faces_alone(static_cast<int>(n));
        std::array<bool, 6> seen{};
        for (int f = 0; f < 6; ++f) seen[static_cast<std::size_t>(f)] = plain_turn(f) < 0;
        const Counts all = counts_of(alone, {true, true, true, true, true, true}), drawn = counts_of(alone, seen);
        const ExperimentFrame experiment = draw_experiment_frame(timeline, n, experiment_no_cull);
        long uncovered = 0;
        for (std::size_t i = 0; i < picture_bytes; ++i) {
            const bool only_turned_away = all.at[i] > 0 && drawn.at[i] == 0;
            ASSERT_EQ(experiment.mask[i] != 0, only_turned_away)
                << "frame " << n << " pixel " << i % 320 << "," << i / 320;
            uncovered += only_turned_away;
        }
        frames += uncovered > 0;
        pixels += uncovered;
        if (n == 122) {
            EXPECT_EQ(uncovered, 113);
        }
    }
    // The figures docs/study.md gives for no-cull.
    EXPECT_EQ(frames, 42);
    EXPECT_EQ(pixels, 242);
}

// What docs/study.md says of the whole run: no pixel under one face alone
// (a face at the front and one at the back meet everywhere, the fills
// taking their edges in), none under six, and five only over a single
// pixel of a few frames.
TEST(CoverageOverlay, OverTheRunNoPixelLiesUnderOneFaceAndFiveOnlyAtAFewCorners) {
    default_run();  // the program's tables (the sines, the cube) in place
    std::array<long, 7> pixels{};
    std::vector<int> five;
    for (int n = 0; n < 720; ++n) {
        const Counts all = counts_of(faces_alone(n % 360), {true, true, true, true, true, true});
        for (int k = 1; k <= 6; ++k) pixels[static_cast<std::size_t>(k)] += all.pixels[static_cast<std::size_t>(k)];
        if (all.pixels[5] > 0) five.push_back(n);
        EXPECT_LE(all.pixels[5], 1) << "frame " << n;
    }
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[6], 0);
    EXPECT_GT(pixels[2], 0);
    EXPECT_EQ(five, (std::vector<int>{67, 191, 281, 338, 427, 551, 641, 698}));
}

// No coverage colour (the counts', the turned-away-only pixels') is one the
// DAC can show (the rule v * 255 / 63, rounded, for each 6-bit v), nor an
// outline's, nor another's.
TEST(CoverageOverlay, ItsColoursAreNoneTheDacCanShow) {
    std::set<Rgb32> dac_components;
    for (int v = 0; v < 64; ++v) dac_components.insert(expected_colour({0, 0, static_cast<std::uint8_t>(v)}) & 0xFF);
    std::set<Rgb32> seen;
    for (int k = 1; k <= 7; ++k) {
        const Rgb32 c = k <= 6 ? coverage_colours[k] : turned_away_only_colour;
        EXPECT_FALSE(dac_components.count(c >> 16 & 0xFF) && dac_components.count(c >> 8 & 0xFF) &&
                     dac_components.count(c & 0xFF))
            << k;
        EXPECT_TRUE(seen.insert(c).second) << k;
        for (int f = 1; f <= 6; ++f) EXPECT_NE(c, face_outline_colours[f]) << k;
        EXPECT_NE(c, lit_colour);
        EXPECT_NE(c, label_colour);
    }
}

// The map: each pixel the fills cover, wholly in its count's colour (in the
// solid part, one no face seen covers in the turned-away-only colour);
// every other pixel the picture as the view without the overlay shows it;
// and in the legend a square of each colour.
TEST(CoverageOverlay, TheMapShowsEachPixelsCountInItsColour) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {122, 500}) {
        const bool solid = n < 360;
        // Wide enough for the panels to lie beside the picture.
        const StudyView with = view_of(timeline, n, overlay_coverage, 1920, 720, {160, 100}, false);
        const StudyView without = view_of(timeline, n, 0, 1920, 720, {160, 100}, false);
        const std::array<Picture, 6> alone = faces_alone(static_cast<int>(n % 360));
        std::array<bool, 6> seen{};
        for (int f = 0; f < 6; ++f) seen[static_cast<std::size_t>(f)] = plain_turn(f) < 0;
        const Counts all = counts_of(alone, {true, true, true, true, true, true}), drawn = counts_of(alone, seen);
        const PixelRect& p = with.picture;
        std::array<long, 8> outside{};
        long grey = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * with.width + x);
                if (x < p.x || y < p.y || x >= p.x + p.w || y >= p.y + p.h) {
                    for (int k = 1; k <= 6; ++k)
                        outside[static_cast<std::size_t>(k)] += with.pixels[at] == coverage_colours[k];
                    outside[7] += with.pixels[at] == turned_away_only_colour;
                    continue;
                }
                const std::size_t i = static_cast<std::size_t>(frame_row(p, y) * 320 + frame_column(p, x));
                const int count = all.at[i];
                const bool only_turned_away = solid && count > 0 && drawn.at[i] == 0;
                grey += only_turned_away;
                const Rgb32 want = only_turned_away ? turned_away_only_colour
                                   : count > 0      ? coverage_colours[count]
                                                    : without.pixels[at];
                ASSERT_EQ(with.pixels[at], want)
                    << "frame " << n << " at " << x << "," << y << " (" << count << " faces)";
            }
        // The legend's squares, 14x12 at this text size, one for each count
        // (and in the solid part one for the pixels under turned-away faces only).
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(outside[static_cast<std::size_t>(k)], k <= 6 || solid ? 14 * 12 : 0) << "frame " << n << " " << k;
        EXPECT_EQ(grey > 0, solid) << "frame " << n;
    }
}

// The pixel panel in the solid part: after the faces drawn over the pixel,
// those whose fill lies over it but that are turned away, in the painter's
// order, each with its test's value.
TEST(PixelOverlay, NamesTheFacesLeftOutOverThePixelWithTheirTurn) {
    const Timeline& timeline = default_run();
    int listed = 0, out_of_face_order = 0;
    for (const TimelinePosition n : {0, 30, 100, 122, 200, 300}) {
        const std::array<Picture, 6> alone = faces_alone(static_cast<int>(n));
        std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
        std::array<int, 6> depth{};
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] > depth[static_cast<std::size_t>(b)];
        });
        // The faces turned away over a pixel, in the painter's order.
        const auto left_out = [&](std::size_t at) {
            std::vector<int> faces;
            for (const int f : order)
                if (alone[static_cast<std::size_t>(f)][at] != 0 && plain_turn(f) >= 0) faces.push_back(f);
            return faces;
        };
        // A grid, and the first pixels found where the painter's order passes
        // faces turned away in another order than their numbers'.
        std::vector<StudyPoint> points;
        for (int y = 12; y < 200; y += 22)
            for (int x = 12; x < 320; x += 22) points.push_back({x, y});
        for (std::size_t at = 0, found = 0; at < picture_bytes && found < 3; ++at) {
            const std::vector<int> faces = left_out(at);
            if (std::is_sorted(faces.begin(), faces.end())) continue;
            points.push_back({static_cast<int>(at % 320), static_cast<int>(at / 320)});
            ++found;
            ++out_of_face_order;
        }
        for (const StudyPoint& point : points) {
            std::string out;
            for (const int f : left_out(static_cast<std::size_t>(point.y * 320 + point.x)))
                out += text_format("%sface %d (turned away, turn %d)", out.empty() ? " " : ", ", f + 1, plain_turn(f));
            const std::vector<std::string> lines = lines_of(view_of(timeline, n, overlay_pixel, 320, 240, point).text);
            const std::string want = "left out, over it too:" + (out.empty() ? std::string(" none") : out);
            EXPECT_TRUE(has_line(lines, want))
                << "frame " << n << " pixel " << point.x << "," << point.y << ": " << want;
            listed += out.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(listed, 100);
    EXPECT_GT(out_of_face_order, 0);
    // The glenz part leaves out nothing: no such line.
    const std::string glenz = view_of(timeline, 500, overlay_pixel).text;
    EXPECT_EQ(glenz.find("left out"), std::string::npos) << glenz;
}

TEST(CoverageOverlay, IsTakenWhereverTheOverlaysAre) {
    for (const std::vector<std::string>& front_end :
         {std::vector<std::string>{"--headless"}, std::vector<std::string>{}, std::vector<std::string>{"--terminal"}}) {
        std::vector<std::string> arguments = front_end;
        for (const char* word : {"--study", "--overlay", "coverage,turn"}) arguments.push_back(word);
        const Result<Options> parsed = parse_options(arguments);
        ASSERT_TRUE(parsed) << arguments.front();
        EXPECT_EQ(parsed->study.overlays, overlay_coverage | overlay_turn);
    }
    const Result<Options> all = parse_options({"--headless", "--study", "--overlay", "all"});
    ASSERT_TRUE(all);
    EXPECT_NE(all->study.overlays & overlay_coverage, 0u);
    // Its key, G (or g), in the window, the terminal and the page.
    for (const char* key : {"G", "g"}) {
        const std::optional<StudyKeyCommand> command = study_command_named(key);
        ASSERT_TRUE(command) << key;
        StudyPlayer player(default_run());
        ASSERT_EQ(player.start(StudyOptions{}), "");
        player.apply(*command);
        EXPECT_EQ(player.settings().overlays, overlay_coverage) << key;
        player.apply(*command);
        EXPECT_EQ(player.settings().overlays, 0u) << key;
    }
    // The page's address, read and written again, after the overlays before it.
    const Result<StudyOptions> page = parse_page_study_settings("frame=500&overlay=faces,coverage");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->overlays, overlay_faces | overlay_coverage);
    StudyPlayer player(default_run());
    ASSERT_EQ(player.start(*page), "");
    EXPECT_EQ(study_address(player.position(), player.settings()), "frame=500&overlay=faces,coverage");
    // The executable's headless view: the legend in its text.
    const std::string out = (std::filesystem::temp_directory_path() / "kalvorin-coverage.txt").string();
    ASSERT_EQ(run_kalvorin("--headless --study --frame 500 --overlay coverage --view-text " + out), 0);
    const std::string text = read_file(out);
    std::filesystem::remove(out);
    EXPECT_NE(text.find("\ncoverage: how many faces lie over each pixel\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n   2 faces, green: "), std::string::npos) << text;
}

}  // namespace
}  // namespace kalvorin::testing
