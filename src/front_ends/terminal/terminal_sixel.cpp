#include "front_ends/terminal/terminal_sixel.h"

#include <sixel/sixel.h>

#include <algorithm>
#include <cstring>

namespace kalvorin::front_ends {

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

// libsixel's output: appended to the string the encoder points it at.
int append_sixel(char* data, int size, void* target) {
    (*static_cast<std::string**>(target))->append(data, static_cast<std::size_t>(size));
    return size;
}

}  // namespace

struct SixelWriter::Output {
    sixel_output_t* output = nullptr;
    std::string* target = nullptr;
    ~Output() {
        if (output != nullptr) sixel_output_unref(output);
    }
};

SixelWriter::SixelWriter() = default;

SixelWriter::~SixelWriter() = default;

void SixelWriter::append(std::string& out, int column, int row, const std::uint8_t* pixels, int width, int height,
                         const std::uint8_t* palette, int registers) {
    if (output_ == nullptr) {
        output_ = std::make_unique<Output>();
        sixel_output_new(&output_->output, append_sixel, &output_->target, nullptr);
        if (output_->output != nullptr) sixel_output_set_encode_policy(output_->output, SIXEL_ENCODEPOLICY_FAST);
    }
    sixel_dither_t* dither = nullptr;
    if (output_->output == nullptr || SIXEL_FAILED(sixel_dither_new(&dither, registers, nullptr))) return;
    sixel_dither_set_palette(dither, const_cast<std::uint8_t*>(palette));
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    output_->target = &out;
    sixel_encode(const_cast<std::uint8_t*>(pixels), width, height, 1, dither, output_->output);
    output_->target = nullptr;
    sixel_dither_unref(dither);
}

void SixelPicture::encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& p,
                          int cell_width, int cell_height, std::string& out) {
    cell_width = std::max(cell_width, 1);
    cell_height = std::max(cell_height, 1);
    const bool same_place = p.columns == placement_.columns && p.rows == placement_.rows && p.left == placement_.left &&
                            p.top == placement_.top && p.image_width == placement_.image_width &&
                            p.image_height == placement_.image_height;
    // The cells to write: all of them, or those that hold a changed pixel.
    std::vector<Rect> rects;
    if (shown_ && same_place && p.scale_x > 0 && std::memcmp(colours, colours_.data(), sizeof colours_) == 0) {
        changed_rects(memory, p, cell_width, cell_height, rects);
        if (rects.empty()) return;  // the frame repeats the one shown
    } else {
        rects.push_back({0, p.columns, 0, p.rows});
    }
    shown_ = true;
    placement_ = p;
    std::memcpy(memory_.data(), memory, memory_.size());
    std::memcpy(colours_.data(), colours, sizeof colours_);

    // The colours the frame uses, numbered in order of their DAC index; black
    // after them for the rest of the image.
    register_of_.fill(-1);
    palette_.fill(0);
    registers_ = 0;
    for (int i = 0; i < frame_width * frame_height; ++i) register_of_[memory[i]] = 0;
    for (int index = 0; index < 256; ++index) {
        if (register_of_[static_cast<std::size_t>(index)] < 0) continue;
        register_of_[static_cast<std::size_t>(index)] = registers_;
        const std::uint32_t rgb = colours[index];
        palette_[static_cast<std::size_t>(registers_) * 3] = static_cast<std::uint8_t>(rgb >> 16);
        palette_[static_cast<std::size_t>(registers_) * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        palette_[static_cast<std::size_t>(registers_) * 3 + 2] = static_cast<std::uint8_t>(rgb);
        ++registers_;
    }
    const bool margin = p.image_width > p.picture_width || p.image_height > p.picture_height;
    int black = registers_;  // palette_[] is zero there
    if (margin && registers_ == 256) {
        // All 256 registers taken: the margin takes the darkest of them.
        int best = 1 << 30;
        for (int r = 0; r < 256; ++r) {
            const int sum = palette_[static_cast<std::size_t>(r) * 3] + palette_[static_cast<std::size_t>(r) * 3 + 1] +
                            palette_[static_cast<std::size_t>(r) * 3 + 2];
            if (sum < best) {
                best = sum;
                black = r;
            }
        }
    } else if (margin) {
        ++registers_;
    }
    for (const Rect& rect : rects) encode_rect(memory, p, rect, cell_width, cell_height, black, out);
}

// The rectangles of whole cells that hold the pixels that changed: each row
// of cells in runs, each run joined to the rectangle of the row above it that
// it overlaps where the two together are at most a cell wider than the wider
// of them. (Bridging gaps between runs, or joining runs of more different
// widths, makes fewer images of more pixels: at 200x60 cells of 16x32 pixels
// that took 29-30 % of a core against 17 %.)
void SixelPicture::changed_rects(const std::uint8_t* memory, const PicturePlacement& p, int cell_width, int cell_height,
                                 std::vector<Rect>& rects) const {
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(p.columns) * static_cast<std::size_t>(p.rows), 0);
    for (int y = 0; y < frame_height; ++y) {
        const std::uint8_t* a = memory + y * frame_width;
        const std::uint8_t* b = memory_.data() + y * frame_width;
        if (std::memcmp(a, b, frame_width) == 0) continue;
        const int row0 = y * p.scale_y / cell_height;
        const int row1 = std::min(p.rows - 1, ((y + 1) * p.scale_y - 1) / cell_height);
        for (int x = 0; x < frame_width; ++x) {
            if (a[x] == b[x]) continue;
            const int column0 = x * p.scale_x / cell_width;
            const int column1 = std::min(p.columns - 1, ((x + 1) * p.scale_x - 1) / cell_width);
            for (int row = row0; row <= row1; ++row)
                for (int column = column0; column <= column1; ++column)
                    changed[static_cast<std::size_t>(row * p.columns + column)] = 1;
        }
    }
    std::vector<std::size_t> open, still_open;  // the rectangles that reach the row before
    for (int row = 0; row < p.rows; ++row) {
        still_open.clear();
        const std::uint8_t* line = &changed[static_cast<std::size_t>(row * p.columns)];
        for (int column = 0; column < p.columns;) {
            if (line[column] == 0) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < p.columns && line[end] != 0) ++end;
            bool joined = false;
            for (std::size_t i : open) {
                Rect& r = rects[i];
                const int left = std::min(r.first_column, column), right = std::max(r.end_column, end);
                const bool overlaps = column < r.end_column && end > r.first_column;
                if (overlaps && right - left <= std::max(r.end_column - r.first_column, end - column) + 1) {
                    r.first_column = left;
                    r.end_column = right;
                    r.end_row = row + 1;
                    still_open.push_back(i);
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                rects.push_back({column, end, row, row + 1});
                still_open.push_back(rects.size() - 1);
            }
            column = end;
        }
        open.swap(still_open);
    }
}

