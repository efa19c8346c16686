// What the terminal's checks and tests decode from the program's output to a
// terminal: kitty images' payloads (base64 of zlib-compressed 24-bit
// pixels), sixel images (decoded by libsixel, independent of the libchafa
// that encodes them) with the cell each is drawn at, and colours that have
// been through sixel's colour registers.
#pragma once

#include <sixel/sixel.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalvorin::terminal_test {

// Base64 (RFC 4648's alphabet) back to bytes; other characters are passed over.
inline std::vector<std::uint8_t> base64_decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                      : c >= 'a' && c <= 'z' ? c - 'a' + 26
                      : c >= '0' && c <= '9' ? c - '0' + 52
                      : c == '+'             ? 62
                      : c == '/'             ? 63
                                             : -1;
        if (v < 0) continue;
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

// A kitty image's payload (f=24, o=z) as `width` x `height` 0xRRGGBB pixels;
// false unless it inflates to exactly that many. `compressed_bytes`, where
// given, is how many bytes the base64 held.
inline bool kitty_pixels(const std::string& payload, int width, int height, std::vector<std::uint32_t>& pixels,
                         std::size_t* compressed_bytes = nullptr) {
    const std::vector<std::uint8_t> compressed = base64_decode(payload);
    if (compressed_bytes != nullptr) *compressed_bytes = compressed.size();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    uLongf size = static_cast<uLongf>(bytes.size());
    if (uncompress(bytes.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        size != bytes.size())
        return false;
    pixels.resize(bytes.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(bytes[i * 3]) << 16 | static_cast<std::uint32_t>(bytes[i * 3 + 1]) << 8 |
                    bytes[i * 3 + 2];
    return true;
}

// Sixel colour registers hold percentages (0-100), so an 8-bit colour comes
// back within 255/200 of itself, rounded twice: at most 2 off.
inline bool sixel_near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > 2 || d < -2) return false;
    }
    return true;
}

struct SixelImage {
    // The cursor's last move before it (CSI ROW ; COLUMN H) as written: 1, 1
    // before any; an omitted row reads 0, an omitted column 1.
    int column = 1, row = 1;
    int width = 0, height = 0;
    int colours = 0;                    // the palette's size
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row
};

// The whole sixel images in `stream` after its last clear of the screen
// (CSI 2 J), in order; one cut off at the end (still being written) is left
// out. False, with a line on standard error, where libsixel cannot decode one.
inline bool read_sixel_images(const std::string& stream, std::vector<SixelImage>& images) {
    std::size_t at = stream.rfind("\x1b[2J");
    at = at == std::string::npos ? 0 : at + 4;
    int row = 1, column = 1;
    while (at < stream.size()) {
        const std::size_t esc = stream.find('\x1b', at);
        if (esc == std::string::npos || esc + 1 >= stream.size()) break;
        if (stream[esc + 1] == '[') {
            std::size_t j = esc + 2;
            while (j < stream.size() &&
                   ((stream[j] >= '0' && stream[j] <= '9') || stream[j] == ';' || stream[j] == '?'))
                ++j;
            if (j < stream.size() && stream[j] == 'H') {
                row = std::atoi(stream.c_str() + esc + 2);
                const std::size_t semicolon = stream.find(';', esc + 2);
                column =
                    semicolon != std::string::npos && semicolon < j ? std::atoi(stream.c_str() + semicolon + 1) : 1;
            }
            at = j + 1;
            continue;
        }
        if (stream[esc + 1] != 'P') {
            at = esc + 1;
            continue;
        }
        const std::size_t end = stream.find("\x1b\\", esc + 2);
        if (end == std::string::npos) break;  // cut off: the image was still being written
        std::string image = stream.substr(esc, end + 2 - esc);
        at = end + 2;
        if (image.find('q') == std::string::npos) continue;
        unsigned char* indices = nullptr;
        unsigned char* palette = nullptr;
        int width = 0, height = 0, colours = 0;
        if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()),
                                          static_cast<int>(image.size()), &indices, &width, &height, &palette, &colours,
                                          nullptr))) {
            std::fprintf(stderr, "terminal_check: libsixel cannot decode an image\n");
            return false;
        }
        SixelImage decoded{
            column,  row,
            width,   height,
            colours, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
        for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
            const unsigned char* p = &palette[3 * static_cast<std::size_t>(indices[i])];
            decoded.pixels[i] = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
        std::free(indices);
        std::free(palette);
        images.push_back(std::move(decoded));
    }
    return true;
}

}  // namespace kalvorin::terminal_test
