// The curves overlay and its keys against an independent scan of the run:
// each frame's back-face test worked out in plain ints on the projected
// corners, its depth sums and the painter's order (the stable sort by
// descending depth) from the rotated corners; the frames where a face flips
// or the order changes found from those, and from the exact normals; a
// click's frame from the curves' place in the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/study/study_curves.h"
#include "front_ends/study/study_player.h"
#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

struct Scan {
    std::vector<std::array<int, 6>> turn, depth, order;  // by frame; faces 0-5; order: face numbers 1-6
    std::vector<TimelinePosition> flips, order_changes, exact_flips;
};

// The frames of a run whose frame n has the angles of frame n of the
// animation (2n, 4n, n) and whose solid part ends before `glenz`.
Scan scan_run(int frames, int glenz) {
    Scan s;
    std::vector<std::array<bool, 6>> exact;
    for (int n = 0; n < frames; ++n) {
        place_cube_for_frame(n % 360);
        std::array<int, 6> turn{}, depth{}, order{};
        std::array<bool, 6> seen{};
        for (int f = 0; f < 6; ++f) {
            turn[f] = static_cast<std::int16_t>(static_cast<std::uint16_t>(plain_turn(f)));
            for (const int c : reference_faces[f].corners) depth[f] += rotated_vertices[c].z;
            seen[f] = exactly_seen(n % 360, f);
        }
        std::array<int, 6> faces{0, 1, 2, 3, 4, 5};
        std::stable_sort(faces.begin(), faces.end(), [&](int a, int b) { return depth[a] > depth[b]; });
        for (int i = 0; i < 6; ++i) order[i] = faces[i] + 1;
        if (n > 0) {
            bool flipped = false, exactly = false;
            for (int f = 0; f < 6; ++f) {
                flipped = flipped || (turn[f] < 0) != (s.turn.back()[f] < 0);
                exactly = exactly || seen[f] != exact.back()[f];
            }
            if (flipped) s.flips.push_back(n);
            if (exactly) s.exact_flips.push_back(n);
            if (n < glenz && order != s.order.back()) s.order_changes.push_back(n);
        }
        s.turn.push_back(turn);
        s.depth.push_back(depth);
        s.order.push_back(order);
        exact.push_back(seen);
    }
    return s;
}

const Scan& default_scan() {
    static const Scan scan = scan_run(720, 360);
    return scan;
}

TEST(StudyCurves, HoldEveryFramesTurnsAndDepthsAndTheFramesWhereTheyChange) {
    // The default run, and one whose solid part ends at frame 40 (the
    // curves made again for it, then for the default run again).
    for (const std::string& keys :
         {std::string(default_key_script), std::string("0:Enter 40:Space 75:Space"), std::string(default_key_script)}) {
        const Timeline& timeline = timeline_of(keys);
        const int frames = static_cast<int>(timeline.frame_count());
        const int glenz = static_cast<int>(timeline.parts().front().end);
        ASSERT_EQ(timeline.parts().size(), 2u) << keys;
        const Scan scan = scan_run(frames, glenz);
        const StudyCurves& curves = study_curves(timeline);
        ASSERT_EQ(curves.turn.size(), static_cast<std::size_t>(frames)) << keys;
        for (int n = 0; n < frames; ++n)
            for (int f = 0; f < 6; ++f) {
                ASSERT_EQ(curves.turn[n][f + 1], scan.turn[n][f]) << keys << " frame " << n << " face " << f + 1;
                ASSERT_EQ(curves.depth[n][f + 1], scan.depth[n][f]) << keys << " frame " << n << " face " << f + 1;
                if (n < glenz) {
                    ASSERT_EQ(curves.order[n][f + 1], scan.order[n][f]) << keys << " frame " << n;
                }
            }
        EXPECT_EQ(curves.flips, scan.flips) << keys;
        EXPECT_EQ(curves.order_changes, scan.order_changes) << keys;
        EXPECT_FALSE(curves.flips.empty());
        EXPECT_FALSE(curves.order_changes.empty());
    }
    // Against the exact normals: the same frames but where a face is so near
    // edge-on that its rounded corners decide (the frame itself or the next).
    const Scan& scan = default_scan();
    std::vector<TimelinePosition> differ;
    std::set_symmetric_difference(scan.flips.begin(), scan.flips.end(), scan.exact_flips.begin(),
                                  scan.exact_flips.end(), std::back_inserter(differ));
    for (const TimelinePosition n : differ) {
        bool near_edge_on = false;
        for (const TimelinePosition k : {n - 1, n}) {
            place_cube_for_frame(static_cast<int>(k % 360));
            for (int f = 0; f < 6; ++f)
                near_edge_on = near_edge_on || (plain_turn(f) < 0) != exactly_seen(static_cast<int>(k % 360), f);
        }
        EXPECT_TRUE(near_edge_on) << "frame " << n;
    }
    EXPECT_LT(differ.size(), scan.flips.size() / 2);  // most flips are clear of edge-on
}

