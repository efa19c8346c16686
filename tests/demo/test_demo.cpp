// Whole runs of the program on the emulated PC, driven by key scripts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "demo/demo.h"
#include "display/surface.h"
#include "geometry/trig.h"
#include "pc_emulated/machine.h"
#include "pc_emulated/vga_palette.h"
#include "scene/cube.h"
#include "scene/faces.h"
#include "support/expected_title.h"
#include "support/test_support.h"

namespace kalvorin::testing {
namespace {

using emulated::machine;

// Records what each presented frame showed: the angles as they stood when it
// reached the display (already stepped for the next frame), the palette's
// entry 1, and the display memory itself.
class RecordingFrontEnd : public TestFrontEnd {
public:
    using TestFrontEnd::TestFrontEnd;

    struct Shown {
        std::int16_t ax, ay, az;
        emulated::DacColour colour1;
        std::uint8_t mode;
        std::int64_t time;
    };
    std::vector<Shown> shown;
    std::vector<std::array<std::uint8_t, 64000>> pictures;
    bool keep_pictures = false;

    // When set, a key is typed while frame `type_during` is being computed
    // (during its wait for the retrace).
    std::int64_t type_during = -1;

    void frame_written() override {
        shown.push_back({angle_x, angle_y, angle_z, machine.dac[1], machine.video_mode, now()});
        if (keep_pictures) pictures.push_back(machine.display_memory);
        TestFrontEnd::frame_written();
    }
    void wait_until(std::int64_t deadline) override {
        if (type_during >= 0 && static_cast<std::int64_t>(frames_presented()) == type_during) {
            emulated::type_key(0x3920);
            type_during = -1;
        }
        TestFrontEnd::wait_until(deadline);
    }
};

struct SequenceCase {
    const char* name;
    const char* keys;
    int exit_code;
    std::size_t solid_frames;
    std::size_t glenz_frames;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequence, KeysEndTheTitleAndEachPart) {
    const SequenceCase& c = GetParam();
    RecordingFrontEnd front_end(script(c.keys));
    EXPECT_EQ(run_program(front_end), c.exit_code);
    std::size_t solid = 0, glenz = 0;
    for (const auto& frame : front_end.shown) {
        // The glenz palette shows (1, 0, 1) at entry 1, the default (0, 0, 42);
        // every solid frame comes before every glenz frame.
        if (frame.colour1 == emulated::DacColour{1, 0, 1}) {
            ++glenz;
        } else {
            EXPECT_EQ(glenz, 0u);
            EXPECT_EQ(frame.colour1, emulated::default_palette[1]);
            ++solid;
        }
    }
    EXPECT_EQ(solid, c.solid_frames);
    EXPECT_EQ(glenz, c.glenz_frames);
}

INSTANTIATE_TEST_SUITE_P(Runs, Sequence,
                         ::testing::Values(SequenceCase{"DefaultScript", "0:Enter 360:Space 720:Space", 0, 360, 360},
                                           // F1 gives 0 then its scan code: the scan code ends the solid part
                                           // after its first frame.
                                           SequenceCase{"ExtendedKeyAtTitle", "0:F1 5:Space", 0, 1, 4},
                                           // The same during the solid part: the glenz part shows one frame.
                                           SequenceCase{"ExtendedKeyInSolidPart", "0:Enter 3:Up", 0, 3, 1},
                                           // A key already waiting when a part begins still gives one frame.
                                           SequenceCase{"KeysAlreadyWaiting", "0:Enter 0:a 0:b", 0, 1, 1},
                                           // Ctrl-C is an ordinary key.
                                           SequenceCase{"CtrlCIsAKey", "0:Enter 2:Ctrl-C 4:Ctrl-C", 0, 2, 2},
                                           // Ctrl-Break: the part ends after its frame and the program with 255.
                                           SequenceCase{"CtrlBreakInSolidPart", "0:Enter 7:Ctrl-Break", 255, 7, 0},
                                           SequenceCase{"CtrlBreakInGlenzPart", "0:Enter 7:a 9:Ctrl-Break", 255, 7, 2},
                                           SequenceCase{"CtrlBreakAtTitle", "0:Ctrl-Break", 255, 0, 0},
                                           // The script runs out while the program waits.
                                           SequenceCase{"ScriptEndsAtTitle", "", 3, 0, 0},
                                           SequenceCase{"ScriptEndsInSolidPart", "0:Enter", 3, 1, 0},
                                           // At the title no frame is presented, so a key due later never comes.
                                           SequenceCase{"KeyDueLaterThanTheTitle", "5:Enter", 3, 0, 0}),
                         [](const ::testing::TestParamInfo<SequenceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Sequence, AFrameIsShownAtEachRetraceAndTheAnglesStepOncePerFrame) {
    RecordingFrontEnd front_end(script("0:Enter 10:Space 25:Space"));
    ASSERT_EQ(run_program(front_end), 0);
    ASSERT_EQ(front_end.shown.size(), 25u);
    for (std::size_t k = 0; k < front_end.shown.size(); ++k) {
        const auto& frame = front_end.shown[k];
        // Frame k was drawn at (2k, 4k, k) and presented after the step, so
        // the glenz part continues from the angles the solid part reached.
        const auto next = static_cast<int>(k + 1);
        EXPECT_EQ(frame.ax, (2 * next) % 360) << k;
        EXPECT_EQ(frame.ay, (4 * next) % 360) << k;
        EXPECT_EQ(frame.az, next % 360) << k;
        EXPECT_EQ(frame.mode, 0x13);
        // Presented at the start of retrace, one refresh after the last.
        EXPECT_EQ(frame.time % emulated::dots_per_refresh, emulated::first_retrace_line * emulated::dots_per_line);
        if (k > 0) {
            EXPECT_EQ(frame.time - front_end.shown[k - 1].time, emulated::dots_per_refresh);
        }
    }
}

// The title's key comes at `key_time`: a user's key comes at any moment of a
// refresh, the vertical retrace too.
class KeyAtTimeFrontEnd : public RecordingFrontEnd {
public:
    KeyAtTimeFrontEnd(std::int64_t key_time, const char* keys) : RecordingFrontEnd(script(keys)), key_time_(key_time) {}

    void await_key() override {
        if (typed_) return RecordingFrontEnd::await_key();
        typed_ = true;
        TestFrontEnd::wait_until(key_time_);
        emulated::type_key(0x1C0D);  // Enter
    }

private:
    std::int64_t key_time_;
    bool typed_ = false;
};

// The first frame, finished the moment the key ends the title, is shown at
// the start of the first retrace that begins after that moment, and the
// frames after it one refresh apart. The times from the VGA's timing: 800
// dots a line of the 25.175 MHz dot clock, 449 lines a refresh, the
// retrace from 37 lines before the end of the refresh, for 2 lines.
TEST(Sequence, TheFirstFrameWaitsForTheFirstRetraceThatBeginsAfterTheKey) {
    constexpr std::int64_t line = 800;
    constexpr std::int64_t refresh = 449 * line;
    constexpr std::int64_t retrace = (449 - 37) * line;  // into the refresh
    const struct {
        const char* name;
        std::int64_t key_time;
        std::int64_t first_frame;
    } cases[] = {
        {"a line before the retrace", 3 * refresh + retrace - line, 3 * refresh + retrace},
        {"as the retrace begins", 3 * refresh + retrace, 4 * refresh + retrace},
        {"during the retrace", 3 * refresh + retrace + line + 7, 4 * refresh + retrace},
        {"on the retrace's last dot", 3 * refresh + retrace + 2 * line - 1, 4 * refresh + retrace},
        {"as the retrace ends", 3 * refresh + retrace + 2 * line, 4 * refresh + retrace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAtTimeFrontEnd front_end(c.key_time, "3:Space 5:Space");
        ASSERT_EQ(run_program(front_end), 0);
        ASSERT_EQ(front_end.shown.size(), 5u);
        for (std::size_t k = 0; k < front_end.shown.size(); ++k)
            EXPECT_EQ(front_end.shown[k].time, c.first_frame + static_cast<std::int64_t>(k) * refresh) << "frame " << k;
    }
}

TEST(Sequence, AngleStepWrapsAt360) {
    angle_x = 358;
    angle_y = 356;
    angle_z = 359;
    advance_angles();
    EXPECT_EQ(angle_x, 0);
    EXPECT_EQ(angle_y, 0);
    EXPECT_EQ(angle_z, 0);
    advance_angles();
    EXPECT_EQ(angle_x, 2);
    EXPECT_EQ(angle_y, 4);
    EXPECT_EQ(angle_z, 1);
}

TEST(Sequence, AKeyTypedWhileAFrameIsComputedEndsThePartAfterThatFrame) {
    RecordingFrontEnd front_end(script("0:Enter 9:Space"));
    front_end.type_during = 3;  // during the fourth frame's retrace wait
    ASSERT_EQ(run_program(front_end), 0);
    std::size_t solid = 0;
    for (const auto& frame : front_end.shown)
        if (frame.colour1 == emulated::default_palette[1]) ++solid;
    EXPECT_EQ(solid, 4u);
}

TEST(Sequence, AfterTheLastKeyTheScreenIsTextModeAndTheBufferIsReleased) {
    TestFrontEnd front_end(script("0:Enter 2:Space 4:Space"));
    ASSERT_EQ(run_program(front_end), 0);
    EXPECT_EQ(machine.video_mode, 0x03);
    EXPECT_EQ(machine.heap_free, 600u * 1024u);
    EXPECT_TRUE(machine.heap_blocks.empty());
    EXPECT_EQ(machine.text[0].character, ' ');
    EXPECT_EQ(machine.cursor_row, 0);
}

TEST(Sequence, CtrlBreakDuringAPartLeavesMode13hAndTheBufferTaken) {
    TestFrontEnd front_end(script("0:Enter 5:Ctrl-Break"));
    ASSERT_EQ(run_program(front_end), 255);
    EXPECT_EQ(machine.video_mode, 0x13);
    EXPECT_EQ(machine.heap_blocks.size(), 1u);
    EXPECT_EQ(emulated::keys_waiting(), 0);
}

TEST(Sequence, TooLittleHeapStopsWith203InMode13h) {
    TestFrontEnd front_end(script("0:Enter"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_program(front_end, 63999), 203);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Runtime error 203 at 0000:0A2F.\r\n");
    EXPECT_EQ(machine.video_mode, 0x13);
    EXPECT_EQ(front_end.frames_presented(), 0u);
    // Exactly enough is enough.
    TestFrontEnd enough(script("0:Enter 1:a 2:b"));
    EXPECT_EQ(run_program(enough, 64000), 0);
}

TEST(Sequence, TitleScreenIsTheTwentyLinesInTheConsoleAttribute) {
    TestFrontEnd front_end(script(""));
    emulated::power_on(front_end);
    write_title();
    const std::vector<std::uint8_t> dump = emulated::text_screen_dump();
    const std::string screen(dump.begin(), dump.end());
    EXPECT_EQ(screen, expected_title_screen());
    for (const auto& cell : machine.text) ASSERT_EQ(cell.attribute, 0x07);
    EXPECT_EQ(machine.cursor_row, 20);
    EXPECT_EQ(machine.cursor_column, 0);
}

// The picture of each presented frame is what the drawing operations give for
// that frame's angles, drawn from scratch.
TEST(Sequence, EachFrameIsTheSceneAtItsAngles) {
    RecordingFrontEnd front_end(script("0:Enter 3:Space 6:Space"));
    front_end.keep_pictures = true;
    ASSERT_EQ(run_program(front_end), 0);
    ASSERT_EQ(front_end.pictures.size(), 6u);
    static std::array<std::uint8_t, 64000> expected;
    for (std::size_t k = 0; k < 6; ++k) {
        const auto a = static_cast<std::int16_t>(k);
        rotate_model(static_cast<std::int16_t>(2 * a), static_cast<std::int16_t>(4 * a), a);
        project_model();
        clear_surface(0, display_memory);
        if (k < 3) {
            sort_faces();
            draw_solid_faces(display_memory);
        } else {
            draw_glenz_faces(display_memory);
        }
        std::copy_n(pc::plane_at(display_memory), 64000, expected.begin());
        EXPECT_EQ(front_end.pictures[k], expected) << "frame " << k;
    }
}

}  // namespace
}  // namespace kalvorin::testing
