// The turn overlay against independent calculations: the back-face test's
// 16-bit products worked out in plain ints on the projected corners, the
// exact face normal from the model turned by plain rotation matrices, and
// the arrows found in the view's pixels along the corners they join.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/study/study_player.h"
#include "overlay_support.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

int wrap(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::string bracketed(int v) { return v < 0 ? text_format("(%d)", v) : text_format("%d", v); }

// The test's value for face f (0-5) on the corners as the program projected them.
struct Worked {
    int x[3], y[3];
    int a, b, n;
};
Worked worked_turn(int f) {
    Worked w{};
    for (int i = 0; i < 3; ++i) {
        const ScreenPoint p = screen_points[reference_faces[f].corners[i]];
        w.x[i] = p.x;
        w.y[i] = p.y;
    }
    w.a = wrap((w.x[1] - w.x[0]) * (w.y[0] - w.y[2]));
    w.b = wrap((w.y[1] - w.y[0]) * (w.x[0] - w.x[2]));
    w.n = wrap(w.a - w.b);
    return w;
}

bool has_line(const std::vector<std::string>& lines, const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
}

// The frames (0-719) and faces (0-5) whose test on the rounded corners and
// exact normal disagree, searched over the whole run.
std::vector<std::pair<int, int>> edge_on_cases() {
    std::vector<std::pair<int, int>> found;
    for (int n = 0; n < 720; ++n) {
        place_cube_for_frame(n % 360);
        for (int f = 0; f < 6; ++f)
            if ((worked_turn(f).n < 0) != exactly_seen(n % 360, f)) found.push_back({n, f});
    }
    return found;
}

TEST(TurnOverlay, WorksOutEachFacesTestWithTheFramesNumbers) {
    const Timeline& timeline = default_run();
    const std::vector<std::pair<int, int>> edge_on = edge_on_cases();
    std::vector<int> frames = {0, 1, 45, 100, 200, 299, 360, 400, 500, 719};
    for (const auto& [n, f] : edge_on) frames.push_back(n);
    int seen = 0, away = 0, marked = 0;
    for (const int n : frames) {
        const std::vector<std::string> lines = lines_of(view_of(timeline, n, overlay_turn).text);
        place_cube_for_frame(n % 360);
        for (int f = 0; f < 6; ++f) {
            const Worked w = worked_turn(f);
            const int* c = reference_faces[f].corners;
            const std::string first =
                text_format("face %d, corners %d %d %d: (%d-%d)*(%d-%d) - (%d-%d)*(%d-%d)", f + 1, c[0], c[1], c[2],
                            w.x[1], w.x[0], w.y[0], w.y[2], w.y[1], w.y[0], w.x[0], w.x[2]);
            const std::string second = "  = " + bracketed(w.x[1] - w.x[0]) + "*" + bracketed(w.y[0] - w.y[2]) + " - " +
                                       bracketed(w.y[1] - w.y[0]) + "*" + bracketed(w.x[0] - w.x[2]) + " = " +
                                       bracketed(w.a) + " - " + bracketed(w.b) +
                                       text_format(" = %d %s", w.n, w.n < 0 ? "< 0: seen" : ">= 0: turned away");
            EXPECT_TRUE(has_line(lines, first)) << "frame " << n << ": " << first;
            EXPECT_TRUE(has_line(lines, second)) << "frame " << n << ": " << second;
            const bool disagree = (w.n < 0) != exactly_seen(n % 360, f);
            // The line after the products: the exact corners' value, and the mark.
            auto exact_line = std::find(lines.begin(), lines.end(), second);
            ASSERT_NE(exact_line, lines.end());
            ++exact_line;
            ASSERT_TRUE(exact_line != lines.end() && exact_line->starts_with("  exact corners: ")) << "frame " << n;
            EXPECT_EQ(exact_line->find("EDGE-ON") != std::string::npos, disagree) << "frame " << n << " face " << f + 1;
            (w.n < 0 ? seen : away) += 1;
            marked += disagree ? 1 : 0;
        }
        EXPECT_TRUE(has_line(lines, "label F<face> <n>: the face's number, then its n")) << "frame " << n;
    }
    EXPECT_GT(seen, 0);
    EXPECT_GT(away, 0);
    EXPECT_EQ(marked, static_cast<int>(edge_on.size()));
    // The run holds such faces in both parts, among them faces exactly edge-on
    // (the rounded corners seen) and one the exact normal sees and the
    // rounded corners turn away.
    const auto in_part = [&](bool glenz) {
        return std::any_of(edge_on.begin(), edge_on.end(), [&](const auto& c) { return (c.first >= 360) == glenz; });
    };
    EXPECT_TRUE(in_part(false));
    EXPECT_TRUE(in_part(true));
    // The frames docs/study.md names.
    std::vector<int> angle_sets;
    for (const auto& c : edge_on) angle_sets.push_back(c.first % 360);
    std::sort(angle_sets.begin(), angle_sets.end());
    angle_sets.erase(std::unique(angle_sets.begin(), angle_sets.end()), angle_sets.end());
    EXPECT_EQ(angle_sets, (std::vector<int>{54, 60, 108, 120, 122, 162, 234}));
    EXPECT_TRUE(std::any_of(edge_on.begin(), edge_on.end(), [](const auto& c) {
        place_cube_for_frame(c.first % 360);
        return worked_turn(c.second).n >= 0 && exactly_seen(c.first % 360, c.second);
    }));
}

TEST(TurnOverlay, MarksAFaceWhoseRoundedCornersDecideAgainstTheExactOnes) {
    const Timeline& timeline = default_run();
    FrameFacts facts;
    {
        const ProgramStateKeeper kept;
        place_frame(timeline, 0, facts);
    }
    // Frame 0 as it stands: face 1 faces the eye, on its rounded corners and exactly.
    const TurnTests as_drawn = turn_tests(facts);
    EXPECT_EQ(as_drawn.faces[1].n, -17956);
    EXPECT_FALSE(as_drawn.faces[1].edge_on());
    for (int f = 2; f <= 6; ++f) EXPECT_FALSE(as_drawn.faces[f].edge_on()) << f;
    // Face 1's corners 1 2 4 moved onto one line: n = 0 (turned away) while
    // the exact corners still face the eye.
    facts.screen[2] = facts.screen[1];
    const TurnTests moved = turn_tests(facts);
    EXPECT_EQ(moved.faces[1].n, 0);
    EXPECT_LT(moved.faces[1].exact, 0);
    EXPECT_TRUE(moved.faces[1].edge_on());
}

// Whether view pixel (x, y) lies within `reach` of the segment.
bool near_segment(double x, double y, double x0, double y0, double x1, double y1, double reach) {
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= reach;
}

TEST(TurnOverlay, ArrowsRunAlongEachSeenFacesFirstThreeCorners) {
    const Timeline& timeline = default_run();
    struct Segment {
        double x0, y0, x1, y1;
        Rgb32 colour;
    };
    // Wide enough for the panel to lie beside the picture; frame 122's face 1
    // is turned away on its rounded corners and seen exactly: marked.
    for (const int n : {0, 100, 299, 122}) {
        const StudyView view = view_of(timeline, n, overlay_turn, 1920, 720, {160, 100}, false);
        const auto vx = [&](double fx) { return view.picture.x + fx * view.picture.w / 320.0; };
        const auto vy = [&](double fy) { return view.picture.y + fy * view.picture.h / 200.0; };
        const double scale = study_text_scale(view.width, view.height), head = 8 * scale;
        place_cube_for_frame(n % 360);
        std::vector<Segment> segments;
        int marked_faces = 0;
        for (int f = 0; f < 6; ++f) {
            const bool marked = (worked_turn(f).n < 0) != exactly_seen(n % 360, f);
            marked_faces += marked ? 1 : 0;
            if (worked_turn(f).n >= 0 && !marked) continue;
            for (int i = 0; i < 2; ++i) {
                const ScreenPoint p = screen_points[reference_faces[f].corners[i]];
                const ScreenPoint q = screen_points[reference_faces[f].corners[i + 1]];
                segments.push_back({vx(p.x + 0.5), vy(p.y + 0.5), vx(q.x + 0.5), vy(q.y + 0.5),
                                    marked ? edge_on_arrow_colour : arrow_colour});
            }
        }
        EXPECT_EQ(marked_faces, n == 122 ? 1 : 0) << "frame " << n;
        const auto at = [&](double x, double y) {
            return view.pixels[static_cast<std::size_t>(std::lround(y - 0.5)) * static_cast<std::size_t>(view.width) +
                               static_cast<std::size_t>(std::lround(x - 0.5))];
        };
        // Each segment's first corner and middle are drawn in an arrow's
        // colour (a shared edge has one each way), a marked face's in its own.
        // A pixel of the colour (or of either arrow colour) at most a pixel away.
        const auto near = [&](double x, double y, std::optional<Rgb32> colour) {
            for (const double dy : {-1.0, 0.0, 1.0})
                for (const double dx : {-1.0, 0.0, 1.0}) {
                    const Rgb32 c = at(x + dx, y + dy);
                    if (colour ? c == *colour : c == arrow_colour || c == edge_on_arrow_colour) return true;
                }
            return false;
        };
        for (const Segment& s : segments) {
            EXPECT_TRUE(near(s.x0, s.y0, {})) << "frame " << n;
            EXPECT_TRUE(near((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2, {})) << "frame " << n;
            if (s.colour == edge_on_arrow_colour) {
                EXPECT_TRUE(near((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2, s.colour)) << "frame " << n;
            }
        }
        // Every pixel of an arrow's colour lies on a segment of that colour
        // (its head within a head's length of the end).
        int drawn = 0;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const Rgb32 colour = view.pixels[static_cast<std::size_t>(y * view.width + x)];
                if (colour != arrow_colour && colour != edge_on_arrow_colour) continue;
                ++drawn;
                const bool on = std::any_of(segments.begin(), segments.end(), [&](const Segment& s) {
                    return s.colour == colour && (near_segment(x + 0.5, y + 0.5, s.x0, s.y0, s.x1, s.y1, scale + 1) ||
                                                  std::hypot(x + 0.5 - s.x1, y + 0.5 - s.y1) <= head + scale + 1);
                });
                ASSERT_TRUE(on) << "frame " << n << ": pixel " << x << "," << y;
            }
        EXPECT_GT(drawn, 0);
    }
}

TEST(TurnOverlay, IsTakenWhereverTheOverlaysAre) {
    for (const std::vector<std::string>& front_end :
         {std::vector<std::string>{"--headless"}, std::vector<std::string>{}, std::vector<std::string>{"--terminal"}}) {
        std::vector<std::string> arguments = front_end;
        for (const char* word : {"--study", "--overlay", "turn,faces"}) arguments.push_back(word);
        const Result<Options> parsed = parse_options(arguments);
        ASSERT_TRUE(parsed) << arguments.front();
        EXPECT_EQ(parsed->study.overlays, overlay_turn | overlay_faces);
    }
    // Its key, T (or t), in the window, the terminal and the page.
    for (const char* key : {"T", "t"}) {
        const std::optional<StudyKeyCommand> command = study_command_named(key);
        ASSERT_TRUE(command) << key;
        StudyPlayer player(default_run());
        ASSERT_EQ(player.start(StudyOptions{}), "");
        player.apply(*command);
        EXPECT_EQ(player.settings().overlays, overlay_turn) << key;
        player.apply(*command);
        EXPECT_EQ(player.settings().overlays, 0u) << key;
    }
    // The page's address, read and written again.
    const Result<StudyOptions> page = parse_page_study_settings("frame=100&overlay=turn");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->overlays, overlay_turn);
    StudyPlayer player(default_run());
    ASSERT_EQ(player.start(*page), "");
    EXPECT_EQ(study_address(player.position(), player.settings()), "frame=100&overlay=turn");
    // The executable's headless view.
    const std::string out = (std::filesystem::temp_directory_path() / "kalvorin-turn.txt").string();
    ASSERT_EQ(run_kalvorin("--headless --study --frame 100 --overlay turn --view-text " + out), 0);
    const std::string text = read_file(out);
    std::filesystem::remove(out);
    EXPECT_NE(text.find("turn: n = (x2-x1)*(y1-y3) - (y2-y1)*(x1-x3)"), std::string::npos);
}

}  // namespace
}  // namespace kalvorin::testing
