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

struct SixelPicture::Output {
    sixel_output_t* output = nullptr;
    std::string* target = nullptr;
};

SixelPicture::~SixelPicture() {
    if (output_ != nullptr && output_->output != nullptr) sixel_output_unref(output_->output);
    delete output_;
}

void SixelPicture::encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& p,
                          int cell_width, int cell_height, std::string& out) {
    cell_width = std::max(cell_width, 1);
    cell_height = std::max(cell_height, 1);
    const bool same_place = p.columns == placement_.columns && p.rows == placement_.rows && p.left == placement_.left &&
                            p.top == placement_.top && p.image_width == placement_.image_width &&
                            p.image_height == placement_.image_height;
    // The cells to write: all of them, or those that hold a changed pixel.
    int first_column = 0, end_column = p.columns, first_row = 0, end_row = p.rows;
    if (shown_ && same_place && p.scale_x > 0 && std::memcmp(colours, colours_.data(), sizeof colours_) == 0) {
        int top = frame_height, bottom = 0, left = frame_width, right = 0;
        for (int y = 0; y < frame_height; ++y) {
            const std::uint8_t* a = memory + y * frame_width;
            const std::uint8_t* b = memory_.data() + y * frame_width;
            if (std::memcmp(a, b, frame_width) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            int l = 0, r = frame_width;
            while (a[l] == b[l]) ++l;
            while (a[r - 1] == b[r - 1]) --r;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        if (bottom == 0) return;  // the frame repeats the one shown
        first_column = left * p.scale_x / cell_width;
        end_column = std::min(p.columns, (right * p.scale_x + cell_width - 1) / cell_width);
        first_row = top * p.scale_y / cell_height;
        end_row = std::min(p.rows, (bottom * p.scale_y + cell_height - 1) / cell_height);
    }
    shown_ = true;
    placement_ = p;
    std::memcpy(memory_.data(), memory, memory_.size());
    std::memcpy(colours_.data(), colours, sizeof colours_);

    // The colours the frame uses, numbered in order of their DAC index; black
    // after them for the rest of the image.
    std::array<int, 256> register_of{};
    register_of.fill(-1);
    std::array<std::uint8_t, 257 * 3> palette{};
    int registers = 0;
    for (int i = 0; i < frame_width * frame_height; ++i) register_of[memory[i]] = 0;
    for (int index = 0; index < 256; ++index) {
        if (register_of[static_cast<std::size_t>(index)] < 0) continue;
        register_of[static_cast<std::size_t>(index)] = registers;
        const std::uint32_t rgb = colours[index];
        palette[static_cast<std::size_t>(registers) * 3] = static_cast<std::uint8_t>(rgb >> 16);
        palette[static_cast<std::size_t>(registers) * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        palette[static_cast<std::size_t>(registers) * 3 + 2] = static_cast<std::uint8_t>(rgb);
        ++registers;
    }
    const bool margin = p.image_width > p.picture_width || p.image_height > p.picture_height;
    int black = registers;  // palette[] is zero there
    if (margin && registers == 256) {
        // All 256 registers taken: the margin takes the darkest of them.
        int best = 1 << 30;
        for (int r = 0; r < 256; ++r) {
            const int sum = palette[static_cast<std::size_t>(r) * 3] + palette[static_cast<std::size_t>(r) * 3 + 1] +
                            palette[static_cast<std::size_t>(r) * 3 + 2];
            if (sum < best) {
                best = sum;
                black = r;
            }
        }
    } else if (margin) {
        ++registers;
    }

    // The image's pixels [x0, x1) x [y0, y1), its height a whole number of
    // sixel bands where the picture goes on below.
    const int x0 = first_column * cell_width, x1 = end_column * cell_width;
    const int y0 = first_row * cell_height;
    int y1 = end_row * cell_height;
    y1 = std::min(p.image_height, y0 + (y1 - y0 + 5) / 6 * 6);
    const int width = x1 - x0, height = y1 - y0;
    if (width <= 0 || height <= 0) return;
    indices_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    static_cast<std::uint8_t>(black));
    const int picture_right = std::min(x1, p.picture_width);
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
        for (int x = x0; x < picture_right; ++x)
            row[x - x0] = static_cast<std::uint8_t>(register_of[source[x * frame_width / p.picture_width]]);
    }
    if (output_ == nullptr) {
        output_ = new Output;
        sixel_output_new(&output_->output, append_sixel, &output_->target, nullptr);
        if (output_->output != nullptr) sixel_output_set_encode_policy(output_->output, SIXEL_ENCODEPOLICY_FAST);
    }
    sixel_dither_t* dither = nullptr;
    if (output_->output == nullptr || SIXEL_FAILED(sixel_dither_new(&dither, registers, nullptr))) return;
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    out += "\x1b[" + std::to_string(p.top + first_row + 1) + ';' + std::to_string(p.left + first_column + 1) + 'H';
    output_->target = &out;
    sixel_encode(indices_.data(), width, height, 1, dither, output_->output);
    output_->target = nullptr;
    sixel_dither_unref(dither);
}

}  // namespace kalvorin::front_ends
