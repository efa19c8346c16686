// What the terminal can show, found out at the start: the queries written to
// it and the answers waited for (ask_terminal), and from those answers, the
// --terminal-mode option and the environment, how the cube is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front_ends/terminal/terminal_keys.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_session.h"

namespace kalvorin::front_ends {

// How long the terminal is given to answer the start-up queries.
inline constexpr int answer_timeout_ms = 500;

// Asks the terminal about itself (device attributes, the cell's size, and
// with `ask_graphics` the kitty protocol) and waits for the answers, up to
// answer_timeout_ms; a terminal that does not answer is taken to have
// nothing. Whatever else arrives meanwhile (keys typed) is left in
// `received`, for the key decoder.
TerminalAnswers ask_terminal(const TerminalSession& session, bool ask_graphics, std::string& received);

// A cell's size as the terminal answered it, else a common 10x20 (the
// terminal's size in pixels, where it tells it, comes first: see
// TerminalSession::geometry).
TerminalGeometry answered_cells(const TerminalAnswers& answers);

// The environment, as NAME=VALUE entries (as environ holds them).
using Environment = std::vector<std::string>;

// The process's environment.
Environment process_environment();

// The value of `name` in the environment (the first entry of that name), or
// nullptr when it is not set.
const char* environment_value(const Environment& environment, std::string_view name);

// The start-up queries ask for graphics (the kitty protocol's query) when the
// mode leaves the choice to the terminal (auto, pixels), except on the Linux
// console, which draws no graphics and shows the query's bytes.
bool asks_for_graphics(std::string_view mode, const Environment& environment);

// How the cube is drawn, for --terminal-mode `mode` (auto, pixels, sixel,
// kitty, symbols, truecolor, 256 or 16):
// - the kind: the mode's, or for auto the kitty protocol where the terminal
//   answered its query or KITTY_WINDOW_ID is set, else sixel where the
//   device attributes name it, else symbols; for pixels kitty as for auto,
//   else sixel;
// - the symbols' colours: the mode's (truecolor, 256, 16), else 24-bit where
//   COLORTERM is truecolor or 24bit, else what libchafa's terminal database
//   knows of TERM;
// - on the Linux console (TERM linux...), half blocks only, the few block
//   glyphs its font has.
PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers);

}  // namespace kalvorin::front_ends
