#include "front_ends/study/study_canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kalvorin::front_ends {

namespace {

// The first output column (or row) of each source column, and the end of
// the last: output x shows source floor(x * source / shown), so source c
// covers ceil(c * shown / source) up to the next one's.
std::vector<int> source_edges(int source, int shown) {
    std::vector<int> edges(static_cast<std::size_t>(source) + 1);
    for (int c = 0; c <= source; ++c)
        edges[static_cast<std::size_t>(c)] =
            static_cast<int>((static_cast<std::int64_t>(c) * shown + source - 1) / source);
    return edges;
}

// One source row enlarged to `edges.back()` pixels: each run of one index
// a single fill.
void enlarge_row(const std::uint8_t* row, int source_w, const std::vector<int>& edges, const ColourLookup& lookup,
                 Rgb32* out) {
    for (int c = 0; c < source_w;) {
        int end = c + 1;
        while (end < source_w && row[end] == row[c]) ++end;
        const int from = edges[static_cast<std::size_t>(c)], to = edges[static_cast<std::size_t>(end)];
        std::fill(out + from, out + to, lookup[row[c]]);
        c = end;
    }
}

// The source row output row y (of `shown`) shows.
int source_row_of(int y, int source_h, int shown) {
    return static_cast<int>(static_cast<std::int64_t>(y) * source_h / shown);
}

}  // namespace

StudyCanvas::StudyCanvas(int width, int height, Rgb32 background)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

StudyCanvas::StudyCanvas(int width, int height, Rgb32 background, const std::uint8_t* indices, int source_w,
                         int source_h, const ColourLookup& lookup, PixelRect to)
    : width_(width), height_(height) {
    const std::size_t row_pixels = static_cast<std::size_t>(width);
    if (to.x < 0 || to.y < 0 || to.w <= 0 || to.h <= 0 || to.x + to.w > width || to.y + to.h > height) {
        // Not wholly inside: the background, then the picture clipped.
        pixels_.assign(row_pixels * static_cast<std::size_t>(height), background);
        picture(indices, source_w, source_h, lookup, to);
        return;
    }
    // Row after row, appended once: a row of background above and below the
    // picture, and within it each source row enlarged once and repeated.
    pixels_.reserve(row_pixels * static_cast<std::size_t>(height));
    std::vector<Rgb32> row(row_pixels, background);
    pixels_.insert(pixels_.end(), static_cast<std::size_t>(to.y) * row_pixels, background);
    const std::vector<int> edges = source_edges(source_w, to.w);
    int enlarged = -1;
    for (int y = 0; y < to.h; ++y) {
        const int source_row = source_row_of(y, source_h, to.h);
        if (source_row != enlarged) {
            enlarge_row(indices + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(source_w), source_w,
                        edges, lookup, row.data() + to.x);
            enlarged = source_row;
        }
        pixels_.insert(pixels_.end(), row.begin(), row.end());
    }
    pixels_.insert(pixels_.end(), static_cast<std::size_t>(height - to.y - to.h) * row_pixels, background);
}

void StudyCanvas::picture(const std::uint8_t* indices, int source_w, int source_h, const ColourLookup& lookup,
                          PixelRect to) {
    const PixelRect inside = clip(to);
    if (inside.w == 0 || inside.h == 0) return;
    const std::vector<int> edges = source_edges(source_w, to.w);
    std::vector<Rgb32> row(static_cast<std::size_t>(to.w));
    const std::size_t skip = static_cast<std::size_t>(inside.x - to.x), count = static_cast<std::size_t>(inside.w);
    int enlarged = -1;
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
        const int source_row = source_row_of(y - to.y, source_h, to.h);
        if (source_row != enlarged) {
            enlarge_row(indices + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(source_w), source_w,
                        edges, lookup, row.data());
            enlarged = source_row;
        }
        std::memcpy(&pixels_[index(inside.x, y)], row.data() + skip, count * sizeof(Rgb32));
    }
}