void SixelPicture::encode_rect(const std::uint8_t* memory, const PicturePlacement& p, const Rect& rect, int cell_width,
                               int cell_height, int black, std::string& out) {
    // The image's pixels [x0, x1) x [y0, y1), its height a whole number of
    // sixel bands where the picture goes on below.
    const int x0 = rect.first_column * cell_width, x1 = rect.end_column * cell_width;
    const int y0 = rect.first_row * cell_height;
    const int y1 = std::min(p.image_height, y0 + (rect.end_row * cell_height - y0 + 5) / 6 * 6);
    const int width = x1 - x0, height = y1 - y0;
    if (width <= 0 || height <= 0) return;
    indices_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    static_cast<std::uint8_t>(black));
    const int picture_right = std::min(x1, p.picture_width);
    // Each image column's frame column, nearest neighbour; its colour register.
    if (static_cast<int>(source_x_.size()) != p.picture_width) {
        source_x_.resize(static_cast<std::size_t>(p.picture_width));
        for (int x = 0; x < p.picture_width; ++x)
            source_x_[static_cast<std::size_t>(x)] = x * frame_width / p.picture_width;
    }
    // The image's own registers: only the colours of its part of the frame
    // (libsixel's work for each band grows with the colours it has), and
    // black where it reaches beyond the frame.
    std::array<int, 257> local_of{};
    local_of.fill(-1);
    std::array<std::uint8_t, 257 * 3> palette{};
    int registers_used = 0;
    auto take = [&](int global) {
        if (local_of[static_cast<std::size_t>(global)] >= 0) return;
        local_of[static_cast<std::size_t>(global)] = registers_used;
        std::memcpy(&palette[static_cast<std::size_t>(registers_used) * 3],
                    &palette_[static_cast<std::size_t>(global) * 3], 3);
        ++registers_used;
    };
    const int source_bottom = std::min(y1, p.picture_height), source_right = picture_right;
    if (source_bottom > y0 && source_right > x0) {
        const int sy0 = y0 * frame_height / p.picture_height,
                  sy1 = (source_bottom - 1) * frame_height / p.picture_height;
        const int sx0 = source_x_[static_cast<std::size_t>(x0)],
                  sx1 = source_x_[static_cast<std::size_t>(source_right - 1)];
        for (int y = sy0; y <= sy1; ++y)
            for (int x = sx0; x <= sx1; ++x) take(register_of_[memory[y * frame_width + x]]);
    }
    if (x1 > p.picture_width || y1 > p.picture_height) take(black);
    std::array<std::uint8_t, 256> registers{};
    for (int i = 0; i < 256; ++i) {
        const int global = register_of_[static_cast<std::size_t>(i)];
        registers[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(global >= 0 ? std::max(local_of[static_cast<std::size_t>(global)], 0) : 0);
    }
    if (local_of[static_cast<std::size_t>(black)] >= 0)
        std::fill(indices_.begin(), indices_.end(),
                  static_cast<std::uint8_t>(local_of[static_cast<std::size_t>(black)]));
    int previous_source_y = -1;
    for (int y = y0; y < std::min(y1, p.picture_height); ++y) {
        const int source_y = y * frame_height / p.picture_height;
        std::uint8_t* row = &indices_[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width)];
        if (source_y == previous_source_y) {
            std::memcpy(row, row - width, static_cast<std::size_t>(width));
            continue;
        }
        previous_source_y = source_y;
        const std::uint8_t* source = memory + source_y * frame_width;
        const int* columns = source_x_.data();
        for (int x = x0; x < picture_right; ++x) row[x - x0] = registers[source[columns[x]]];
    }
    writer_.append(out, p.left + rect.first_column, p.top + rect.first_row, indices_.data(), width, height,
                   palette.data(), std::max(registers_used, 1));
}

}  // namespace kalvorin::front_ends
