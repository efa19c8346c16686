// The part of SDL's image that the window shows, which the picture is laid
// out in where SDL's software renderer draws: while a window manager resizes
// the window, SDL can take it for the size it asked for before the X window
// has it, and a picture laid out for that size would be cropped.
#include <gtest/gtest.h>

#include <optional>

#include "front_ends/picture/picture.h"
#include "front_ends/window/window_screen.h"

namespace kalvorin::front_ends {
namespace {

struct ShownCase {
    const char* what;
    int output_w, output_h;  // the renderer's output, in pixels
    int window_w, window_h;  // SDL's size for the window, in points
    std::optional<PixelRect> x11;
    PixelRect expected;
};

const ShownCase shown_cases[] = {
    {"the X window has SDL's size", 1280, 1024, 1280, 1024, PixelRect{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
    {"SDL takes it for full screen, the X window is still 960x720",
     1280,
     1024,
     1280,
     1024,
     PixelRect{160, 152, 960, 720},
     {0, 0, 960, 720}},
    {"the X window is larger than SDL's size (it is shrinking)",
     960,
     720,
     960,
     720,
     PixelRect{0, 0, 1280, 1024},
     {0, 0, 960, 720}},
    {"only its height is smaller", 1600, 900, 1600, 900, PixelRect{0, 0, 1600, 720}, {0, 0, 1600, 720}},
    {"no X window (another video driver)", 1280, 1024, 1280, 1024, std::nullopt, {0, 0, 1280, 1024}},
    {"two pixels a point", 2560, 1440, 1280, 720, PixelRect{0, 0, 960, 540}, {0, 0, 1920, 1080}},
};

TEST(WindowScreen, LaysThePictureOutInThePartOfTheOutputThatTheXWindowShows) {
    for (const ShownCase& c : shown_cases) {
        const PixelRect shown = shown_output(c.output_w, c.output_h, c.window_w, c.window_h, c.x11);
        EXPECT_EQ(shown, c.expected) << c.what << ": " << shown.w << "x" << shown.h;
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