void StudyCanvas::map(const std::uint8_t* values, int source_w, int source_h, const ColourLookup& colours,
                      PixelRect to) {
    const PixelRect inside = clip(to);
    if (inside.w == 0 || inside.h == 0) return;
    const std::vector<int> edges = source_edges(source_w, to.w);
    // The runs of one value but 0 along a source row, within the canvas:
    // found once for the output rows that show the row.
    struct Run {
        int from, to;
        Rgb32 colour;
    };
    std::vector<Run> runs;
    int found = -1;
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
        const int source_row = source_row_of(y - to.y, source_h, to.h);
        if (source_row != found) {
            runs.clear();
            const std::uint8_t* row =
                values + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(source_w);
            for (int c = 0; c < source_w;) {
                int end = c + 1;
                while (end < source_w && row[end] == row[c]) ++end;
                const int from = std::max(to.x + edges[static_cast<std::size_t>(c)], inside.x);
                const int upto = std::min(to.x + edges[static_cast<std::size_t>(end)], inside.x + inside.w);
                if (row[c] != 0 && upto > from) runs.push_back({from, upto, colours[row[c]]});
                c = end;
            }
            found = source_row;
        }
        Rgb32* const out = &pixels_[index(0, y)];
        for (const Run& run : runs) std::fill(out + run.from, out + run.to, run.colour);
    }
}

void StudyCanvas::fill(PixelRect rect, Rgb32 colour) {
    const PixelRect inside = clip(rect);
    for (int y = inside.y; y < inside.y + inside.h; ++y) std::fill_n(&pixels_[index(inside.x, y)], inside.w, colour);
}

void StudyCanvas::shade(PixelRect rect, Rgb32 colour, int alpha) {
    const PixelRect inside = clip(rect);
    if (inside.w == 0) return;
    // Each channel a * (256 - alpha) + b * alpha, shifted down 8: four pixels
    // at a time as sixteen 16-bit lanes (below 65536, none carries).
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Lanes = std::uint16_t __attribute__((vector_size(32)));
    const auto keep = static_cast<std::uint16_t>(256 - alpha);
    std::uint8_t channels[4];
    std::memcpy(channels, &colour, sizeof channels);
    Lanes over{};
    for (int lane = 0; lane < 16; ++lane) over[lane] = static_cast<std::uint16_t>(channels[lane % 4] * alpha);
    const Rgb32 opaque_four[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    Bytes opaque;
    std::memcpy(&opaque, opaque_four, sizeof opaque);
    const bool toward_black = (colour & 0x00FFFFFFu) == 0;
    const auto mix = [&](Rgb32 under) {
        const std::uint32_t rb =
            ((((under & 0x00FF00FFu) * keep) + (colour & 0x00FF00FFu) * static_cast<std::uint32_t>(alpha)) >> 8) &
            0x00FF00FFu;
        const std::uint32_t g =
            ((((under & 0x0000FF00u) * keep) + (colour & 0x0000FF00u) * static_cast<std::uint32_t>(alpha)) >> 8) &
            0x0000FF00u;
        return 0xFF000000u | rb | g;
    };
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
        Rgb32* p = &pixels_[index(inside.x, y)];
        int x = 0;
        for (; x + 4 <= inside.w; x += 4) {
            // Black shaded toward black stays black: most of a panel lies on
            // the black around the cube.
            if (toward_black && p[x] == 0xFF000000u && p[x + 1] == 0xFF000000u && p[x + 2] == 0xFF000000u &&
                p[x + 3] == 0xFF000000u)
                continue;
            Bytes four;
            std::memcpy(&four, p + x, sizeof four);
            const Lanes mixed = (__builtin_convertvector(four, Lanes) * keep + over) >> 8;
            four = __builtin_convertvector(mixed, Bytes) | opaque;
            std::memcpy(p + x, &four, sizeof four);
        }
        for (; x < inside.w; ++x) p[x] = mix(p[x]);
    }
}

void StudyCanvas::dot(double x, double y, int size, Rgb32 colour) {
    const int left = static_cast<int>(std::floor(x - size / 2.0 + 0.5));
    const int top = static_cast<int>(std::floor(y - size / 2.0 + 0.5));
    fill({left, top, size, size}, colour);
}

