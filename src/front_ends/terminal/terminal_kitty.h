// The picture as a kitty image through tmux, which keeps no image of its own
// but passes the protocol's commands on to the terminal it runs in when its
// allow-passthrough option is on: each command goes inside tmux's own device
// control string (ESC P tmux; ... ESC \, every ESC within doubled).
//
// tmux keeps the picture's place as text: kitty's Unicode placeholders, one
// a cell (U+10EEEE with a diacritic for its row and one for its column, the
// image's number as the 256-colour foreground), written when the picture is
// placed. tmux draws them like any text, again after a redraw, and the
// terminal shows the image in their cells. Each frame then only replaces the
// image: the frame's own 320x200 pixels (the terminal scales them into the
// cells), zlib-compressed, in chunks of 4096 bytes of base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

// The image's number, which the placeholders' colour gives.
inline constexpr int kitty_image_id = 75;

// `command` as tmux passes it on: in its device control string, each ESC doubled.
void append_tmux_passthrough(std::string& out, std::string_view command);

// Diacritic `n` of kitty's placeholders (the n-th marks row or column n; 297
// of them), as a code point.
std::uint32_t placeholder_diacritic(int n);

// Appends the commands that show `rgb` (width x height pixels, 3 bytes each,
// row after row) in columns x rows cells as image kitty_image_id,
// zlib-compressed (into `compressed`) in chunks of 4096 bytes of base64:
// through tmux each in its passthrough, to be placed by placeholders; else
// placed at the cursor, which stays. False where zlib fails (nothing appended).
bool append_kitty_image(std::string& out, const std::vector<std::uint8_t>& rgb, int width, int height, int columns,
                        int rows, bool through_tmux, std::vector<std::uint8_t>& compressed);

// Appends the placeholders of image kitty_image_id for columns x rows cells
// from cell (left, top): the image's number as their colour, a cell each.
void append_kitty_placeholders(std::string& out, int left, int top, int columns, int rows);

class KittyThroughTmux {
public:
    // The terminal shows nothing of the picture: the placeholders go again.
    void invalidate() { placed_ = false; }

    // Appends to `out` the image of the frame (when it differs from the one
    // before) and, where they are not in place, the placeholders of `placement`.
    void encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& placement,
                std::string& out);

private:
    bool placed_ = false;
    bool sent_ = false;
    PicturePlacement placement_{};
    std::vector<std::uint8_t> memory_;
    std::vector<std::uint32_t> colours_;
    std::vector<std::uint8_t> rgb_, compressed_;
};

}  // namespace kalvorin::front_ends
