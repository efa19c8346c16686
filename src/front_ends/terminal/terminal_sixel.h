// The picture as sixel images, encoded by libsixel, and after the first only
// the part that changed.
//
// Mode 13h's colours are indices, and so are sixel's: each DAC colour the
// frame uses becomes one colour register and no colour is quantised. The
// image is the frame enlarged by whole factors (black beyond it, in the last
// cells), or shrunk, nearest neighbour, where it does not fit at factor 1.
// Once the terminal shows a frame, the next is written as rectangles of whole
// cells that hold every pixel that changed (each row of cells in runs, the
// runs of rows one under the other of nearly one width joined), each an image
// placed at its cell; an image's height is made a multiple of six pixels (one
// sixel band), with the rows below it, where the picture has them, so that no
// band's unused rows are drawn over what is shown beneath.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

// libsixel's encoder, writing into a string an image at a time.
class SixelWriter {
public:
    SixelWriter();
    ~SixelWriter();
    SixelWriter(const SixelWriter&) = delete;
    SixelWriter& operator=(const SixelWriter&) = delete;

    // Appends the cursor's move to cell (column, row), 0-based, and the sixel
    // image there of width x height colour registers (a byte a pixel, row
    // after row) whose colours are `palette` (`registers` of them, 3 bytes
    // each). Nothing where libsixel cannot.
    void append(std::string& out, int column, int row, const std::uint8_t* pixels, int width, int height,
                const std::uint8_t* palette, int registers);

private:
    struct Output;
    std::unique_ptr<Output> output_;
};

class SixelPicture {
public:
    // The terminal shows nothing of the picture: the next frame goes whole.
    void invalidate() { shown_ = false; }

    // Appends to `out` the cursor's move and the sixel image of what changed
    // (nothing when nothing did), for the picture in `placement` on cells
    // of `cell_width` x `cell_height` pixels.
    void encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& placement,
                int cell_width, int cell_height, std::string& out);

private:
    struct Rect {
        int first_column, end_column, first_row, end_row;  // cells
    };
    void changed_rects(const std::uint8_t* memory, const PicturePlacement& placement, int cell_width, int cell_height,
                       std::vector<Rect>& rects) const;
    void encode_rect(const std::uint8_t* memory, const PicturePlacement& placement, const Rect& rect, int cell_width,
                     int cell_height, int black, std::string& out);

    SixelWriter writer_;
    std::array<int, 256> register_of_{};
    std::array<std::uint8_t, 257 * 3> palette_{};
    int registers_ = 0;
    bool shown_ = false;
    PicturePlacement placement_{};
    std::array<std::uint8_t, 64000> memory_{};
    std::array<std::uint32_t, 256> colours_{};
    std::vector<std::uint8_t> indices_;
    std::vector<int> source_x_;  // each image column's frame column
};

}  // namespace kalvorin::front_ends
