// Opening the window: its size at the start on a desktop, which of SDL's
// video drivers may show it, and what is said when there is no display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/window/opening.h"

namespace kalvorin::front_ends {
namespace {

struct ScaleCase {
    const char* what;
    PixelRect usable;
    int scale;  // --scale, 0 when not given
    bool square_pixels;
    int expected;
};

// Worked out by hand: the base picture is 320x240 (4:3) or 320x200 (square
// pixels); by default the largest whole factor whose window fits in four
// fifths of the usable area, else --scale, at most the largest that fits.
const ScaleCase scale_cases[] = {
    // 4/5 of 1280x1024 is 1024x819: 3x (960x720), 4x would be 1280x960.
    {"default on 1280x1024", {0, 0, 1280, 1024}, 0, false, 3},
    {"default on 1920x1040 (a panel below)", {0, 0, 1920, 1040}, 0, false, 3},  // 1536x832: 4x is 960 tall
    {"default on 3840x2120", {0, 0, 3840, 2120}, 0, false, 7},                  // 3072x1696: 7x is 2240x1680
    {"default, square pixels, on 1280x1024", {0, 0, 1280, 1024}, 0, true, 3},   // 1024/320 = 3, 819/200 = 4
    {"default on a desktop smaller than the picture", {0, 0, 300, 200}, 0, false, 1},
    {"--scale 2 fits", {0, 0, 1280, 1024}, 2, false, 2},
    {"--scale 4 fits exactly (1280x960)", {0, 0, 1280, 1024}, 4, false, 4},
    {"--scale 16: the largest that fits, 4", {0, 0, 1280, 1024}, 16, false, 4},
    {"--scale 5 on 1600x900 usable at 0,40: 3 (1280x720)", {0, 40, 1600, 860}, 5, false, 3},
    {"--scale 3 on a desktop smaller than the picture", {0, 0, 300, 200}, 3, false, 1},
    {"--scale 5, square pixels, on 1920x1040: 5 (1600x1000)", {0, 0, 1920, 1040}, 5, true, 5},
    {"--scale 6, square pixels, on 1920x1040: 5", {0, 0, 1920, 1040}, 6, true, 5},
};

TEST(WindowOpening, StartScaleFitsTheDesktop) {
    for (const ScaleCase& c : scale_cases) {
        const PixelRect base = base_picture(graphics_width, graphics_height, c.square_pixels);
        EXPECT_EQ(start_scale(c.usable, c.scale, base), c.expected) << c.what;
    }
}

TEST(WindowOpening, OnlyDriversThatShowAWindow) {
    const std::vector<std::string> drivers = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    EXPECT_EQ(visible_video_drivers(drivers, false), "x11,KMSDRM");
    EXPECT_EQ(visible_video_drivers(drivers, true), "x11,wayland,KMSDRM");
    EXPECT_EQ(visible_video_drivers({"wayland", "x11"}, true), "wayland,x11");  // SDL's order stays
    EXPECT_EQ(visible_video_drivers({"offscreen", "dummy"}, true), "");
}

TEST(WindowOpening, NoDisplayNamesTheCause) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {":5", nullptr, "cannot connect to the X display :5"},
        {nullptr, "wayland-0", "cannot connect to the Wayland display wayland-0"},
        {":5", "wayland-0", "cannot connect to the X display :5 or the Wayland display wayland-0"},
        {"", "wayland-1", "cannot connect to the Wayland display wayland-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missing_display(c.display, c.wayland), c.expected)
            << (c.display ? c.display : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)");
}

}  // namespace
}  // namespace kalvorin::front_ends