void StudyCanvas::line(double x0, double y0, double x1, double y1, Rgb32 colour, int thickness, int dash,
                       double along) {
    // Squares stamped every half pixel along the segment.
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = static_cast<int>(std::ceil(length * 2)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
        if (dash > 0 && static_cast<int>((along + t * length) / dash) % 2 == 1) continue;
        dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thickness, colour);
    }
}

void StudyCanvas::border(const std::uint8_t* region, PixelRect picture, Rgb32 colour, int band, bool dashed) {
    const PixelRect& p = picture;
    // The view pixels that show frame pixel (x, y), as picture() shows it:
    // columns[x] to columns[x + 1], rows[y] to rows[y + 1].
    std::vector<int> columns = source_edges(320, p.w), rows = source_edges(200, p.h);
    for (int& c : columns) c += p.x;
    for (int& r : rows) r += p.y;
    // The region as 0s and 1s with a frame of 0s around it (a row of 336,
    // the region's from column 8), so that every pixel has its four neighbours.
    constexpr std::size_t pitch = 336, left_pad = 8;
    std::vector<std::uint8_t> padded(pitch * 202, 0);
    for (int y = 0; y < 200; ++y) {
        const std::uint8_t* from = region + static_cast<std::size_t>(y) * 320;
        std::uint8_t* to = padded.data() + static_cast<std::size_t>(y + 1) * pitch + left_pad;
        for (int x = 0; x < 320; ++x) to[x] = from[x] != 0 ? 1 : 0;
    }
    const auto word = [](const std::uint8_t* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    for (int y = 0; y < 200; ++y) {
        const std::uint8_t* row = padded.data() + static_cast<std::size_t>(y + 1) * pitch + left_pad;
        const std::uint8_t* above = row - pitch;
        const std::uint8_t* below = row + pitch;
        const int y0 = rows[static_cast<std::size_t>(y)], y1 = rows[static_cast<std::size_t>(y) + 1];
        const int h = std::min(band, y1 - y0);
        for (int x8 = 0; x8 < 320; x8 += 8) {
            // Eight pixels at once: those of the region with a neighbour outside it.
            const std::uint64_t inside = word(row + x8);
            if (inside == 0 ||
                (inside & ~(word(row + x8 - 1) & word(row + x8 + 1) & word(above + x8) & word(below + x8))) == 0)
                continue;
            for (int x = x8; x < x8 + 8; ++x) {
                if (row[x] == 0 || (dashed && (x + y) / 2 % 2 == 1)) continue;
                const bool left = row[x - 1] != 0, right = row[x + 1] != 0;
                if (left && right && above[x] != 0 && below[x] != 0) continue;
                const int x0 = columns[static_cast<std::size_t>(x)], x1 = columns[static_cast<std::size_t>(x) + 1];
                const int w = std::min(band, x1 - x0);
                if (!left) fill({x0, y0, w, y1 - y0}, colour);
                if (!right) fill({x1 - w, y0, w, y1 - y0}, colour);
                if (above[x] == 0) fill({x0, y0, x1 - x0, h}, colour);
                if (below[x] == 0) fill({x0, y1 - h, x1 - x0, h}, colour);
            }
        }
    }
}

void StudyCanvas::text(int x, int y, std::string_view text, Rgb32 colour, int scale) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = text_font[static_cast<unsigned char>(text[i])];
        const int left = x + static_cast<int>(i) * 8 * scale;
        if (left >= width_ || left + 8 * scale <= 0) continue;
        const bool whole = left >= 0 && left + 8 * scale <= width_;
        for (int row = 0; row < 16; ++row) {
            const unsigned bits = glyph[row];
            if (bits == 0) continue;
            for (int sub = 0; sub < scale; ++sub) {
                const int py = y + row * scale + sub;
                if (py < 0 || py >= height_) continue;
                Rgb32* line = &pixels_[index(0, py)];
                // The set bits, leftmost first.
                for (unsigned rest = bits; rest != 0; rest &= rest - 1) {
                    const int column = 7 - std::countr_zero(rest);
                    const int from = left + column * scale;
                    if (whole) {
                        std::fill_n(line + from, scale, colour);
                    } else {
                        for (int px = std::max(from, 0); px < std::min(from + scale, width_); ++px) line[px] = colour;
                    }
                }
            }
        }
    }
}

}  // namespace kalvorin::front_ends
