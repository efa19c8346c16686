#include "front_ends/study/study_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvorin::front_ends {

StudyCanvas::StudyCanvas(int width, int height, Rgb32 background)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

PixelRect StudyCanvas::clip(PixelRect rect) const {
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.w, width_), bottom = std::min(rect.y + rect.h, height_);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

void StudyCanvas::picture(const std::uint8_t* indices, int source_w, int source_h, const ColourLookup& lookup,
                          PixelRect to) {
    const PixelRect inside = clip(to);
    if (inside.w == 0 || inside.h == 0) return;
    // The source column of each output column, once.
    std::vector<int> columns(static_cast<std::size_t>(inside.w));
    for (int x = 0; x < inside.w; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(inside.x + x - to.x) * source_w / to.w);
    int converted_row = -1;
    Rgb32* converted = nullptr;
    for (int y = 0; y < inside.h; ++y) {
        const int source_row = static_cast<int>(static_cast<std::int64_t>(inside.y + y - to.y) * source_h / to.h);
        Rgb32* out = &pixels_[index(inside.x, inside.y + y)];
        if (source_row == converted_row) {
            // The same source row as the output row above: a copy of it.
            std::memcpy(out, converted, static_cast<std::size_t>(inside.w) * sizeof(Rgb32));
            continue;
        }
        const std::uint8_t* row = indices + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(source_w);
        for (int x = 0; x < inside.w; ++x) out[x] = lookup[row[columns[static_cast<std::size_t>(x)]]];
        converted_row = source_row;
        converted = out;
    }
}

void StudyCanvas::fill(PixelRect rect, Rgb32 colour) {
    const PixelRect inside = clip(rect);
    for (int y = inside.y; y < inside.y + inside.h; ++y) std::fill_n(&pixels_[index(inside.x, y)], inside.w, colour);
}

void StudyCanvas::shade(PixelRect rect, Rgb32 colour, int alpha) {
    const PixelRect inside = clip(rect);
    const auto mix = [alpha](Rgb32 under, Rgb32 over, int shift) {
        const int a = static_cast<int>((under >> shift) & 0xFF), b = static_cast<int>((over >> shift) & 0xFF);
        return static_cast<Rgb32>((a * (256 - alpha) + b * alpha) >> 8) << shift;
    };
    for (int y = inside.y; y < inside.y + inside.h; ++y)
        for (int x = inside.x; x < inside.x + inside.w; ++x) {
            Rgb32& p = pixels_[index(x, y)];
            p = 0xFF000000u | mix(p, colour, 16) | mix(p, colour, 8) | mix(p, colour, 0);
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
    const auto inside = [&](int x, int y) {
        return x >= 0 && x < 320 && y >= 0 && y < 200 && region[static_cast<std::size_t>(y * 320 + x)] != 0;
    };
    for (int y = 0; y < 200; ++y) {
        // The row's first and last pixels of the region, if any.
        const std::uint8_t* row = region + static_cast<std::size_t>(y) * 320;
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(row, 1, 320));
        if (first == nullptr) continue;
        int last = 319;
        while (row[last] == 0) --last;
        for (int x = static_cast<int>(first - row); x <= last; ++x) {
            if (!inside(x, y) || (dashed && (x + y) / 2 % 2 == 1)) continue;
            // The view pixels that show frame pixel (x, y), as picture() shows it.
            const int x0 = p.x + (x * p.w + 319) / 320, x1 = p.x + ((x + 1) * p.w + 319) / 320;
            const int y0 = p.y + (y * p.h + 199) / 200, y1 = p.y + ((y + 1) * p.h + 199) / 200;
            const int w = std::min(band, x1 - x0), h = std::min(band, y1 - y0);
            if (!inside(x - 1, y)) fill({x0, y0, w, y1 - y0}, colour);
            if (!inside(x + 1, y)) fill({x1 - w, y0, w, y1 - y0}, colour);
            if (!inside(x, y - 1)) fill({x0, y0, x1 - x0, h}, colour);
            if (!inside(x, y + 1)) fill({x0, y1 - h, x1 - x0, h}, colour);
        }
    }
}

void StudyCanvas::text(int x, int y, std::string_view text, Rgb32 colour, int scale) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = text_font[static_cast<unsigned char>(text[i])];
        const int left = x + static_cast<int>(i) * 8 * scale;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 8; ++column)
                if ((glyph[row] >> (7 - column)) & 1u)
                    fill({left + column * scale, y + row * scale, scale, scale}, colour);
    }
}

}  // namespace kalvorin::front_ends
