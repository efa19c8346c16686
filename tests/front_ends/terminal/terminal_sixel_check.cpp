// The sixel stream against the headless run's frames.
#include <sixel/sixel.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "terminal_capture.h"
#include "terminal_checks.h"

namespace kalvorin::terminal_test {

namespace {

// Sixel colour registers hold percentages (0-100), so an 8-bit colour comes
// back within 255/200 of itself, rounded twice: at most 2 off.
bool near(Rgb a, Rgb b) {
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > 2 || d < -2) return false;
    }
    return true;
}

struct Image {
    int column = 0, row = 0;  // the cell of its top left (1-based, as the cursor's move gave it)
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
};

// The whole sixel images after the last clear, with the cell each was drawn at.
bool read_images(const std::string& stream, std::vector<Image>& images) {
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
        Image decoded{column, row, width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height)};
        for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
            const unsigned char* p = &palette[3 * static_cast<std::size_t>(indices[i])];
            decoded.pixels[i] = static_cast<Rgb>(p[0]) << 16 | static_cast<Rgb>(p[1]) << 8 | p[2];
        }
        std::free(indices);
        std::free(palette);
        images.push_back(std::move(decoded));
    }
    return true;
}

}  // namespace

int check_sixel(const std::string& stream_path, const std::string& frame_dir, int first, int last, int cell_width,
                int cell_height) {
    std::string stream = read_file(stream_path);
    // Where the screens are synchronized updates, up to the end of the last whole one.
    if (const std::size_t end = stream.rfind("\x1b[?2026l"); end != std::string::npos) stream.resize(end);
    std::vector<Image> images;
    if (!read_images(stream, images)) return 1;
    if (images.empty()) {
        std::fprintf(stderr, "terminal_check: no whole sixel image in %s after its last clear\n", stream_path.c_str());
        return 1;
    }
    // The first image is the whole picture; each after it goes over it at its cell.
    const int width = images[0].width, height = images[0].height;
    std::vector<Rgb> decoded = images[0].pixels;
    for (std::size_t k = 1; k < images.size(); ++k) {
        const Image& image = images[k];
        const int x0 = (image.column - images[0].column) * cell_width, y0 = (image.row - images[0].row) * cell_height;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height)
                    decoded[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x0 + x)] =
                        image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                     static_cast<std::size_t>(x)];
    }

    // Whole factors: the frame fills all but less than a cell of the image.
    const int fx = width / 320, fy = height / 200;
    if (fx < 1 || fy < 1) {
        std::fprintf(stderr, "terminal_check: the image is %dx%d, smaller than the frame\n", width, height);
        return 1;
    }
    std::vector<Rgb> small(320 * 200);
    long uneven = 0, not_black = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c =
                decoded[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            if (x >= 320 * fx || y >= 200 * fy) {
                not_black += !near(c, 0);
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(y / fy * 320 + x / fx);
            if (x % fx == 0 && y % fy == 0)
                small[at] = c;
            else
                uneven += c != small[at];
        }
    if (uneven != 0 || not_black != 0) {
        std::fprintf(stderr,
                     "terminal_check: the %dx%d picture is not the frame in %dx%d blocks: %ld pixels uneven, "
                     "%ld beyond the frame not black\n",
                     width, height, fx, fy, uneven, not_black);
        return 1;
    }
    long best = -1;
    int best_index = -1;
    std::vector<Rgb> frame;
    for (int index = first; index <= last; ++index) {
        if (!read_frame(frame_dir, index, frame)) return 2;
        long d = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) d += !near(frame[i], small[i]);
        if (d == 0) {
            std::printf("frame %d at %dx%d (%dx%d pixels, %zu images)\n", index, fx, fy, width, height, images.size());
            return 0;
        }
        if (best < 0 || d < best) {
            best = d;
            best_index = index;
        }
    }
    std::fprintf(stderr,
                 "terminal_check: the picture (%zu images) is none of frames %d-%d; the nearest, %d, differs in %ld "
                 "pixels\n",
                 images.size(), first, last, best_index, best);
    return 1;
}

}  // namespace kalvorin::terminal_test
