// The sixel stream against the headless run's frames.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "played_output.h"
#include "terminal_capture.h"
#include "terminal_checks.h"

namespace kalvorin::terminal_test {

// Rebuilds the picture the terminal would show, shrinks it back to 320x200 and looks for it among
// frames first to last. Returns 0 when found, 1 when not, and 2 when a frame cannot be read.
int check_sixel(const std::string& stream_path, const std::string& frame_dir, int first, int last, int cell_width,
                int cell_height) {
    std::string stream = read_file(stream_path);
    // Where the screens are synchronized updates, up to the end of the last whole one.
    if (const std::size_t end = stream.rfind("\x1b[?2026l"); end != std::string::npos) stream.resize(end);
    std::vector<SixelImage> images;
    if (!read_sixel_images(stream, images)) return 1;
    if (images.empty()) {
        std::fprintf(stderr, "terminal_check: no whole sixel image in %s after its last clear\n", stream_path.c_str());
        return 1;
    }
    // The first image is the whole picture; each after it goes over it at its cell.
    const int width = images[0].width, height = images[0].height;
    std::vector<Rgb> decoded = images[0].pixels;
    for (std::size_t k = 1; k < images.size(); ++k) {
        const SixelImage& image = images[k];
        // Places are relative to the first image: with cells of 10x20, an image at column 11, row
        // 3 over a first one at column 1, row 1 starts at pixel 100,40. What falls outside the
        // first image is clipped.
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
                // Sixel colours are given in percent, so black and the frame's colours are
                // compared by nearness.
                not_black += !sixel_near(c, 0);
                continue;
            }
            // With 2x2 blocks, pixel 5,3 belongs to frame pixel 2,1, which is index 322.
            const std::size_t at = static_cast<std::size_t>(y / fy * 320 + x / fx);
            // Going row by row, a block's top left pixel comes before its others, so `small` is
            // set before they are compared with it. They come from the same picture, so here
            // equality is exact.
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
        // One pixel that is not near rules a frame out; the smallest count is kept only for the
        // message.
        for (std::size_t i = 0; i < frame.size(); ++i) d += !sixel_near(frame[i], small[i]);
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
