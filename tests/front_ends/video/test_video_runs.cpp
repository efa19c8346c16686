// Whole runs recorded as MP4 and read back: the lossless copy gives back
// every frame of the default run byte for byte; the share copy every frame
// enlarged 4x, close enough that no error shows; both say the rate of the
// VGA's refresh, a 4:3 picture and the run's length; standard output is a
// fragmented MP4 that a reader takes from a pipe as it comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "front_ends/video/decoded_video.h"
#include "front_ends/video/mp4_fragments.h"
#include "front_ends/video/run_kalvorin.h"
#include "support/rgb_png.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

// The default run: 720 frames, one a refresh. A refresh is 1796/125875 s.
constexpr int run_frames = 720;
constexpr std::int64_t refresh = 1796, timescale = 125875;

class VideoRuns : public WorkFolderTest {
protected:
    // The default run's frames, as the headless front end writes them.
    void dump_frames() {
        const Ran r = run_kalvorin(dir, {"--headless", "--dump-frames", (dir / "frames").string()});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::uint8_t> frame(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", i);
        test::RgbImage image;
        EXPECT_TRUE(test::read_rgb_png((dir / "frames" / name).string(), image, "test"));
        EXPECT_EQ(image.width * image.height, 64000);
        return image.rgb;
    }
    fs::path record(const std::string& name, bool lossless) {
        std::vector<std::string> arguments = {"--headless", "--record", (dir / name).string()};
        if (lossless) arguments.push_back("--lossless");
        const Ran r = run_kalvorin(dir, arguments);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return dir / name;
    }
};

TEST_F(VideoRuns, TheLosslessCopyGivesBackEveryFrameExactly) {
    dump_frames();
    DecodedVideo video;
    ASSERT_EQ(video.open(record("lossless.mp4", true).string()), "");
    EXPECT_EQ(video.facts().width, 320);
    EXPECT_EQ(video.facts().height, 200);
    DecodedFrame decoded;
    int n = 0;
    for (; video.next(decoded); ++n) {
        ASSERT_LT(n, run_frames);
        EXPECT_EQ(decoded.pts, n * refresh);
        ASSERT_TRUE(decoded.rgb == frame(n)) << "frame " << n << " differs";
    }
    EXPECT_EQ(video.error(), "");
    EXPECT_EQ(n, run_frames);
}

TEST_F(VideoRuns, TheShareCopyShowsEveryFrameEnlargedWithNoVisibleError) {
    dump_frames();
    DecodedVideo video;
    ASSERT_EQ(video.open(record("share.mp4", false).string()), "");
    EXPECT_EQ(video.facts().width, 1280);
    EXPECT_EQ(video.facts().height, 800);
    EXPECT_EQ(video.facts().pixel_format, AV_PIX_FMT_YUV420P);
    // The conversion made BT.601 in limited range, and the file says so.
    EXPECT_EQ(video.facts().colour_space, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(video.facts().colour_range, AVCOL_RANGE_MPEG);
    DecodedFrame decoded;
    int n = 0;
    double worst_psnr = 1e9, worst_share = 1;
    for (; video.next(decoded); ++n) {
        ASSERT_LT(n, run_frames);
        EXPECT_EQ(decoded.pts, n * refresh);
        const std::vector<std::uint8_t> expected = enlarged(frame(n), 320, 200, 4);
        ASSERT_EQ(decoded.rgb.size(), expected.size());
        const Likeness likeness = compare(decoded.rgb, expected, 3);
        EXPECT_GE(likeness.psnr, 45.0) << "frame " << n;
        EXPECT_GE(likeness.share_within, 0.99) << "frame " << n;
        worst_psnr = std::min(worst_psnr, likeness.psnr);
        worst_share = std::min(worst_share, likeness.share_within);
    }
    EXPECT_EQ(video.error(), "");
    EXPECT_EQ(n, run_frames);
    std::printf("share copy: worst frame %.2f dB, worst share within 3/255 %.4f\n", worst_psnr, worst_share);
}

// The share copy as players bring it to RGB, each colour sample standing
// for a 2x2 block or not: what they must keep at least, every frame against
// the exact frame enlarged 4x. ffmpeg's default conversion (libswscale's
// table-driven YUV to RGB, its colour samples repeated) measured 49.3 dB at
// worst; colour samples interpolated across the 4x4 blocks' edges
// (bilinear, as GPU players do) 40.1 dB, which 4:2:0 cannot raise by much:
// a block's edge shares its colour samples' filter taps with the next block.
TEST_F(VideoRuns, TheShareCopyAsPlayersConvertItKeepsItsFloor) {
    dump_frames();
    const fs::path path = record("share.mp4", false);
    struct Player {
        const char* name;
        int sws_flags;
        double floor_db;
    };
    for (const Player& player :
         {Player{"ffmpeg's default conversion", SWS_BICUBIC, 47.0},
          Player{"bilinear colour samples", SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, 38.0}}) {
        SCOPED_TRACE(player.name);
        DecodedVideo video;
        ASSERT_EQ(video.open(path.string()), "");
        video.convert_as_player(player.sws_flags);
        DecodedFrame decoded;
        int n = 0;
        double worst = 1e9;
        // Every fourth frame: a second of each part at least.
        for (; video.next(decoded, n % 4 == 0); ++n) {
            ASSERT_LT(n, run_frames);
            if (n % 4 != 0) continue;
            const double psnr = compare(decoded.rgb, enlarged(frame(n), 320, 200, 4), 3).psnr;
            EXPECT_GE(psnr, player.floor_db) << "frame " << n;
            worst = std::min(worst, psnr);
        }
        EXPECT_EQ(video.error(), "");
        EXPECT_EQ(n, run_frames);
        std::printf("share copy, %s: worst frame %.2f dB\n", player.name, worst);
    }
}

// What a player is told: the rate of the refresh, pixels 5/6 as wide as
// high (1280x800 shown 4:3), 720 frames over 720 refreshes, a timescale of
// 125875; and a file has its index in front of its frames.
TEST_F(VideoRuns, BothCopiesTellTheRateTheAspectAndTheLength) {
    for (bool lossless : {false, true}) {
        const fs::path path = record(lossless ? "lossless.mp4" : "share.mp4", lossless);
        DecodedVideo video;
        ASSERT_EQ(video.open(path.string()), "");
        const VideoStreamFacts& f = video.facts();
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(f.codec, "h264");
        EXPECT_EQ(av_cmp_q(f.time_base, AVRational{1, 125875}), 0);
        EXPECT_EQ(av_cmp_q(f.average_rate, AVRational{125875, 1796}), 0)
            << f.average_rate.num << "/" << f.average_rate.den;
        EXPECT_EQ(av_cmp_q(f.stream_aspect, AVRational{5, 6}), 0);
        EXPECT_EQ(av_cmp_q(f.codec_aspect, AVRational{5, 6}), 0);
        const AVRational display = av_mul_q(AVRational{f.width, f.height}, f.stream_aspect);
        EXPECT_EQ(av_cmp_q(display, AVRational{4, 3}), 0);
        EXPECT_EQ(f.frames, run_frames);
        EXPECT_EQ(f.duration, run_frames * refresh);  // 10.273 s
        EXPECT_NEAR(static_cast<double>(f.duration) / timescale, 10.27, 0.005);
        const std::string bytes = read_file(path);
        const std::size_t index = bytes.find("moov"), frames = bytes.find("mdat");
        ASSERT_NE(index, std::string::npos);
        EXPECT_LT(index, frames) << "the index is not in front";
        // Every frame lasts its refresh: the last one too.
        DecodedFrame decoded;
        std::int64_t total = 0;
        while (video.next(decoded, false)) total += decoded.duration;
        EXPECT_EQ(total, run_frames * refresh);
    }
}

// A player that sizes the picture by the track header shows it 4:3 at the
// coded width: 1280x960 for the share copy (1280x800 of 5:6 pixels), as
// the page's recording says, and 320x240 for the lossless one, whether the
// file has its index in front or is written straight, fragmented.
TEST_F(VideoRuns, TheTrackHeaderShowsThePicture4By3AtItsCodedWidth) {
    struct Case {
        const char* name;  // "-": standard output
        bool lossless;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {"share.mp4", false, 1280, 960},
        {"-", false, 1280, 960},
        {"lossless.mp4", true, 320, 240},
        {"-", true, 320, 240},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless", "--keys", "0:Enter 3:Space 6:Space", "--record",
                                              c.name == std::string("-") ? "-" : (dir / c.name).string()};
        if (c.lossless) arguments.push_back("--lossless");
        const Ran r = run_kalvorin(dir, arguments);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string bytes = c.name == std::string("-") ? r.out : read_file(dir / c.name);
        SCOPED_TRACE(std::string(c.name) + (c.lossless ? " lossless" : ""));
        EXPECT_EQ(bytes.find("moof") != std::string::npos, c.name == std::string("-"));
        const std::vector<Mp4TrackSize> sizes = mp4_track_sizes(bytes);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].width, c.width << 16) << sizes[0].width / 65536.0;
        EXPECT_EQ(sizes[0].height, c.height << 16) << sizes[0].height / 65536.0;
        // The picture itself is as before: its pixels 5:6, shown 4:3.
        if (c.name != std::string("-")) {
            DecodedVideo video;
            ASSERT_EQ(video.open((dir / c.name).string()), "");
            EXPECT_EQ(video.facts().width * 3, static_cast<int>(c.height) * 4);
            EXPECT_EQ(av_cmp_q(video.facts().stream_aspect, AVRational{5, 6}), 0);
            EXPECT_EQ(video.facts().frames, 6);
        }
    }
}

