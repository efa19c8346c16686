// The study view's pixels: the frame enlarged without smoothing, and over it
// lines, dots, shaded boxes and text in the VGA's own 8x16 font at a whole
// multiple, so that every mark stays crisp at the output's size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

class StudyCanvas {
public:
    StudyCanvas(int width, int height, Rgb32 background = 0xFF000000);

    // The background with a picture (as picture() draws it) at `to`, each
    // pixel written once.
    StudyCanvas(int width, int height, Rgb32 background, const std::uint8_t* indices, int source_w, int source_h,
                const ColourLookup& lookup, PixelRect to);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Rgb32>& pixels() const { return pixels_; }
    std::vector<Rgb32> take() { return std::move(pixels_); }
    Rgb32 at(int x, int y) const { return pixels_[index(x, y)]; }

    // source_w x source_h colour indices through `lookup`, each output pixel
    // of `to` taking the source pixel it falls in.
    void picture(const std::uint8_t* indices, int source_w, int source_h, const ColourLookup& lookup, PixelRect to);

    // Over what is there, as picture() places a picture at `to`: each of the
    // source_w x source_h values but 0 in colours[value]; a 0 leaves the
    // pixels under it as they are.
    void map(const std::uint8_t* values, int source_w, int source_h, const ColourLookup& colours, PixelRect to);

    void fill(PixelRect rect, Rgb32 colour);

    // Mixes `colour` into the rectangle: alpha of 256.
    void shade(PixelRect rect, Rgb32 colour, int alpha);

    // A size x size square centred on (x, y).
    void dot(double x, double y, int size, Rgb32 colour);

    // The segment from (x0, y0) to (x1, y1), `thickness` pixels wide; with a
    // `dash`, on for dash pixels along it, then off for as many, the pattern
    // begun `along` pixels before the segment's start.
    void line(double x0, double y0, double x1, double y1, Rgb32 colour, int thickness, int dash = 0, double along = 0);

    // The border of a region of a 320x200 picture (64,000 bytes, 1 inside it)
    // shown at `picture`: in each
    // of its pixels, a band `band` wide (at most the pixel) along each side
    // that meets a pixel outside the region; `dashed`, in every other pair of
    // pixels only.
    void border(const std::uint8_t* region, PixelRect picture, Rgb32 colour, int band, bool dashed);

    // Text from its top-left corner, each font pixel a scale x scale square;
    // only the font's set pixels are written.
    void text(int x, int y, std::string_view text, Rgb32 colour, int scale);

    static int text_width(std::string_view text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }
    static int text_height(int scale) { return 16 * scale; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    // The rectangle within the canvas.
    PixelRect clip(PixelRect rect) const {
        const int left = rect.x < 0 ? 0 : rect.x, top = rect.y < 0 ? 0 : rect.y;
        const int right = rect.x + rect.w > width_ ? width_ : rect.x + rect.w;
        const int bottom = rect.y + rect.h > height_ ? height_ : rect.y + rect.h;
        return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
    }

    int width_;
    int height_;
    std::vector<Rgb32> pixels_;
};

}  // namespace kalvorin::front_ends
