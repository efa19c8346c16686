#include "front_ends/terminal/terminal_rgb_picture.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

#include "front_ends/terminal/terminal_kitty.h"

namespace kalvorin::front_ends {

bool TerminalRgbPicture::encode(std::vector<Rgb32>&& view, int width, int height, int columns, int rows,
                                std::string& out) {
    const std::size_t count =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0 || view.size() < count) return false;
    const Rgb32* pixels = view.data();
    const bool same_place = width == width_ && height == height_ && columns == columns_ && rows == rows_;
    if (shown_ && same_place && std::equal(pixels, pixels + count, shown_pixels_.begin())) return false;
    if (!same_place) placed_ = false;
    // Sixel compares its strips with what is shown: all are new unless the place is the same.
    const bool whole = !shown_ || !same_place;
    width_ = width;
    height_ = height;
    columns_ = columns;
    rows_ = rows;
    shown_ = true;
    if (style_.kind == PictureKind::sixel)
        encode_sixel(pixels, width, height, rows, whole, out);
    else
        encode_kitty(pixels, width, height, columns, rows, out);
    shown_pixels_ = std::move(view);  // kept, not copied
    return true;
}

void TerminalRgbPicture::encode_sixel(const Rgb32* pixels, int width, int height, int rows, bool whole,
                                      std::string& out) {
    // Strips of whole cell rows, each a whole number of sixel bands (six
    // pixels) high but the last: the cells' rows 6 / gcd(cell height, 6) at a time.
    const int cell_height = std::max(height / rows, 1);
    const int bands = 6 / std::gcd(cell_height, 6);
    const int strip_height = cell_height * bands;
    colours_ = 0;
    for (int top = 0; top < height; top += strip_height) {
        const int strip = std::min(strip_height, height - top);
        const std::size_t first = static_cast<std::size_t>(top) * static_cast<std::size_t>(width);
        const std::size_t size = static_cast<std::size_t>(strip) * static_cast<std::size_t>(width);
        if (!whole && std::equal(pixels + first, pixels + first + size, shown_pixels_.begin() + first)) continue;
        encode_strip(pixels + first, width, strip, top / cell_height, out);
    }
}

// One strip as a sixel image at the start of its cell row, with registers
// for its own colours only (libsixel's work for each band grows with the
// colours the image has): a register each where it has at most 256, else
// the 256 most used, each other colour drawn in the nearest of them.
void TerminalRgbPicture::encode_strip(const Rgb32* pixels, int width, int height, int row, std::string& out) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The strip's colours, numbered as they come, each pixel's number, and
    // how many pixels each has: a run of one colour is looked up once, in a
    // small table of the colours met before it, then in all of them.
    std::unordered_map<Rgb32, std::uint32_t> id_of;
    std::vector<Rgb32> colour_of;
    std::vector<std::size_t> pixels_of;
    std::array<Rgb32, 64> recent_colour;
    recent_colour.fill(0xFFFFFFFFu);  // no colour: the pixels' own top byte is masked off
    std::array<std::uint32_t, 64> recent_id{};
    ids_.resize(count);
    for (std::size_t i = 0; i < count;) {
        const Rgb32 c = pixels[i] & 0xFFFFFFu;
        const std::size_t slot = (c * 2654435761u) >> 26;
        std::uint32_t id;
        if (recent_colour[slot] == c) {
            id = recent_id[slot];
        } else {
            const auto [at, added] = id_of.try_emplace(c, static_cast<std::uint32_t>(colour_of.size()));
            if (added) {
                colour_of.push_back(c);
                pixels_of.push_back(0);
            }
            id = at->second;
            recent_colour[slot] = c;
            recent_id[slot] = id;
        }
        const std::size_t run_start = i;
        for (; i < count && (pixels[i] & 0xFFFFFFu) == c; ++i) ids_[i] = id;
        pixels_of[id] += i - run_start;
    }
    std::vector<std::uint8_t> register_of(colour_of.size(), 0);
    std::vector<std::uint8_t> palette;
    if (colour_of.size() <= 256) {
        for (std::size_t id = 0; id < colour_of.size(); ++id) {
            register_of[id] = static_cast<std::uint8_t>(id);
            for (int shift : {16, 8, 0}) palette.push_back(static_cast<std::uint8_t>(colour_of[id] >> shift));
        }
    } else {
        std::vector<std::uint32_t> by_use(colour_of.size());
        std::iota(by_use.begin(), by_use.end(), 0u);
        std::sort(by_use.begin(), by_use.end(), [&](std::uint32_t a, std::uint32_t b) {
            return pixels_of[a] != pixels_of[b] ? pixels_of[a] > pixels_of[b] : colour_of[a] < colour_of[b];
        });
        for (std::size_t r = 0; r < 256; ++r) {
            register_of[by_use[r]] = static_cast<std::uint8_t>(r);
            for (int shift : {16, 8, 0}) palette.push_back(static_cast<std::uint8_t>(colour_of[by_use[r]] >> shift));
        }
        const auto channel = [](Rgb32 c, int shift) { return static_cast<long>((c >> shift) & 0xFF); };
        for (std::size_t k = 256; k < by_use.size(); ++k) {
            const Rgb32 c = colour_of[by_use[k]];
            std::size_t best = 0;
            long best_distance = -1;
            for (std::size_t r = 0; r < 256; ++r) {
                long d = 0;
                for (int shift : {16, 8, 0}) {
                    const long e = channel(c, shift) - channel(colour_of[by_use[r]], shift);
                    d += e * e;
                }
                if (best_distance < 0 || d < best_distance) {
                    best_distance = d;
                    best = r;
                }
            }
            register_of[by_use[k]] = static_cast<std::uint8_t>(best);
        }
    }
    const int registers = static_cast<int>(palette.size() / 3);
    colours_ = std::max(colours_, registers);
    indices_.resize(count);
    for (std::size_t i = 0; i < count; ++i) indices_[i] = register_of[ids_[i]];
    sixel_.append(out, 0, row, indices_.data(), width, height, palette.data(), registers);
}

void TerminalRgbPicture::encode_kitty(const Rgb32* pixels, int width, int height, int columns, int rows,
                                      std::string& out) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bytes_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        bytes_[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
        bytes_[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        bytes_[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    // The picture before goes with its placement; the new one takes its cells,
    // the cursor left where it was.
    if (!style_.through_tmux) out += "\x1b[1;1H\x1b_Ga=d,d=I,i=" + std::to_string(kitty_image_id) + ",q=2\x1b\\";
    if (!append_kitty_image(out, bytes_, width, height, columns, rows, style_.through_tmux, compressed_)) return;
    if (!style_.through_tmux || placed_) return;
    placed_ = true;
    append_kitty_placeholders(out, 0, 0, columns, rows);
}

}  // namespace kalvorin::front_ends
