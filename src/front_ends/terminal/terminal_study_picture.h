// The study view's pixels in the terminal: the whole view, an image of whole
// cells from the screen's top left, as sixel images (libsixel) or one kitty
// image (zlib-compressed 24-bit pixels, placed at the cursor, or through
// tmux's passthrough placed by placeholders), written again only when a
// pixel of it changed: sixel in strips of whole cell rows, each written
// again only when a pixel of it changed.
//
// Sixel: each colour of the view is a colour register of its own where the
// view has at most 256; in a view of more (the palette overlay's 256
// colours beside the frame's and the panels') the 256 most used keep
// theirs and each of the rest is drawn in the nearest of those.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front_ends/common/picture.h"
#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

class ViewPicture {
public:
    explicit ViewPicture(const PictureStyle& style);
    ~ViewPicture();
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;

    // The terminal shows nothing of the view: the next one goes whole.
    void invalidate() { shown_ = false; }

    // Appends to `out` the view of width x height pixels (0xFFRRGGBB, row
    // after row) filling `columns` x `rows` cells from the top left, when it
    // differs from the one shown (nothing when it does not). Returns whether
    // it wrote the image.
    bool encode(const Rgb32* pixels, int width, int height, int columns, int rows, std::string& out);

    // The colour registers of the last sixel image.
    int colours() const { return colours_; }

private:
    void encode_sixel(const Rgb32* pixels, int width, int height, int rows, bool whole, std::string& out);
    void encode_strip(const std::uint32_t* ids, int width, int height, int row, const std::vector<int>& register_of,
                      const std::vector<std::uint8_t>& palette, std::string& out);
    void encode_kitty(const Rgb32* pixels, int width, int height, int columns, int rows, std::string& out);

    struct Sixel;
    PictureStyle style_;
    std::unique_ptr<Sixel> sixel_;
    bool shown_ = false;
    bool placed_ = false;  // kitty through tmux: the placeholders are in place
    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    std::vector<Rgb32> shown_pixels_;
    std::vector<std::uint32_t> ids_;  // sixel: each pixel's colour, numbered
    std::vector<std::uint8_t> bytes_, compressed_;
    int colours_ = 0;
};

}  // namespace kalvorin::front_ends
