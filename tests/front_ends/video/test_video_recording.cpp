// The recording in the process, frame by frame: how long each frame lasts,
// no frame no file, what abort() takes back, a missing encoder told at open
// in one line, and a failed write told at the next frame and at finish().
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front_ends/video/video_recording.h"
#include "front_ends/video/decoded_video.h"
#include "front_ends/video/mp4_fragments.h"
#include "support/thread_nice.h"
#include "support/fifo_reader.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using emulated::dots_per_refresh;
using emulated::Palette;
using front_ends::VideoQuality;
using front_ends::VideoRecording;
using front_ends::WhenBehind;

constexpr std::int64_t refresh = dots_per_refresh;

// Frame n: every pixel colour 7, which is (n, 63 - n, 2n) in the DAC.
struct NumberedFrame {
    explicit NumberedFrame(int n) : pixels(64000, 7) {
        palette[7] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(63 - n),
                      static_cast<std::uint8_t>(2 * n)};
    }
    std::vector<std::uint8_t> rgb() const {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < 64000; ++i)
            for (std::uint8_t v : {palette[7].red, palette[7].green, palette[7].blue})
                out.push_back(static_cast<std::uint8_t>((v * 255 + 31) / 63));
        return out;
    }
    std::vector<std::uint8_t> pixels;
    Palette palette{};
};

class VideoRecordingTest : public WorkFolderTest {};

// A frame that stays up several refreshes lasts that long; two frames in
// one refresh are both kept, the second a refresh later.
TEST_F(VideoRecordingTest, EachFrameLastsTheRefreshesItStayedUp) {
    const fs::path path = dir / "stamps.mp4";
    const std::int64_t times[] = {3 * refresh + 5, 4 * refresh,     7 * refresh + 9, 8 * refresh,
                                  9 * refresh + 1, 9 * refresh + 2, 12 * refresh};
    const std::int64_t stamps[] = {0, 1, 4, 5, 6, 7, 9};
    const std::int64_t lasts[] = {1, 3, 1, 1, 1, 2, 1};  // the last one refresh
    {
        VideoRecording recording(VideoQuality::lossless);
        ASSERT_EQ(recording.open(path.string(), WhenBehind::wait).message(), "");
        for (int n = 0; n < 7; ++n) {
            const NumberedFrame frame(n);
            ASSERT_EQ(recording.frame(n, times[n], frame.pixels.data(), frame.palette).message(), "");
        }
        ASSERT_EQ(recording.finish().message(), "");
    }
    DecodedVideo video;
    ASSERT_EQ(video.open(path.string()), "");
    EXPECT_EQ(video.facts().duration, 10 * 1796);
    DecodedFrame decoded;
    int n = 0;
    for (; video.next(decoded); ++n) {
        ASSERT_LT(n, 7);
        EXPECT_EQ(decoded.pts, stamps[n] * 1796) << n;
        EXPECT_EQ(decoded.duration, lasts[n] * 1796) << n;
        EXPECT_TRUE(decoded.rgb == NumberedFrame(n).rgb()) << n;
    }
    EXPECT_EQ(n, 7);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"stamps.mp4"});
}

// Written straight, the MP4 comes in fragments: a frame that stays up at
// the end of a fragment lasts its refreshes too, not one and then a gap
// before the next fragment. (Fragments here hold a few frames each, every
// frame a new colour.)
TEST_F(VideoRecordingTest, AFrameEndingAFragmentLastsItsRefreshes) {
    const fs::path fifo = dir / "pipe.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo);
    ASSERT_TRUE(reader.opened());
    std::vector<std::int64_t> lasts;
    {
        VideoRecording recording(VideoQuality::lossless);
        EXPECT_EQ(recording.open(fifo.string(), WhenBehind::wait).message(), "");
        std::int64_t at = 0;
        for (int n = 0; n < 150; ++n) {
            const NumberedFrame frame(n % 64);
            EXPECT_EQ(recording.frame(n, at * refresh, frame.pixels.data(), frame.palette).message(), "");
            lasts.push_back(n == 149 ? 1 : 1 + n % 3);
            at += lasts.back();
        }
        EXPECT_EQ(recording.finish().message(), "");
    }
    std::string why;
    const std::optional<std::string> bytes = reader.take(why);
    ASSERT_TRUE(bytes) << why;
    const std::vector<Mp4Fragment> fragments = mp4_fragments(*bytes);
    ASSERT_GE(fragments.size(), 2u);
    std::vector<std::int64_t> durations;
    std::uint64_t end = 0;
    for (const Mp4Fragment& fragment : fragments) {
        EXPECT_EQ(fragment.start, end) << "a gap or an overlap before fragment " << &fragment - fragments.data();
        for (std::uint32_t d : fragment.durations) {
            durations.push_back(d / 1796);
            EXPECT_EQ(d % 1796, 0u);
            end += d;
        }
    }
    EXPECT_EQ(durations, lasts);
}

