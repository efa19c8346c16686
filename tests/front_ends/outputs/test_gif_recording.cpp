// The GIF recording on its own: the delays in whole hundredths of a second,
// rounded so the running total keeps the emulated time; every other frame
// kept, each with its own palette only when it differs from the file's; and
// a recording that is not completed, or has no frame, leaves no file.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "front_ends/outputs/gif_recording.h"
#include "pc_emulated/machine.h"
#include "pc_emulated/vga_palette.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

using front_ends::centiseconds;
using front_ends::GifRecording;
using front_ends::image_delay;

// The dot clock is 25.175 MHz: a hundredth of a second is 251,750 dots, half
// of one 125,875; a refresh of mode 13h is 800 x 449 = 359,200 dots.
TEST(GifPacing, CentisecondsAreRoundedToNearestWithAHalfUp) {
    const struct {
        std::int64_t dots, centiseconds;
    } cases[] = {
        {0, 0},
        {125'874, 0},
        {125'875, 1},
        {251'750, 1},
        {377'624, 1},
        {377'625, 2},
        {359'200, 1},  // 1.4268
        {718'400, 3},  // two refreshes, 2.8536
        {25'175'000, 100},
        {90'630'000'000, 360'000},  // a second, an hour
    };
    for (const auto& c : cases) EXPECT_EQ(centiseconds(c.dots), c.centiseconds) << c.dots << " dots";
}

TEST(GifPacing, EachDelayBringsTheTotalToTheNearestHundredth) {
    // Images two refreshes apart: 2.854, 5.707, 8.561, 11.415 hundredths
    // round to 3, 6, 9, 11, so the fourth image is shown for 2.
    const struct {
        std::int64_t shown, next, delay;
    } cases[] = {
        {0, 718'400, 3},           {718'400, 1'436'800, 3}, {1'436'800, 2'155'200, 3},
        {2'155'200, 2'873'600, 2}, {0, 125'874, 0},         {125'874, 125'875, 1},  // one dot crosses the half
    };
    for (const auto& c : cases) EXPECT_EQ(image_delay(c.shown, c.next), c.delay) << c.shown << " to " << c.next;

    // Over a long run the delays add up to the real time, to the hundredth.
    std::int64_t total = 0;
    const std::int64_t step = 2 * emulated::dots_per_refresh;
    for (std::int64_t i = 0; i < 100'000; ++i) total += image_delay(i * step, (i + 1) * step);
    EXPECT_EQ(total, std::llround(100'000.0 * 2 * 800 * 449 * 100 / 25'175'000));
}

// A 6-bit DAC value as 8 bits.
int eight_bits(int v) { return static_cast<int>(std::lround(v * 255.0 / 63.0)); }

std::array<int, 3> entry(const ColorMapObject& map, int i) {
    return {map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue};
}

class GifRecordingTest : public WorkFolderTest {
protected:
    std::string path() const { return (dir / "run.gif").string(); }

    // A frame whose pixels all hold `value`.
    static std::vector<std::uint8_t> filled(std::uint8_t value) { return std::vector<std::uint8_t>(320 * 200, value); }
};

TEST_F(GifRecordingTest, EveryOtherFrameWithItsPaletteWhenItDiffersFromTheFilesAndItsDelay) {
    const emulated::Palette plain = emulated::default_palette;
    emulated::Palette red = plain;
    red[0] = {63, 0, 0};
    // Frame f holds the value f; the kept frames 0, 2 and 4 come 0.5 and 1
    // hundredths of a second after the first, which is well into the run.
    const std::int64_t start = 5'000'000;
    const struct {
        std::int64_t time;
        const emulated::Palette* palette;
    } frames[] = {{start, &plain},
                  {start + 50'000, &red},
                  {start + 125'875, &red},
                  {start + 200'000, &plain},
                  {start + 251'750, &plain}};
    {
        GifRecording recording;
        ASSERT_FALSE(recording.open(path(), front_ends::WhenBehind::wait));
        for (std::uint64_t f = 0; f < std::size(frames); ++f)
            ASSERT_FALSE(
                recording.frame(f, frames[f].time, filled(static_cast<std::uint8_t>(f)).data(), *frames[f].palette));
        ASSERT_FALSE(recording.finish());
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"run.gif"});

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path().c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 3);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(entry(*gif->SColorMap, 0), (std::array<int, 3>{0, 0, 0}));
    const emulated::DacColour c = plain[9];
    EXPECT_EQ(entry(*gif->SColorMap, 9),
              (std::array<int, 3>{eight_bits(c.red), eight_bits(c.green), eight_bits(c.blue)}));

    // Delays from the first kept frame: 0.5 rounds up to 1, 1.0 stays 1, and
    // the last image stands for two refreshes (1 + 2.854 = 3.854, so 4 - 1).
    const int delays[] = {1, 0, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const SavedImage& image = gif->SavedImages[i];
        ASSERT_EQ(image.ImageDesc.Width * image.ImageDesc.Height, 320 * 200);
        const std::vector<std::uint8_t> pixels(image.RasterBits, image.RasterBits + 320 * 200);
        EXPECT_TRUE(pixels == filled(static_cast<std::uint8_t>(2 * i))) << "not frame " << 2 * i;
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, delays[i]);
    }
    // Only the red image carries colours of its own; the last one is in the
    // file's colours again.
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
    ASSERT_NE(gif->SavedImages[1].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(entry(*gif->SavedImages[1].ImageDesc.ColorMap, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.ColorMap, nullptr);
    DGifCloseFile(gif, &error);
}

TEST_F(GifRecordingTest, ARecordingNotCompletedOrWithoutAFrameLeavesNoFile) {
    {
        GifRecording empty;
        ASSERT_FALSE(empty.open(path(), front_ends::WhenBehind::wait));
        EXPECT_TRUE(empty.active());
        EXPECT_FALSE(empty.finish());  // no picture to keep, and no failure
        EXPECT_FALSE(empty.active());
    }
    EXPECT_TRUE(names_in(dir).empty());
    for (const bool aborted : {true, false}) {
        {
            GifRecording recording;
            ASSERT_FALSE(recording.open(path(), front_ends::WhenBehind::wait));
            for (std::uint64_t f = 0; f < 5; ++f)
                ASSERT_FALSE(recording.frame(f, static_cast<std::int64_t>(f) * emulated::dots_per_refresh,
                                             filled(1).data(), emulated::default_palette));
            if (aborted) recording.abort();  // else its end takes it back
        }
        EXPECT_TRUE(names_in(dir).empty()) << (aborted ? "aborted" : "left unfinished");
    }
}

}  // namespace
}  // namespace kalvorin::testing