// The headless run gives the same result on every machine: the encoder
// works the same way whatever the cores (here one, or every one there is).
TEST_F(VideoRuns, TheSameRunMakesTheSameBytesOnAnyNumberOfCores) {
    for (bool lossless : {false, true}) {
        std::string bytes[2];
        for (int cores : {1, 0}) {
            std::vector<std::string> arguments = {"--headless", "--record", (dir / "run.mp4").string()};
            if (lossless) arguments.push_back("--lossless");
            RunSettings settings;
            settings.cores = cores;
            const Ran r = run_kalvorin(dir, arguments, settings);
            ASSERT_EQ(r.code, 0) << r.err;
            bytes[cores == 0] = read_file(dir / "run.mp4");
        }
        EXPECT_GT(bytes[0].size(), 100000u);
        EXPECT_TRUE(bytes[0] == bytes[1]) << (lossless ? "lossless" : "share") << " copies differ";
    }
}

// kalvorin --headless --record - | player -
TEST_F(VideoRuns, StandardOutputIsAnMp4AReaderTakesFromAPipe) {
    dump_frames();
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const fs::path out = dir.string() + ".stdout", err = dir.string() + ".stderr";
    RunSettings settings;
    settings.standard_output = ends[1];
    pid_t pid = start_kalvorin({"--headless", "--record", "-"}, out, err, settings);
    close(ends[1]);
    // A failed assertion leaves no run behind, nor its files.
    const auto reap = [&](void*) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            finish_kalvorin(pid, out, err);
        }
    };
    const std::unique_ptr<void, decltype(reap)> reaper(&pid, reap);
    KillAfter deadline(pid, std::chrono::seconds(90));  // a run that never closes the pipe
    DecodedVideo video;
    ASSERT_EQ(video.open("pipe:" + std::to_string(ends[0])), "");
    EXPECT_EQ(video.facts().width, 1280);
    EXPECT_EQ(av_cmp_q(video.facts().stream_aspect, AVRational{5, 6}), 0);
    DecodedFrame decoded;
    int n = 0;
    for (; video.next(decoded); ++n) {
        ASSERT_LT(n, run_frames);
        EXPECT_EQ(decoded.pts, n * refresh);
        EXPECT_GE(compare(decoded.rgb, enlarged(frame(n), 320, 200, 4), 3).psnr, 45.0) << "frame " << n;
    }
    close(ends[0]);
    EXPECT_FALSE(deadline.cancel()) << "the run held its standard output open for 90 s";
    const Ran r = finish_kalvorin(pid, out, err);
    pid = -1;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(n, run_frames) << video.error();
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"frames"});
}

// Written straight, the MP4 comes in fragments, one from each key frame, a
// second apart at most, after an index that holds no frame.
TEST_F(VideoRuns, WhatIsWrittenStraightIsFragmented) {
    const fs::path out = dir / "straight.mp4";
    RunSettings settings;
    settings.standard_output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Ran r = run_kalvorin(dir, {"--headless", "--record", "-"}, settings);
    close(settings.standard_output);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bytes = read_file(out);
    std::size_t fragments = 0;
    for (std::size_t at = bytes.find("moof"); at != std::string::npos; at = bytes.find("moof", at + 4)) ++fragments;
    EXPECT_GE(fragments, static_cast<std::size_t>(run_frames / 70));
    EXPECT_LT(bytes.find("mvex"), bytes.find("moof"));
    DecodedVideo video;
    ASSERT_EQ(video.open(out.string()), "");
    DecodedFrame decoded;
    int n = 0;
    while (video.next(decoded, false)) ++n;
    EXPECT_EQ(n, run_frames);
}

}  // namespace
}  // namespace kalvorin::testing
