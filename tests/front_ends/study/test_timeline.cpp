// The timeline of a run and its frames drawn again: the same frames, numbered
// the same, as the executable's --dump-frames writes them, for the default
// key script and others; stepping and jumping reach the same frames; and a
// redraw made in the middle of a run changes nothing the run presents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front_ends/study/study_controls.h"
#include "study_support.h"
#include "support/expected_title.h"
#include "support/test_support.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

struct ScriptCase {
    const char* name;
    const char* keys;
    int frames;       // the frames the executable dumps
    int solid;        // of which the solid part's
    int exit_code;    // the run's
    bool every_view;  // check the view of every frame (else a sample)
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class TimelineAgainstDumps : public WorkFolderTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(TimelineAgainstDumps, EveryFrameDrawnAgainIsTheFrameDumpedAndTheBareViewEnlargesIt) {
    const ScriptCase& c = GetParam();
    ASSERT_EQ(
        run_kalvorin("--headless --keys '" + std::string(c.keys) + "' --dump-frames '" + (dir / "f").string() + "'"),
        c.exit_code);
    const Timeline& timeline = timeline_of(c.keys);
    ASSERT_EQ(timeline.frame_count(), c.frames);
    ASSERT_EQ(std::distance(fs::directory_iterator(dir / "f"), fs::directory_iterator()), c.frames);
    EXPECT_EQ(timeline.exit_code, c.exit_code);
    const std::vector<PartSpan> parts = timeline.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].part, Part::solid);
    EXPECT_EQ(parts[0].end, c.solid);
    EXPECT_EQ(parts[1].part, Part::glenz);
    EXPECT_EQ(parts[1].end, c.frames);

    for (TimelinePosition n = 0; n < c.frames; ++n) {
        const DumpedFrame dumped = read_dumped_frame(dir / "f" / frame_name(static_cast<std::uint64_t>(n)));
        ASSERT_EQ(dumped.pixels.size(), 64000u);
        ASSERT_EQ(dumped.palette.size(), 256u);
        FramePicture picture;
        FrameFacts facts;
        EXPECT_TRUE(redraw_frame(timeline, n, picture, facts)) << "frame " << n;
        ASSERT_TRUE(std::equal(picture.begin(), picture.end(), dumped.pixels.begin())) << "frame " << n;
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(expected_colour(timeline.palette_of(n)[i]),
                      0xFF000000u | static_cast<Rgb32>(dumped.palette[i].red) << 16 |
                          static_cast<Rgb32>(dumped.palette[i].green) << 8 | dumped.palette[i].blue)
                << "frame " << n << " colour " << i;
        }

        // The view with no overlay: each of its pixels is the dumped frame's
        // pixel it falls in, through the dumped palette.
        const bool sampled = n % 37 == 0 || n == c.solid - 1 || n == c.solid || n == c.frames - 1;
        if (!c.every_view && !sampled) continue;
        const StudyView view = draw_study_view(timeline, n, StudySettings{}, 640, 480);
        ASSERT_EQ(view.picture, (PixelRect{0, 0, 640, 480}));
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const png_color& p = dumped.palette[dumped.pixels[static_cast<std::size_t>(
                    frame_row(view.picture, y) * 320 + frame_column(view.picture, x))]];
                const Rgb32 want =
                    0xFF000000u | static_cast<Rgb32>(p.red) << 16 | static_cast<Rgb32>(p.green) << 8 | p.blue;
                ASSERT_EQ(view.pixels[static_cast<std::size_t>(y * view.width + x)], want)
                    << "frame " << n << " at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TimelineAgainstDumps,
                         ::testing::Values(ScriptCase{"default", "0:Enter 360:Space 720:Space", 720, 360, 0, false},
                                           ScriptCase{"short_parts", "0:Enter 40:Space 75:Space", 75, 40, 0, true},
                                           // The scan code of F1 ends the solid part after one frame.
                                           ScriptCase{"one_solid_frame", "0:F1 30:Space", 30, 1, 0, true},
                                           // The script runs out in the glenz part's first frame: exit code 3.
                                           ScriptCase{"ran_out", "0:Enter 10:Space", 11, 10, 3, true}),
                         [](const ::testing::TestParamInfo<ScriptCase>& param) {
                             return std::string(param.param.name);
                         });

