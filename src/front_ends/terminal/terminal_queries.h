// What the terminal can show, found out at the start: the queries written to
// it and the answers waited for (ask_terminal), and from those answers, the
// --terminal-mode option and the environment, how the cube is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front_ends/terminal/terminal_keys.h"
#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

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
