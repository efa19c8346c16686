// What --record leaves behind, image by image: every other presented frame
// (frames 0, 2, 4, ...), each in the colours of its own palette, each shown
// for as long as the two refreshes it stands for at the real 70.086 Hz.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "geometry/trig.h"
#include "pc_emulated/vga_palette.h"
#include "support/reference_picture.h"
#include "scene/cube.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

// A 6-bit DAC value as 8 bits on the screen.
int eight_bits(int v) { return static_cast<int>(std::lround(v * 255.0 / 63.0)); }

class Recording : public WorkFolderTest {
protected:
    static void SetUpTestSuite() { build_trig_table(); }

    void SetUp() override {
        WorkFolderTest::SetUp();
        init_cube();
        const std::string path = (dir / "run.gif").string();
        const std::string command = std::string("'") + KALVORIN_BINARY + "' --headless --record '" + path + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        int error = 0;
        gif_ = DGifOpenFileName(path.c_str(), &error);
        ASSERT_NE(gif_, nullptr) << GifErrorString(error);
        ASSERT_EQ(DGifSlurp(gif_), GIF_OK);
        ASSERT_EQ(gif_->ImageCount, 360);
    }

    void TearDown() override {
        int error = 0;
        if (gif_ != nullptr) DGifCloseFile(gif_, &error);
        WorkFolderTest::TearDown();
    }

    Picture image(int i) const {
        const SavedImage& saved = gif_->SavedImages[i];
        EXPECT_EQ(saved.ImageDesc.Width * saved.ImageDesc.Height, picture_bytes);
        return Picture(saved.RasterBits, saved.RasterBits + picture_bytes);
    }

    // The colour table image i is shown through: its own, else the file's.
    const ColorMapObject& colours(int i) const {
        const ColorMapObject* local = gif_->SavedImages[i].ImageDesc.ColorMap;
        return local != nullptr ? *local : *gif_->SColorMap;
    }

    GifFileType* gif_ = nullptr;
};

// Image i is frame 2i: the first solid images are frames 0, 2, 4 and 6, the
// last solid one frame 358, and the first glenz ones frames 360 and 362.
TEST_F(Recording, ImageIIsFrame2I) {
    for (int i : {0, 1, 2, 3, 179}) {
        EXPECT_EQ(image(i), reference_solid_frame(2 * i)) << "image " << i << " is not solid frame " << 2 * i;
    }
    for (int i : {180, 181}) {
        EXPECT_EQ(image(i), reference_glenz_frame(2 * i)) << "image " << i << " is not glenz frame " << 2 * i;
    }
    // Frames 1 and 2 differ, so the comparison tells them apart.
    EXPECT_NE(reference_solid_frame(1), reference_solid_frame(2));
}

// The solid images use the default palette; a glenz image the black-to-
// magenta ramp in colours 0-63 and the default palette above.
TEST_F(Recording, EachImageIsShownThroughItsPalette) {
    const auto expect_entry = [](const ColorMapObject& map, int index, int red, int green, int blue, const char* what) {
        ASSERT_EQ(map.ColorCount, 256) << what;
        const GifColorType c = map.Colors[index];
        EXPECT_EQ((std::array<int, 3>{c.Red, c.Green, c.Blue}), (std::array<int, 3>{red, green, blue}))
            << what << ", colour " << index;
    };
    for (int i : {0, 179}) {
        for (int index = 0; index < 256; ++index) {
            const emulated::DacColour d = emulated::default_palette[static_cast<std::size_t>(index)];
            expect_entry(colours(i), index, eight_bits(d.red), eight_bits(d.green), eight_bits(d.blue), "solid image");
        }
    }
    for (int i : {180, 359}) {
        for (int index = 0; index < 64; ++index)
            expect_entry(colours(i), index, eight_bits(index), 0, eight_bits(index), "glenz image");
        for (int index = 64; index < 256; ++index) {
            const emulated::DacColour d = emulated::default_palette[static_cast<std::size_t>(index)];
            expect_entry(colours(i), index, eight_bits(d.red), eight_bits(d.green), eight_bits(d.blue), "glenz image");
        }
    }
    // Image 180 is frame 360, at angles (0, 0, 0): inside the back square
    // faces 1 and 3 add up to 12, shown as (49, 0, 49); the right band, faces
    // 1 and 2, holds 9, shown as (36, 0, 36).
    const Picture glenz = image(180);
    const ColorMapObject& map = colours(180);
    const GifColorType centre = map.Colors[glenz[100 * 320 + 160]];
    EXPECT_EQ((std::array<int, 3>{centre.Red, centre.Green, centre.Blue}), (std::array<int, 3>{49, 0, 49}));
    const GifColorType band = map.Colors[glenz[100 * 320 + 215]];
    EXPECT_EQ((std::array<int, 3>{band.Red, band.Green, band.Blue}), (std::array<int, 3>{36, 0, 36}));
}

// A refresh of mode 13h is 800 dots by 449 lines of a 25.175 MHz clock,
// 1.42681 hundredths of a second; every image stands for two of them. The
// delays are whole hundredths, so each one is what brings the running total
// to the nearest hundredth of the real time: 2.854 rounds to 3, 5.707 to 6,
// 8.561 to 9, 11.415 to 11, ...
TEST_F(Recording, DelaysKeepTheRealPace) {
    const int first[] = {3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 2};
    long total = 0;
    for (int i = 0; i < gif_->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif_, i, &control), GIF_OK);
        if (i < static_cast<int>(std::size(first))) {
            EXPECT_EQ(control.DelayTime, first[i]) << "image " << i;
        }
        total += control.DelayTime;
        const double real = (i + 1) * 2 * 800 * 449 * 100.0 / 25175000.0;
        ASSERT_EQ(total, std::lround(real)) << "after image " << i;
    }
}

}  // namespace
}  // namespace kalvorin::testing
