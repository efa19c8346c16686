// The window's own scaling, for where no graphics processor draws (SDL's
// software renderer): the screen's 32-bit pixels taken to the picture's size
// in one texture, so that SDL only copies it into the window.
//
// The result is the one the renderer's two passes give where a graphics
// processor draws: the source enlarged by whole factors with nearest-neighbour
// sampling, then taken to the picture's size with linear filtering (texel
// centres at half-integers, clamped at the edges), each channel rounded to 8
// bits. Weights are kept to 16 bits, so a pixel differs from that by at most
// one level per channel.
//
// Source rows are first taken to the picture's width and kept; an output row
// is then one of them, or the blend of two. Only the part of the output that
// changed source pixels reach is redone. Nothing here knows SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

// Where one output pixel (a column or a row) takes its value from: source
// pixel `source`, blended with source pixel `source` + 1 by `weight` / 65536
// (0: source pixel `source` alone).
struct ScaleTap {
    int source = 0;
    std::uint32_t weight = 0;  // 0-65535
    bool operator==(const ScaleTap&) const = default;
};

// The taps of one axis: `source_size` pixels, enlarged `prescale` times by
// nearest-neighbour sampling, then to `output_size` pixels by linear filtering.
std::vector<ScaleTap> scale_taps(int source_size, int prescale, int output_size);

// The column taps made ready for the row kernel: for each output pixel the
// first of the two neighbouring source pixels it reads, and the weights of
// the two, each four times over (once a channel). A tap of one pixel reads it
// with weight 65535 (which rounds back to it exactly) and its neighbour with 0.
struct ColumnPlan {
    std::vector<std::uint32_t> first;
    std::vector<std::uint16_t> weights;  // 8 an output pixel
    std::size_t count() const { return first.size(); }
};

class SoftwareScaler {
public:
    // Prepares for a source of source_w x source_h pixels placed by `layout`
    // (the output is layout.picture's size). Forgets every kept row.
    void configure(int source_w, int source_h, const PictureLayout& layout);

    int output_width() const { return output_w_; }
    int output_height() const { return output_h_; }
    bool configured() const { return output_w_ > 0; }

    // The pixels of `changed` in `source` (rows `source_pitch` pixels apart)
    // changed: takes them to the output's width. Returns the part of the
    // output they reach (w == 0: none), which write() must then redo.
    PixelRect take(const Rgb32* source, std::size_t source_pitch, PixelRect changed);
    // The same for whole rows [first, end).
    PixelRect take_rows(const Rgb32* source, std::size_t source_pitch, int first, int end) {
        return take(source, source_pitch, PixelRect{0, first, source_w_, end - first});
    }

    // Writes the part `area` of the output; `out` is where its top left
    // pixel goes, rows `out_pitch` pixels apart.
    void write(PixelRect area, Rgb32* out, std::size_t out_pitch) const;

private:
    int source_w_ = 0, source_h_ = 0;
    int output_w_ = 0, output_h_ = 0;
    int replicate_ = 0;  // the columns are each source pixel this many times over (0: they blend)
    std::vector<ScaleTap> rows_;
    ColumnPlan columns_;
    std::vector<Rgb32> kept_;  // every source row at the output's width
};

// The kernels, exposed for the tests and the benchmark. Each has a portable
// form that every build compiles; `blend_rows`, `replicate_row` and
// `scale_row` use SSE2 where the processor has it, with the same result.
//
// Each channel of a and b blended: (floor(a (65536 - w) / 256) +
// floor(b w / 256) + 128) / 256, for weight w of 1-65535.
void blend_rows(const Rgb32* a, const Rgb32* b, std::uint32_t weight, Rgb32* out, std::size_t count);
void blend_rows_portable(const Rgb32* a, const Rgb32* b, std::uint32_t weight, Rgb32* out, std::size_t count);
// Each of `count` source pixels `factor` times over.
void replicate_row(const Rgb32* source, std::size_t count, int factor, Rgb32* out);
void replicate_row_portable(const Rgb32* source, std::size_t count, int factor, Rgb32* out);
// For a source row of `source_size` pixels (at least 2).
ColumnPlan plan_columns(const std::vector<ScaleTap>& taps, int source_size);
// Output pixels [from, to) of a row through the plan (written from out[from]).
void scale_row(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out);
void scale_row_portable(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out);

}  // namespace kalvorin::front_ends
