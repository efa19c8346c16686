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

// How long the terminal is given to answer the start-up queries, and inside
// tmux the terminal outside it to answer through tmux's passthrough.
inline constexpr int answer_timeout_ms = 500;
inline constexpr int passthrough_timeout_ms = 300;

// The kitty graphics protocol's query, numbered `id`.
constexpr std::string_view kitty_query(int id) {
    return id == 31 ? "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" : "\x1b_Gi=32,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
}

// Asks the terminal about itself (device attributes, the cell's size, its
// name, synchronized updates, and with `ask_graphics` the kitty protocol) and
// waits for the answers, up to answer_timeout_ms; a terminal that does not
// answer is taken to have nothing. Where tmux answers and `ask_graphics`
// holds, the terminal outside is then asked for the kitty protocol through
// tmux's passthrough, up to passthrough_timeout_ms more (it answers only
// where tmux passes the query on). Whatever else arrives meanwhile (keys
// typed) is left in `received`, for the key decoder.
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
// mode leaves the choice to the terminal (auto, pixels) or asks for kitty
// (which inside tmux goes only where the terminal outside answers it), except
// on the Linux console, which draws no graphics and shows the query's bytes.
bool asks_for_graphics(std::string_view mode, const Environment& environment);

// How the cube is drawn, for --terminal-mode `mode` (auto, pixels, sixel,
// kitty, symbols, truecolor, 256 or 16):
// - the kind: the mode's, or for auto the kitty protocol where the terminal
//   answered its query or KITTY_WINDOW_ID is set, else sixel where the
//   device attributes name it, else symbols; for pixels kitty as for auto,
//   else sixel;
// - inside tmux (TMUX set, or tmux answered as itself), which draws no kitty
//   image and (Debian's) no sixel: kitty only through tmux's passthrough,
//   where the terminal outside answered its query through it (KITTY_WINDOW_ID
//   says nothing there); sixel only where tmux itself names it; a kind of
//   pixels asked for that cannot be shown is symbols, with a notice that says
//   why (auto picks symbols quietly);
// - the symbols' colours: the mode's (truecolor, 256, 16), else 24-bit where
//   COLORTERM is truecolor or 24bit, else what libchafa's terminal database
//   knows of TERM;
// - on the Linux console (TERM linux...), half blocks only, the few block
//   glyphs its font has;
// - synchronized updates where the terminal knows mode 2026.
PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers);

// How --stats names a picture style: "sixel pixels", "symbols in 256 colours".
const char* picture_style_name(const PictureStyle& style);

// The terminal taken for a run: opened, put in raw mode on the alternate
// screen, asked what it can show (`mode`: --terminal-mode), and standard
// output held back until session.give_back. `error` is "" when it is taken
// (else the terminal is as it was, or given back).
struct TakenTerminal {
    std::string error;
    std::string early_input;  // keys typed while the terminal was being asked
    Environment environment;
    TerminalGeometry geometry;
    PictureStyle style;
};
TakenTerminal take_terminal(TerminalSession& session, std::string_view mode);

}  // namespace kalvorin::front_ends