TEST(StudyCurves, JAndKMoveToTheNextAndThePreviousSuchFrame) {
    const Timeline& timeline = default_run();
    const Scan& scan = default_scan();
    struct Key {
        const char* name;
        const std::vector<TimelinePosition>* frames;
        bool forward;
    };
    const Key keys[] = {{"j", &scan.flips, true},
                        {"Shift+J", &scan.flips, false},
                        {"k", &scan.order_changes, true},
                        {"Shift+K", &scan.order_changes, false}};
    for (const Key& key : keys) {
        const std::optional<StudyKeyCommand> command = study_command_named(key.name);
        ASSERT_TRUE(command) << key.name;
        for (TimelinePosition from = title_position; from < timeline.frame_count(); ++from) {
            // Independently: the first such frame after `from`, or the last before it.
            TimelinePosition want = from;
            if (key.forward) {
                for (const TimelinePosition n : *key.frames)
                    if (n > from) {
                        want = n;
                        break;
                    }
            } else {
                for (const TimelinePosition n : *key.frames)
                    if (n < from) want = n;
            }
            StudyControls controls(timeline, from);
            controls.apply(command->command);
            ASSERT_EQ(controls.position(), want) << key.name << " from " << from;
            EXPECT_NE(controls.settings().overlays & overlay_curves, 0u) << key.name;
        }
    }
}

