// The terminal checks that have files of their own (terminal_check.cpp
// names them all).
#pragma once

#include <string>
#include <vector>

namespace kalvorin::terminal_test {

// The sixel images in STREAM after its last clear of the screen (and before
// the end of its last synchronized update, where it has them), each decoded
// by libsixel and put where the cursor's move before it places it (cells of
// `cell_width` x `cell_height` pixels, the first image's top left the
// picture's), make one of frames FIRST-LAST enlarged by whole factors, black
// beyond it. Prints its number.
int check_sixel(const std::string& stream_path, const std::string& frame_dir, int first, int last, int cell_width,
                int cell_height);

// The capture's picture (COLUMNS x ROWS cells from LEFT, TOP) against the
// frame of FIRST-LAST it shows best: each region of one colour that fills at
// least two whole cells of that frame (a face, in the glenz part an overlap of
// faces, the background) shows as a colour of its own there; with `magenta`,
// each but the background's has a magenta hue.
int check_faces(const std::string& capture_path, const std::string& frame_dir, int first, int last, int left, int top,
                int columns, int rows, bool magenta);

}  // namespace kalvorin::terminal_test

namespace kalvorin::terminal_test {

// Runs `tmux -L SOCKET attach -t SESSION` on a new pseudo-terminal, as a
// terminal outside tmux that draws kitty images would be: it answers the
// kitty protocol's queries (OK) and the status report (CSI 5 n), and keeps
// all tmux writes to it in OUT (/dev/null for none), for `seconds`; its size
// is `columns` x `rows` cells.
int run_outer_terminal(const std::string& socket, const std::string& session, const std::string& out_path, int seconds,
                       int columns, int rows);

// The last whole kitty image in OUT (what the terminal outside tmux was
// given) is one of frames FIRST-LAST: 320x200 pixels of 24 bits, zlib-
// compressed, placed by placeholders (U=1) in COLUMNS x ROWS cells.
int check_kitty_image(const std::string& out_path, const std::string& frame_dir, int first, int last, int columns,
                      int rows);

// CAPTURE shows kitty's placeholders in the COLUMNS x ROWS cells from LEFT,
// TOP: U+10EEEE in the image's colour (256:IMAGE), with the diacritics of
// its row and column.
int check_placeholders(const std::string& capture_path, int left, int top, int columns, int rows, int image);

}  // namespace kalvorin::terminal_test

namespace kalvorin::terminal_test {

// Runs KALVORIN ARG... on a new pseudo-terminal of 80x25 cells of 10x20
// pixels that answers as a terminal drawing sixel images would (device
// attributes with 4, the cell's size, synchronized updates), types Enter,
// Space, Space 1.5 s apart, each Space once an image has been drawn since the
// key before, expects the end with exit code 0 (90 s at most after a key),
// and keeps what the program wrote before the first Space in OUT.solid,
// before the second in OUT.glenz.
int run_sixel_terminal(const std::string& out_path, const std::vector<std::string>& command);

// For the performance notes: KALVORIN ARG... on a sixel terminal of COLUMNS x
// ROWS cells of 16x32 pixels (as tmux's), standard error to ERRORS, Enter
// after 1 s, Space after 5 s of each part.
int pace_on_sixel_terminal(int columns, int rows, const std::string& errors, const std::vector<std::string>& command);

}  // namespace kalvorin::terminal_test

namespace kalvorin::terminal_test {

// Runs KALVORIN ARG... (the study mode) on a new pseudo-terminal of `cells`
// (80x25 cells of 10x20 pixels) that answers as a terminal drawing sixel would,
// types KEYS (MS:NAME: the key, as tmux's send-keys names it or a character,
// MS milliseconds after the one before and once the view has been drawn
// since it), keeping what was written before key N in OUT.N and everything
// in OUT.end, and expects exit code 0 within 90 s.
struct TerminalCells {
    int columns = 80, rows = 25, cell_width = 10, cell_height = 20;
    bool kitty = false;  // it answers the kitty protocol's query too
};
int run_study_on_sixel_terminal(const std::string& out_path, const std::vector<std::string>& keys,
                                const std::vector<std::string>& command, const TerminalCells& cells = {});

// The sixel images in STREAM since its last clear, each at the row of
// cells (of 20 pixels) the cursor was moved to before it, make a WIDTH x
// HEIGHT view that shows
// frame INDEX of FRAME_DIR enlarged, nearest neighbour, into the largest
// centred 4:3 picture, black around it: exactly, or with `overlaid`, with
// a hundred pixels at least drawn over.
int check_study_view(const std::string& stream_path, const std::string& frame_dir, int index, bool overlaid, int width,
                     int height);

// The same of the last kitty image in STREAM (24-bit pixels, zlib-compressed,
// WIDTH x HEIGHT).
int check_kitty_view(const std::string& stream_path, const std::string& frame_dir, int index, bool overlaid, int width,
                     int height);

}  // namespace kalvorin::terminal_test