// The window's --square-pixels and --integer-scale shape the view's picture
// as they shape the demo's: the source's own shape, whole multiples of it.
TEST(StudyView, ThePictureTakesTheWindowsShape) {
    const Timeline& timeline = timeline_of("0:Enter 40:Space 75:Space");
    struct Case {
        TimelinePosition at;
        bool square, integer;
        int width, height;
        PixelRect picture;
    };
    const Case cases[] = {
        {10, false, false, 1280, 960, {0, 0, 1280, 960}},
        {10, true, false, 1280, 960, {0, 80, 1280, 800}},              // 8:5
        {50, false, true, 1000, 750, {20, 15, 960, 720}},              // 3 x 320x240
        {50, true, true, 1000, 750, {20, 75, 960, 600}},               // 3 x 320x200
        {title_position, true, true, 1500, 900, {30, 50, 1440, 800}},  // 2 x 720x400
        {title_position, false, false, 1280, 960, {0, 0, 1280, 960}},
    };
    for (const Case& c : cases) {
        StudySettings settings;
        settings.square_pixels = c.square;
        settings.integer_scale = c.integer;
        const StudyView view = draw_study_view(timeline, c.at, settings, c.width, c.height);
        EXPECT_EQ(view.picture, c.picture) << c.at << (c.square ? " square" : "") << (c.integer ? " integer" : "");
        if (c.at == title_position) continue;
        // Each pixel of it is the frame's pixel it falls in; black around it.
        FramePicture frame;
        FrameFacts facts;
        ASSERT_TRUE(redraw_frame(timeline, c.at, frame, facts));
        const ColourLookup lookup = build_colour_lookup(timeline.palette_of(c.at));
        const PixelRect& p = view.picture;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
                const Rgb32 want =
                    inside ? lookup[frame[static_cast<std::size_t>(frame_row(p, y) * 320 + frame_column(p, x))]]
                           : 0xFF000000u;
                ASSERT_EQ(view.pixels[static_cast<std::size_t>(y * view.width + x)], want) << x << "," << y;
            }
    }
}

TEST(Timeline, HoldsTheTitleScreenTheProgramWaitedOn) {
    const Timeline& timeline = timeline_of("0:Enter 5:Space 10:Space");
    ASSERT_TRUE(timeline.title.has_value());
    for (int row = 0; row < emulated::text_rows; ++row) {
        std::string line;
        for (int column = 0; column < emulated::text_columns; ++column)
            line += static_cast<char>(timeline.title->cells[static_cast<std::size_t>(row * 80 + column)].character);
        const std::string want = row < 20 ? expected_title_lines[row] : "";
        EXPECT_EQ(line, want + std::string(80 - want.size(), ' ')) << "row " << row;
    }
    // The title's view says what it shows, line by line.
    const StudyView view = draw_study_view(timeline, title_position, StudySettings{}, 640, 480);
    EXPECT_NE(view.text.find("Welcome to the Vantroke Programming Tips #3\n"), std::string::npos) << view.text;
}

TEST(Timeline, ARunThatEndsEarlyHasWhatItShowed) {
    // Heap too small: the title, then run-time error 203 before any frame.
    const Timeline& no_heap = timeline_of("0:Enter 5:Space 10:Space", 63999);
    EXPECT_EQ(no_heap.exit_code, 203);
    EXPECT_TRUE(no_heap.title.has_value());
    EXPECT_EQ(no_heap.frame_count(), 0);
    // Ctrl-Break after three frames.
    const Timeline& broken = timeline_of("0:Enter 3:Ctrl-Break");
    EXPECT_EQ(broken.exit_code, 255);
    EXPECT_EQ(broken.frame_count(), 3);
}

// The default run, dumped once for the tests of stepping.
class DefaultRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/kalvorin-study-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(run_kalvorin("--headless --dump-frames '" + (folder_ / "f").string() + "'"), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    static DumpedFrame dumped(TimelinePosition n) {
        return read_dumped_frame(folder_ / "f" / frame_name(static_cast<std::uint64_t>(n)));
    }
    static inline fs::path folder_;
};