TEST(CurvesOverlay, SaysTheFramesWhereFacesFlipAndTheOrderChanges) {
    const Timeline& timeline = default_run();
    const Scan& scan = default_scan();
    for (const TimelinePosition n : {0, 100, 359, 360, 719}) {
        const std::string text = view_of(timeline, n, overlay_curves).text;
        // Every such frame, sixteen a line.
        const auto listed = [](const std::vector<TimelinePosition>& frames) {
            std::string lines;
            for (std::size_t i = 0; i < frames.size(); ++i)
                lines += (i % 16 == 0 ? (i == 0 ? "  " : "\n  ") : " ") + std::to_string(frames[i]);
            return lines + "\n";
        };
        EXPECT_NE(text.find(text_format("faces flip between seen and turned away at %zu frames:\n", scan.flips.size()) +
                            listed(scan.flips)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(text_format("the painter's order changes at %zu frames (solid part):\n",
                                        scan.order_changes.size()) +
                            listed(scan.order_changes)),
                  std::string::npos)
            << text;
        // The next flip and what flips there.
        const auto next = std::upper_bound(scan.flips.begin(), scan.flips.end(), n);
        std::string want = "  next none";
        if (next != scan.flips.end()) {
            want = "  next " + std::to_string(*next) + ": ";
            std::string faces;
            for (int f = 0; f < 6; ++f) {
                const bool was = scan.turn[*next - 1][f] < 0, is = scan.turn[*next][f] < 0;
                if (was != is)
                    faces +=
                        (faces.empty() ? "" : ", ") + text_format("face %d %s", f + 1, is ? "seen" : "turned away");
            }
            want += faces;
        }
        EXPECT_NE(text.find("J, Shift+J:\n" + want + "\n"), std::string::npos) << want << "\n" << text;
    }
}

TEST(CurvesOverlay, APressOnTheCurvesMovesToTheFrameThere) {
    const Timeline& timeline = default_run();
    // At text scale 2 the curves are 720 view pixels across: a column a frame.
    // (In views wider than 4:3, for the curves to find room beside the
    // picture: a 4:3 view's picture leaves too little beside the cube.)
    for (const auto& [width, height] : {std::pair{3840, 1920}, std::pair{1920, 720}}) {
        StudyPlayer player(timeline);
        StudyOptions start;
        start.frame = 100;
        start.overlays = overlay_curves;
        ASSERT_EQ(player.start(start), "");
        const StudyView view = player.view(width, height);
        ASSERT_TRUE(view.curves.has_value());
        const PixelRect plot = view.curves->plot;
        EXPECT_EQ(view.curves->first, 0);
        EXPECT_EQ(view.curves->last, 719);
        EXPECT_EQ(plot.w, 360 * study_text_scale(width, height) + 1);
        // The frame shown is the white line down both plots: over frame 100's column.
        std::vector<TimelinePosition> marked;
        for (int x = plot.x; x < plot.x + plot.w; ++x) {
            bool white = true;
            for (int y = plot.y; y < plot.y + plot.h && white; ++y)
                white = view.pixels[static_cast<std::size_t>(y) * view.width + x] == 0xFFFFFFFFu;
            if (white) marked.push_back(*curves_frame_at(view, x, plot.y + plot.h / 2));
        }
        EXPECT_NE(std::find(marked.begin(), marked.end(), 100), marked.end()) << width;
        for (const TimelinePosition n : marked) EXPECT_LE(std::abs(n - 100), 1) << width;
        // The first column is frame 0, the last 719; in between, the nearest frame.
        EXPECT_EQ(curves_frame_at(view, plot.x, plot.y), 0);
        EXPECT_EQ(curves_frame_at(view, plot.x + plot.w - 1, plot.y + plot.h - 1), 719);
        for (int x = plot.x; x < plot.x + plot.w; ++x) {
            const double exact = (x - plot.x) * 719.0 / (plot.w - 1);
            const std::optional<TimelinePosition> frame = curves_frame_at(view, x, plot.y + 1);
            ASSERT_TRUE(frame);
            ASSERT_LE(std::abs(static_cast<double>(*frame) - exact), 0.5 + 1e-9) << x;
        }
        EXPECT_FALSE(curves_frame_at(view, plot.x - 1, plot.y));
        EXPECT_FALSE(curves_frame_at(view, plot.x, plot.y + plot.h));
        // A move over the curves leaves the frame; a press moves to the frame there.
        const StudyPoint at{plot.x + plot.w * 3 / 4, plot.y + plot.h / 2};
        const TimelinePosition there = *curves_frame_at(view, at.x, at.y);
        EXPECT_FALSE(player.point(view, at, StudyPointer::moves));
        EXPECT_EQ(player.position(), 100);
        EXPECT_TRUE(player.point(view, at, StudyPointer::presses));
        EXPECT_EQ(player.position(), there);
        EXPECT_GT(there, 500);
        // A press on the picture is no seek.
        const StudyView after = player.view(width, height);
        player.point(after, {after.picture.x + after.picture.w / 2, after.picture.y + 4}, StudyPointer::presses);
        EXPECT_EQ(player.position(), there);
    }
    // Without the curves, no place.
    EXPECT_FALSE(view_of(timeline, 100, overlay_side).curves.has_value());
}

}  // namespace
}  // namespace kalvorin::testing
