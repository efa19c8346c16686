// What a user sees when an MP4 recording cannot be made: a disk that fills
// up, a file-size limit, a device that takes nothing, a folder nobody may
// write, another output that fails beside it. Each is one line, exit code
// 1, and nothing left behind; a run ended by Ctrl-Break keeps a complete
// MP4 of the frames it had.
#include <gtest/gtest.h>
#include <unistd.h>
#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "front_ends/video/decoded_video.h"
#include "front_ends/video/run_kalvorin.h"
#include "support/small_disk.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

class VideoFaults : public SmallDiskTest {
protected:
    // The one line of a failed write.
    static std::string cannot_write(const fs::path& path, const std::string& reason) {
        return "kalvorin: cannot write '" + path.string() + "': " + reason + "\n";
    }
};

TEST_F(VideoFaults, AFullDiskLeavesNothingBehind) {
    const auto disk = small_disk("disk", "256k");
    ASSERT_TRUE(disk) << no_small_disk;
    for (bool lossless : {false, true}) {
        const fs::path path = *disk / "run.mp4";
        std::vector<std::string> arguments = {"--headless", "--record", path.string()};
        if (lossless) arguments.push_back("--lossless");
        const Ran r = run_kalvorin(dir, arguments);
        EXPECT_EQ(r.code, 1) << lossless;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, cannot_write(path, "No space left on device"));
        EXPECT_TRUE(fs::is_empty(*disk)) << names_in(*disk).front();
    }
}

// A file-size limit fails the writes as a full disk does, on any machine.
TEST_F(VideoFaults, AFileSizeLimitLeavesNothingBehind) {
    for (bool lossless : {false, true}) {
        const fs::path path = dir / "run.mp4";
        std::vector<std::string> arguments = {"--headless", "--record", path.string()};
        if (lossless) arguments.push_back("--lossless");
        RunSettings settings;
        settings.file_size_limit = 300 * 1024;  // the copies are 1.5 MB and more
        const Ran r = run_kalvorin(dir, arguments, settings);
        EXPECT_EQ(r.code, 1) << lossless;
        EXPECT_EQ(r.err, cannot_write(path, "File too large"));
        EXPECT_TRUE(names_in(dir).empty()) << names_in(dir).front();
    }
}

// Written straight, to a device that takes nothing: the write fails, the
// name stays what it was.
TEST_F(VideoFaults, ADeviceThatTakesNothingFailsTheRun) {
    const fs::path full = dir / "full.mp4";
    fs::create_symlink("/dev/full", full);
    const Ran r = run_kalvorin(dir, {"--headless", "--record", full.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, cannot_write(full, "No space left on device"));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"full.mp4"});
    EXPECT_TRUE(fs::is_symlink(full));
}

// Refused before the run, in one line, leaving nothing: a folder that does
// not exist, a name that is a folder, and (for root too) a read-only disk.
TEST_F(VideoFaults, AnUnwritablePlaceIsRefusedBeforeTheRun) {
    fs::create_directory(dir / "folder.mp4");
    struct Case {
        fs::path path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {dir / "missing" / "run.mp4", "No such file or directory"},
        {dir / "folder.mp4", "it is a folder"},
    };
    const auto disk = small_disk("read-only", "64k");
    ASSERT_TRUE(disk) << no_small_disk;
    ASSERT_EQ(mount("kalvorin-test", disk->c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    cases.push_back({*disk / "run.mp4", "Read-only file system"});
    for (const Case& c : cases) {
        const Ran r = run_kalvorin(dir, {"--headless", "--record", c.path.string(), "--lossless"});
        EXPECT_EQ(r.code, 1) << c.path;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, cannot_write(c.path, c.reason));
    }
    std::vector<std::string> expected = {"folder.mp4"};
    if (disk) expected.push_back("read-only");
    EXPECT_EQ(names_in(dir), expected);
    EXPECT_TRUE(fs::is_empty(dir / "folder.mp4"));
    if (disk) {
        EXPECT_TRUE(fs::is_empty(*disk));
    }
}

// The recording goes with the run's other outputs: when one of them is
// refused, or fails halfway, the MP4 is taken back too.
TEST_F(VideoFaults, AnotherOutputThatFailsTakesTheRecordingWithIt) {
    fs::create_directory(dir / "frames");
    std::ofstream(dir / "frames" / "frame-00000.png") << "an earlier run's";
    Ran r = run_kalvorin(
        dir, {"--headless", "--record", (dir / "run.mp4").string(), "--dump-frames", (dir / "frames").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("kalvorin: cannot write frames into", 0), 0u) << r.err;
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"frames"});

    // The frames fill a small disk halfway through the run.
    const auto disk = small_disk("disk", "256k");
    ASSERT_TRUE(disk) << no_small_disk;
    r = run_kalvorin(
        dir, {"--headless", "--record", (dir / "run.mp4").string(), "--dump-frames", (*disk / "frames").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"disk", "frames"}));
    EXPECT_TRUE(fs::is_empty(*disk));
}

// Ctrl-Break (SIGINT) in a run that would go on for hours, once it has
// presented 100 frames: exit code 255, and the MP4 holds every frame up to
// there (as many as the frames dumped beside it), complete.
TEST_F(VideoFaults, CtrlBreakKeepsACompleteRecording) {
    const fs::path path = dir / "run.mp4", frames = dir / "frames";
    const fs::path out = dir.string() + ".stdout", err = dir.string() + ".stderr";
    const pid_t pid = start_kalvorin({"--headless", "--keys", "0:Enter 500000:Space 1000000:Space", "--record",
                                      path.string(), "--lossless", "--dump-frames", frames.string()},
                                     out, err, {});
    const auto frames_now = [&] {
        std::error_code ignored;
        return std::distance(fs::directory_iterator(frames, ignored), fs::directory_iterator());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (frames_now() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
    const Ran r = finish_kalvorin(pid, out, err);
    EXPECT_EQ(r.code, 255) << r.err;
    EXPECT_EQ(r.err, "");
    DecodedVideo video;
    ASSERT_EQ(video.open(path.string()), "");
    DecodedFrame decoded;
    std::int64_t n = 0;
    for (; video.next(decoded, false); ++n) ASSERT_EQ(decoded.pts, n * 1796);
    EXPECT_EQ(video.error(), "");
    EXPECT_GE(n, 100);
    EXPECT_EQ(n, frames_now()) << "not every frame presented is in the recording";
    EXPECT_EQ(video.facts().frames, n);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"frames", "run.mp4"}));
}

}  // namespace
}  // namespace kalvorin::testing
