// How a run ends with its outputs: at the program's end the outputs are
// completed before the front end puts back what it took, prints its --stats
// and leaves; an output that fails takes back what the run wrote (an MP4
// recording as much as the rest), puts back, says why and leaves with exit
// code 1. And the run's clock reaches the MP4 recording: beside real time
// its encoder gives way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/run/run_outputs.h"
#include "front_ends/null/null_front_end.h"
#include "pc/pc.h"
#include "pc_emulated/machine.h"
#include "support/thread_nice.h"
#include "support/small_disk.h"
#include "support/work_folder.h"

namespace kalvorin::testing {

namespace {

namespace fs = std::filesystem;
using namespace kalvorin::emulated;
using namespace kalvorin::front_ends;

struct Left {
    int code;
};

// A RunEnding that writes down what it is asked to do, and what stood in the
// work folder when it was asked to put back; it unwinds instead of leaving.
class RecordedEnding : public RunEnding {
public:
    explicit RecordedEnding(fs::path folder) : folder_(std::move(folder)) {}

    void put_back() override {
        calls.push_back("put_back");
        on_disk_at_put_back = everything_in(folder_);
    }
    void print_stats() override { calls.push_back("print_stats"); }
    [[noreturn]] void leave(int code) override {
        calls.push_back("leave " + std::to_string(code));
        throw Left{code};
    }

