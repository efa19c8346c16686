#include "front_ends/window/screenshot.h"

#include <cstdio>
#include <string>
#include <vector>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/png_writer.h"
#include "pc_emulated/vga_palette.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// What the screen shows, as the frame dumps are written: 8-bit indexed.
Error write_screen(const std::string& name, const ScreenTracker& shown) {
    if (shown.graphics())
        return write_png(name, PngPicture::indexed(shown.memory(), graphics_width, graphics_height, shown.palette()));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
    render_text_indices(shown.text_screen().shown(), indices.data());
    return write_png(name, PngPicture::indexed(indices.data(), text_width, text_height, default_palette));
}

}  // namespace

void take_screenshot(const ScreenTracker& shown) {
    const Result<std::string> claimed = claim_screenshot_name();
    if (!claimed) {
        std::fprintf(stderr, "kalvorin: %s\n", claimed.error().message().c_str());
        return;
    }
    if (const Error error = write_screen(*claimed, shown)) {
        std::remove(claimed->c_str());
        std::fprintf(stderr, "kalvorin: %s\n", error.message().c_str());
        return;
    }
    std::fprintf(stderr, "kalvorin: screenshot %s\n", claimed->c_str());
}

}  // namespace kalvorin::front_ends
