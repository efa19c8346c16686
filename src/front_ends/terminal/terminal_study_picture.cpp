#include "front_ends/terminal/terminal_study_picture.h"

#include <glib.h>
#include <sixel/sixel.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "front_ends/terminal/terminal_kitty.h"

namespace kalvorin::front_ends {

namespace {

// libsixel's output: appended to the string the encoder points it at.
int append_sixel(char* data, int size, void* target) {
    (*static_cast<std::string**>(target))->append(data, static_cast<std::size_t>(size));
    return size;
}

// kitty's commands carry at most 4096 bytes of base64 each.
constexpr std::size_t kitty_chunk = 4096;

void append_utf8(std::string& out, std::uint32_t c) {
    char bytes[6];
    const gint n = g_unichar_to_utf8(c, bytes);
    out.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

struct ViewPicture::Sixel {
    sixel_output_t* output = nullptr;
    std::string* target = nullptr;
    std::vector<std::uint8_t> indices;
    ~Sixel() {
        if (output != nullptr) sixel_output_unref(output);
    }
};

ViewPicture::ViewPicture(const PictureStyle& style) : style_(style), sixel_(std::make_unique<Sixel>()) {}

ViewPicture::~ViewPicture() = default;

bool ViewPicture::encode(const Rgb32* pixels, int width, int height, int columns, int rows, std::string& out) {
    if (width <= 0 || height <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool same_place = width == width_ && height == height_ && columns == columns_ && rows == rows_;
    if (shown_ && same_place && std::equal(pixels, pixels + count, shown_pixels_.begin())) return false;
    if (!same_place) placed_ = false;
    shown_pixels_.assign(pixels, pixels + count);
    width_ = width;
    height_ = height;
    columns_ = columns;
    rows_ = rows;
    shown_ = true;
    if (style_.kind == PictureKind::sixel)
        encode_sixel(pixels, width, height, out);
    else
        encode_kitty(pixels, width, height, columns, rows, out);
    return true;
}

void ViewPicture::encode_sixel(const Rgb32* pixels, int width, int height, std::string& out) {
    Sixel& s = *sixel_;
    if (s.output == nullptr) {
        sixel_output_new(&s.output, append_sixel, &s.target, nullptr);
        if (s.output == nullptr) return;
        sixel_output_set_encode_policy(s.output, SIXEL_ENCODEPOLICY_FAST);
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The view's colours as registers, in the order they come.
    std::unordered_map<Rgb32, int> register_of;
    std::vector<std::uint8_t> palette;
    s.indices.resize(count);
    Rgb32 last = 0;
    int last_register = -1;
    bool too_many = false;
    for (std::size_t i = 0; i < count && !too_many; ++i) {
        const Rgb32 c = pixels[i] & 0xFFFFFFu;
        if (c != last || last_register < 0) {
            auto [at, added] = register_of.try_emplace(c, static_cast<int>(register_of.size()));
            if (added) {
                if (register_of.size() > 256) {
                    too_many = true;
                    break;
                }
                palette.push_back(static_cast<std::uint8_t>(c >> 16));
                palette.push_back(static_cast<std::uint8_t>(c >> 8));
                palette.push_back(static_cast<std::uint8_t>(c));
            }
            last = c;
            last_register = at->second;
        }
        s.indices[i] = static_cast<std::uint8_t>(last_register);
    }
    sixel_dither_t* dither = nullptr;
    std::vector<std::uint8_t> rgb;
    unsigned char* image = s.indices.data();
    if (!too_many) {
        colours_ = static_cast<int>(register_of.size());
        if (SIXEL_FAILED(sixel_dither_new(&dither, std::max(colours_, 1), nullptr))) return;
        sixel_dither_set_palette(dither, palette.data());
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    } else {
        // More colours than registers: libsixel chooses 256 of them.
        rgb.resize(count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
            rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
            rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
        }
        if (SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr))) return;
        if (SIXEL_FAILED(sixel_dither_initialize(dither, rgb.data(), width, height, SIXEL_PIXELFORMAT_RGB888,
                                                 SIXEL_LARGE_AUTO, SIXEL_REP_AUTO, SIXEL_QUALITY_LOW))) {
            sixel_dither_unref(dither);
            return;
        }
        sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
        colours_ = 256;
        image = rgb.data();
    }
    out += "\x1b[1;1H";
    s.target = &out;
    sixel_encode(image, width, height, 1, dither, s.output);
    s.target = nullptr;
    sixel_dither_unref(dither);
}

void ViewPicture::encode_kitty(const Rgb32* pixels, int width, int height, int columns, int rows, std::string& out) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bytes_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        bytes_[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
        bytes_[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        bytes_[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    uLongf size = compressBound(static_cast<uLong>(bytes_.size()));
    compressed_.resize(size);
    if (compress2(compressed_.data(), &size, bytes_.data(), static_cast<uLong>(bytes_.size()), 1) != Z_OK) return;
    gchar* base64 = g_base64_encode(compressed_.data(), size);
    const std::string_view data(base64);
    const bool tmux = style_.through_tmux;
    auto command = [&](const std::string& text) {
        if (tmux)
            append_tmux_passthrough(out, text);
        else
            out += text;
    };
    const std::string id = std::to_string(kitty_image_id);
    // The view before goes with its placement; the new one takes its cells,
    // the cursor left where it was (C=1).
    if (!tmux) out += "\x1b[1;1H\x1b_Ga=d,d=I,i=" + id + ",q=2\x1b\\";
    std::string text;
    for (std::size_t at = 0; at < data.size() || at == 0; at += kitty_chunk) {
        const bool last = at + kitty_chunk >= data.size();
        text = "\x1b_G";
        if (at == 0)
            text += std::string(tmux ? "a=T,U=1," : "a=T,C=1,") + "q=2,f=24,o=z,i=" + id + ",s=" + std::to_string(width) +
                    ",v=" + std::to_string(height) + ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
                    ',';
        text += last ? "m=0;" : "m=1;";
        text.append(data.substr(at, kitty_chunk));
        text += "\x1b\\";
        command(text);
    }
    g_free(base64);
    if (!tmux || placed_) return;
    placed_ = true;
    // The placeholders: the image's number as the colour, then a cell each.
    for (int row = 0; row < rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H\x1b[0;38;5;" + id + 'm';
        for (int column = 0; column < columns; ++column) {
            append_utf8(out, 0x10EEEE);
            append_utf8(out, placeholder_diacritic(row));
            append_utf8(out, placeholder_diacritic(column));
        }
    }
    out += "\x1b[0m";
}

}  // namespace kalvorin::front_ends