    // Every path under the folder, relative to it, sorted.
    static std::vector<std::string> everything_in(const fs::path& folder) {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            paths.push_back(fs::relative(entry.path(), folder).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::vector<std::string> calls;
    std::vector<std::string> on_disk_at_put_back;

private:
    fs::path folder_;
};

class RunEndingOutputs : public SmallDiskTest {
protected:
    void SetUp() override {
        SmallDiskTest::SetUp();
        power_on(front_end);
    }

    // The options of a headless run with these outputs.
    static Options options(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--headless");
        const Result<Options> parsed = parse_options(arguments);
        EXPECT_TRUE(parsed.ok()) << parsed.error().message();
        return parsed ? *parsed : Options{};
    }

    // The title waits for a key, then three frames in mode 13h.
    static void run_a_little(RunOutputs& outputs) {
        outputs.text_screen_waits(machine);
        pc::bios_set_video_mode(0x13);
        for (std::uint64_t frame = 0; frame < 3; ++frame) {
            machine.display_memory[frame] = static_cast<std::uint8_t>(frame + 1);
            outputs.frame_written(frame, static_cast<std::int64_t>(frame) * dots_per_refresh, machine);
        }
    }

    // Runs `body`, which must leave; returns the exit code.
    template <typename Body>
    static int left_with(Body body) {
        try {
            body();
        } catch (const Left& left) {
            return left.code;
        }
        ADD_FAILURE() << "the run did not leave";
        return -1;
    }

    NullFrontEnd front_end;
};

TEST_F(RunEndingOutputs, EndCompletesTheOutputsThenPutsBackPrintsStatsAndLeaves) {
    for (const bool stats : {true, false}) {
        const fs::path run = dir / (stats ? "with-stats" : "without-stats");
        fs::create_directory(run);
        RecordedEnding ending(run);
        RunOutputs outputs(ending, stats);
        const Options asked = options({"--dump-frames", (run / "frames").string(), "--dump-text",
                                       (run / "title.txt").string(), "--record", (run / "run.gif").string()});
        ASSERT_EQ(outputs.open(asked, WhenBehind::wait).message(), "");
        EXPECT_TRUE(outputs.active());
        run_a_little(outputs);

        EXPECT_EQ(left_with([&] { outputs.end(255); }), 255);
        const std::vector<std::string> expected_calls =
            stats ? std::vector<std::string>{"put_back", "print_stats", "leave 255"}
                  : std::vector<std::string>{"put_back", "leave 255"};
        EXPECT_EQ(ending.calls, expected_calls);
        // By the time the front end puts back, every output stands complete
        // under its own name, and no temporary file is left beside them.
        const std::vector<std::string> complete = {
            "frames",   "frames/frame-00000.png", "frames/frame-00001.png", "frames/frame-00002.png", "run.gif",
            "title.txt"};
        EXPECT_EQ(ending.on_disk_at_put_back, complete);
        EXPECT_EQ(read_file(run / "title.txt").size(), 25u * 81u);  // 25 lines of 80 and a line feed
        EXPECT_EQ(read_file(run / "run.gif").substr(0, 6), "GIF89a");
    }
}

TEST_F(RunEndingOutputs, AFailingOutputPutsBackSaysWhyLeavesWithOneAndLeavesNothing) {
    // /dev/full takes the text screen straight and refuses it: no space.
    RecordedEnding ending(dir);
    RunOutputs outputs(ending, true);
    const Options asked = options({"--dump-frames", (dir / "new" / "frames").string(), "--record",
                                   (dir / "run.gif").string(), "--dump-text", "/dev/full"});
    ASSERT_EQ(outputs.open(asked, WhenBehind::wait).message(), "");
    pc::bios_set_video_mode(0x13);
    for (std::uint64_t frame = 0; frame < 3; ++frame)
        outputs.frame_written(frame, static_cast<std::int64_t>(frame) * dots_per_refresh, machine);
    ASSERT_TRUE(fs::exists(dir / "new" / "frames" / "frame-00002.png"));

    pc::bios_set_video_mode(0x03);
    ::testing::internal::CaptureStderr();
    const int code = left_with([&] { outputs.text_screen_waits(machine); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said, "kalvorin: cannot write '/dev/full': No space left on device\n");
    // No --stats after a failure, and what the run wrote was gone before the
    // front end put back: the frames, the folders made for them, the GIF's
    // unfinished file.
    EXPECT_EQ(ending.calls, (std::vector<std::string>{"put_back", "leave 1"}));
    EXPECT_EQ(ending.on_disk_at_put_back, std::vector<std::string>{});
    EXPECT_EQ(RecordedEnding::everything_in(dir), std::vector<std::string>{});
}

TEST_F(RunEndingOutputs, AnOutputFailingAtTheEndLeavesWithOneAndTakesBackTheRun) {
    // The GIF goes to /dev/full: it fails when it is completed, and takes
    // back the text dump, complete by then, with it.
    RecordedEnding ending(dir);
    RunOutputs outputs(ending, true);
    const Options asked = options({"--dump-frames", (dir / "frames").string(), "--dump-text",
                                   (dir / "title.txt").string(), "--record", "/dev/full"});
    ASSERT_EQ(outputs.open(asked, WhenBehind::wait).message(), "");
    run_a_little(outputs);
    ASSERT_TRUE(fs::exists(dir / "frames" / "frame-00002.png"));

    ::testing::internal::CaptureStderr();
    const int code = left_with([&] { outputs.end(0); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(said.starts_with("kalvorin: cannot write '/dev/full': ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(ending.calls, (std::vector<std::string>{"put_back", "leave 1"}));
    EXPECT_EQ(RecordedEnding::everything_in(dir), std::vector<std::string>{});
}

TEST_F(RunEndingOutputs, WithoutOutputsEndOnlyPutsBackAndLeaves) {
    RecordedEnding ending(dir);
    RunOutputs outputs(ending, false);
    ASSERT_EQ(outputs.open(options({}), WhenBehind::wait).message(), "");
    EXPECT_FALSE(outputs.active());
    run_a_little(outputs);
    EXPECT_EQ(left_with([&] { outputs.end(3); }), 3);
    EXPECT_EQ(ending.calls, (std::vector<std::string>{"put_back", "leave 3"}));
    EXPECT_EQ(RecordedEnding::everything_in(dir), std::vector<std::string>{});
}

// The text dump's disk is full when the run ends: the MP4, complete by then,
// is taken back with the rest, and nothing the run made stays.
TEST_F(RunEndingOutputs, AnOutputFailingAtTheEndTakesBackTheMp4Too) {
    const auto disk = small_disk("disk", "16k");
    ASSERT_TRUE(disk) << no_small_disk;
    {
        std::ofstream filler(*disk / "filler", std::ios::binary);
        filler << std::string(64 * 1024, 'x');  // more than fits
    }
    RecordedEnding ending(dir);
    RunOutputs outputs(ending, false);
    const std::string text = (*disk / "title.txt").string();
    const Options asked = options({"--dump-text", text, "--record", (dir / "run.mp4").string()});
    ASSERT_EQ(outputs.open(asked, WhenBehind::wait).message(), "");
    run_a_little(outputs);

    ::testing::internal::CaptureStderr();
    const int code = left_with([&] { outputs.end(0); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said, "kalvorin: cannot write '" + text + "': No space left on device\n");
    EXPECT_EQ(ending.calls, (std::vector<std::string>{"put_back", "leave 1"}));
    EXPECT_EQ(ending.on_disk_at_put_back, (std::vector<std::string>{"disk", "disk/filler"}));
    EXPECT_FALSE(outputs.active());
}

// The clock the run gives reaches the MP4 recording: in real time its
// encoder's threads run 10 nicer than the run, on a virtual clock as the
// rest (and the run waits for them, video/test_video_queue.cpp).
TEST_F(RunEndingOutputs, TheRunsClockReachesTheMp4Recording) {
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    for (const WhenBehind when_behind : {WhenBehind::grow, WhenBehind::wait}) {
        SCOPED_TRACE(when_behind == WhenBehind::grow ? "real time" : "a virtual clock");
        const std::map<int, int> before = thread_nice_values();
        RecordedEnding ending(dir);
        RunOutputs outputs(ending, false);
        ASSERT_EQ(outputs.open(options({"--record", (dir / "run.mp4").string()}), when_behind).message(), "");
        int encoder_threads = 0, nicer = 0;
        for (const auto& [tid, nice] : thread_nice_values()) {
            if (before.count(tid) != 0) continue;
            ++encoder_threads;
            nicer += nice == own + 10;
        }
        EXPECT_GE(encoder_threads, 2);  // the recording's own, and libx264's
        EXPECT_EQ(nicer, when_behind == WhenBehind::grow ? encoder_threads : 0);
        EXPECT_EQ(left_with([&] { outputs.fail("the run is over"); }), 1);
    }
    EXPECT_EQ(RecordedEnding::everything_in(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace kalvorin::testing
