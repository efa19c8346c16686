// What the terminal checks read: files, the headless run's frames, and tmux's
// captures (capture-pane -p -e) as cells with their character and colours;
// and the pseudo-terminal they run a program on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvorin::terminal_test {

using Rgb = std::uint32_t;  // 0xRRGGBB

std::string read_file(const std::string& path);

// Frame `index` of a headless run's frame folder, as 0xRRGGBB pixels.
bool read_frame(const std::string& dir, int index, std::vector<Rgb>& pixels);

// One cell of a capture: its character (UTF-8) and colours as SGR left them.
struct Cell {
    std::string text;
    std::string foreground = "default", background = "default";  // "16:N", "256:N" or "rgb:RRGGBB"
    bool blink = false, reverse = false;
};
using Lines = std::vector<std::vector<Cell>>;

std::string rgb_name(long r, long g, long b);

// tmux's capture with -e: text with SGR sequences, the attributes carried on
// from line to line.
Lines parse_capture(const std::string& text);

// Starts COMMAND (a program, looked for on PATH where it names no folder,
// and its arguments) on a new pseudo-terminal of `columns` x `rows` cells as
// a terminal of xterm's kind outside tmux would run it (TERM=xterm-256color,
// no TMUX), standard error to ERRORS where given; returns its process id (-1
// where it cannot start), the terminal's own side in `master`.
pid_t start_on_pty(const std::vector<std::string>& command, int columns, int rows, int& master,
                   const std::string& errors = "");

// Where the first image that a program wrote from `from` on ends (just past
// a sixel image's string terminator, or the last chunk of a kitty image), or
// npos. The checks that type keys type the next only once the picture asked
// for by the one before has been written, however long the machine takes.
std::size_t image_end(const std::string& written, std::size_t from);

}  // namespace kalvorin::terminal_test