TEST_F(DefaultRun, SteppingBackAndForthAndJumpingGiveTheExactFrames) {
    const Timeline& timeline = timeline_of(default_key_script);
    StudyControls controls(timeline, 100);
    struct Move {
        StudyCommand command;
        TimelinePosition then;
    };
    // clang-format off
    const Move moves[] = {
        {StudyCommand::frame_back, 99},     {StudyCommand::frame_forward, 100}, {StudyCommand::frame_forward, 101},
        {StudyCommand::ten_back, 91},       {StudyCommand::ten_forward, 101},   {StudyCommand::next_part, 360},
        {StudyCommand::frame_back, 359},    {StudyCommand::frame_forward, 360}, {StudyCommand::previous_part, 0},
        {StudyCommand::to_end, 719},        {StudyCommand::frame_forward, 719}, {StudyCommand::previous_part, 360},
        {StudyCommand::previous_part, 0},   {StudyCommand::frame_back, title_position},
        {StudyCommand::frame_forward, 0},   {StudyCommand::ten_forward, 10},    {StudyCommand::ten_back, 0},
        {StudyCommand::ten_back, title_position}, {StudyCommand::next_part, 0}, {StudyCommand::next_part, 360},
        {StudyCommand::next_part, 719},     {StudyCommand::to_title, title_position},
    };
    // clang-format on
    for (const Move& move : moves) {
        controls.apply(move.command);
        ASSERT_EQ(controls.position(), move.then) << "after command " << static_cast<int>(move.command);
        if (move.then == title_position) continue;
        FramePicture picture;
        FrameFacts facts;
        redraw_frame(timeline, move.then, picture, facts);
        const DumpedFrame want = dumped(move.then);
        ASSERT_TRUE(std::equal(picture.begin(), picture.end(), want.pixels.begin())) << "frame " << move.then;
    }
    // Jumps, in any order, each the frame dumped.
    for (const TimelinePosition n : {719, 3, 360, 359, 0, 541, 2}) {
        controls.jump(n);
        FramePicture picture;
        FrameFacts facts;
        redraw_frame(timeline, controls.position(), picture, facts);
        const DumpedFrame want = dumped(n);
        ASSERT_TRUE(std::equal(picture.begin(), picture.end(), want.pixels.begin())) << "frame " << n;
    }
}

// A front end that draws a study view of the run so far from inside the
// program's own calls: while the program waits for the retrace with its
// back buffer finished, and as each frame reaches the display.
class StudyingFrontEnd : public TestFrontEnd {
public:
    using TestFrontEnd::TestFrontEnd;
    TimelineRecorder recorder;
    int views = 0;

    void view_now() {
        const Timeline& so_far = recorder.timeline();
        if (so_far.frame_count() == 0) return;
        StudySettings settings;
        settings.overlays = every_overlay;
        settings.step = static_cast<int>(so_far.frame_count() % 5);
        draw_study_view(so_far, so_far.frame_count() - 1, settings, 320, 240);
        ++views;
    }
    void wait_until(std::int64_t deadline) override {
        view_now();
        TestFrontEnd::wait_until(deadline);
    }
    // The view first: what the frame shows is recorded after it.
    void frame_written() override {
        view_now();
        recorder.frame_written(emulated::machine, now());
        TestFrontEnd::frame_written();
    }
};

TEST(StudyDuringARun, ViewsDrawnInsideTheProgramsCallsChangeNoneOfItsFrames) {
    const std::string keys = "0:Enter 30:Space 60:Space";
    StudyingFrontEnd front_end(script(keys));
    prepare_redraws();
    ASSERT_EQ(run_program(front_end), 0);
    EXPECT_GT(front_end.views, 100);
    const Timeline& clean = timeline_of(keys);
    const Timeline& studied = front_end.recorder.timeline();
    ASSERT_EQ(studied.frame_count(), clean.frame_count());
    for (TimelinePosition n = 0; n < clean.frame_count(); ++n) {
        EXPECT_EQ(studied.frame(n).picture, clean.frame(n).picture) << "frame " << n;
        EXPECT_EQ(studied.palette_of(n), clean.palette_of(n)) << "frame " << n;
        EXPECT_EQ(studied.frame(n).time, clean.frame(n).time) << "frame " << n;
    }
}

}  // namespace
}  // namespace kalvorin::testing