// Beside a front end that keeps real time, the encoder's threads (its own
// and those of libx264) run 10 nicer than the front end, which keeps its
// own; on a virtual clock they run as the rest.
TEST_F(VideoRecordingTest, RealTimeGoesBeforeTheEncoder) {
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    for (WhenBehind when_behind : {WhenBehind::grow, WhenBehind::wait}) {
        const std::map<int, int> before = thread_nice_values();
        VideoRecording recording(VideoQuality::share);
        ASSERT_EQ(recording.open((dir / "run.mp4").string(), when_behind).message(), "");
        int encoder_threads = 0, nicer = 0;
        for (const auto& [tid, nice] : thread_nice_values()) {
            if (before.count(tid) != 0) continue;
            ++encoder_threads;
            nicer += nice == own + 10;
        }
        EXPECT_GE(encoder_threads, 2);  // the recording's own, and libx264's
        EXPECT_EQ(nicer, when_behind == WhenBehind::grow ? encoder_threads : 0);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), own);
        recording.abort();
    }
}

TEST_F(VideoRecordingTest, NoFrameNoFile) {
    VideoRecording recording(VideoQuality::share);
    ASSERT_EQ(recording.open((dir / "empty.mp4").string(), WhenBehind::wait).message(), "");
    EXPECT_TRUE(recording.active());
    EXPECT_EQ(recording.finish().message(), "");
    EXPECT_FALSE(recording.active());
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(VideoRecordingTest, AbortTakesBackWhatWasWritten) {
    for (bool by_destructor : {false, true}) {
        VideoRecording recording(VideoQuality::share);
        ASSERT_EQ(recording.open((dir / "run.mp4").string(), WhenBehind::grow).message(), "");
        for (int n = 0; n < 100; ++n) {
            const NumberedFrame frame(n % 32);
            ASSERT_EQ(recording.frame(n, n * refresh, frame.pixels.data(), frame.palette).message(), "");
        }
        EXPECT_EQ(names_in(dir).size(), 1u);  // the temporary file
        if (!by_destructor) {
            recording.abort();
            EXPECT_TRUE(names_in(dir).empty());
        }
    }
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(VideoRecordingTest, AMissingEncoderIsToldAtOpenInOneLine) {
    const std::string path = (dir / "run.mp4").string();
    struct Case {
        VideoQuality quality;
        std::string name, error;
    };
    const Case cases[] = {
        {VideoQuality::share, path,
         "cannot record '" + path + "': this libavcodec has no libx264-absent encoder, which H.264 needs"},
        {VideoQuality::lossless, path,
         "cannot record '" + path +
             "': this libavcodec has no libx264-absent encoder, which lossless RGB H.264 (--lossless) needs"},
        {VideoQuality::share, "-",
         "cannot record to standard output: this libavcodec has no libx264-absent encoder, which H.264 needs"},
        // Told first, before a folder that is not there.
        {VideoQuality::share, (dir / "missing" / "run.mp4").string(),
         "cannot record '" + (dir / "missing" / "run.mp4").string() +
             "': this libavcodec has no libx264-absent encoder, which H.264 needs"},
    };
    for (const Case& c : cases) {
        VideoRecording recording(c.quality, "libx264-absent");
        EXPECT_EQ(recording.open(c.name, WhenBehind::wait).message(), c.error);
        EXPECT_FALSE(recording.active());
        EXPECT_TRUE(names_in(dir).empty());
    }
    // The build's own encoders are there.
    for (VideoQuality quality : {VideoQuality::share, VideoQuality::lossless}) {
        VideoRecording recording(quality);
        EXPECT_EQ(recording.open(path, WhenBehind::wait).message(), "");
    }
    EXPECT_TRUE(names_in(dir).empty());
}

// /dev/full takes nothing: the encoder's thread fails, and the next frame
// (or finish(), if no frame comes) says so, and every later call again.
TEST_F(VideoRecordingTest, AFailedWriteIsToldAtTheNextCallAndAtFinish) {
    const fs::path full = dir / "full.mp4";
    fs::create_symlink("/dev/full", full);
    const std::string error = "cannot write '" + full.string() + "': No space left on device";
    {
        VideoRecording recording(VideoQuality::share);
        ASSERT_EQ(recording.open(full.string(), WhenBehind::wait).message(), "");
        std::string said;
        int n = 0;
        for (; n < 5000 && said.empty(); ++n) {
            const NumberedFrame frame(n % 64);
            said = recording.frame(n, n * refresh, frame.pixels.data(), frame.palette).message();
        }
        EXPECT_EQ(said, error) << "after " << n << " frames";
        const NumberedFrame frame(0);
        EXPECT_EQ(recording.frame(n, n * refresh, frame.pixels.data(), frame.palette).message(), error);
        EXPECT_EQ(recording.finish().message(), error);
    }
    {
        VideoRecording recording(VideoQuality::lossless);
        ASSERT_EQ(recording.open(full.string(), WhenBehind::grow).message(), "");
        const NumberedFrame frame(1);
        ASSERT_EQ(recording.frame(0, 0, frame.pixels.data(), frame.palette).message(), "");
        EXPECT_EQ(recording.finish().message(), error);
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"full.mp4"});
    EXPECT_TRUE(fs::is_symlink(full));
}

}  // namespace
}  // namespace kalvorin::testing
