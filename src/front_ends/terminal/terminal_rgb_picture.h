// A picture of 32-bit pixels in the terminal (the study's view is one): an
// image of whole cells from the screen's top left, as sixel images
// (terminal_sixel.h) or one kitty image (terminal_kitty.h: zlib-compressed
// 24-bit pixels, placed at the cursor, or through tmux's passthrough placed
// by placeholders), written again only when a pixel of it changed: sixel in
// strips of whole cell rows, each written again only when a pixel of it
// changed.
//
// Sixel: each colour of a strip is a colour register of its own where the
// strip has at most 256; in a strip of more (beside the study's palette
// overlay, its 256 colours with the frame's and the panels') the 256 most
// used keep theirs and each of the rest is drawn in the nearest of those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_sixel.h"

namespace kalvorin::front_ends {

class TerminalRgbPicture {
public:
    explicit TerminalRgbPicture(const PictureStyle& style) : style_(style) {}

    // The terminal shows nothing of the picture: the next one goes whole.
    void invalidate() { shown_ = false; }

    // Appends to `out` the picture of width x height pixels (0xFFRRGGBB, row
    // after row) filling `columns` x `rows` cells from the top left, when it
    // differs from the one shown (nothing when it does not), and keeps the
    // pixels as the ones shown. Returns whether it wrote an image.
    bool encode(std::vector<Rgb32>&& view, int width, int height, int columns, int rows, std::string& out);

    // The most colour registers a sixel strip of the last picture had.
    int colours() const { return colours_; }

private:
    void encode_sixel(const Rgb32* pixels, int width, int height, int rows, bool whole, std::string& out);
    void encode_strip(const Rgb32* pixels, int width, int height, int row, std::string& out);
    void encode_kitty(const Rgb32* pixels, int width, int height, int columns, int rows, std::string& out);

    PictureStyle style_;
    SixelWriter sixel_;
    bool shown_ = false;
    bool placed_ = false;  // kitty through tmux: the placeholders are in place
    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    std::vector<Rgb32> shown_pixels_;
    std::vector<std::uint32_t> ids_;  // sixel: each pixel's colour in its strip, numbered
    std::vector<std::uint8_t> indices_, bytes_, compressed_;
    int colours_ = 0;
};

}  // namespace kalvorin::front_ends
