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

// XTGETTCAP's question for the terminal's capabilities RGB and Tc (the
// names in hexadecimal), each of which says the terminal takes 24-bit
// colours; a terminal answers each it has with DCS 1 + r NAME ST, one it does
// not with DCS 0 + r, and one that knows no XTGETTCAP ignores the strings.
inline constexpr const char* direct_colour_query = "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\";

// Asks the terminal about itself (device attributes, the cell's size, its
// name, synchronized updates, with `ask_graphics` the kitty protocol, with
// `ask_colours` whether it takes 24-bit colours: direct_colour_query) and
// waits for the answers, up to answer_timeout_ms; a terminal that does not
// answer is taken to have nothing. Where tmux answers and `ask_graphics`
// holds, the terminal outside is then asked for the kitty protocol through
// tmux's passthrough, up to passthrough_timeout_ms more (it answers only
// where tmux passes the query on). Whatever else arrives meanwhile (keys
// typed) is left in `received`, for the key decoder.
TerminalAnswers ask_terminal(const TerminalSession& session, bool ask_graphics, bool ask_colours,
                             std::string& received);

// A cell's size as the terminal answered it where a picture is drawn for it
// (believable_cell), else a common 10x20, and then `unbelievable` (if given)
// is set to the line that says what was answered. The terminal's size in
// pixels, where it tells it, comes first: see TerminalSession::geometry.
TerminalGeometry answered_cells(const TerminalAnswers& answers, std::string* unbelievable = nullptr);

// The style drawn where the terminal claimed cells no picture is drawn for
// (`why`, from answered_cells or TerminalSession::geometry): symbols, with
// a notice that says why, in place of pixels; symbols as they were.
void refuse_pixels(PictureStyle& style, const std::string& why);

// The environment, as NAME=VALUE entries (as environ holds them).
using Environment = std::vector<std::string>;

// The process's environment.
Environment process_environment();

// The value of `name` in the environment (the first entry of that name), or
// nullptr when it is not set.
const char* environment_value(const Environment& environment, std::string_view name);

// NO_COLOR is set and not empty: the front end's own text (the study mode's
// text and status line) takes no colour; the picture keeps its colours,
// which are what it shows.
bool refuses_colour(const Environment& environment);

// The start-up queries ask for graphics (the kitty protocol's query) when the
// mode leaves the choice to the terminal (auto, pixels) or asks for kitty
// (which inside tmux goes only where the terminal outside answers it), except
// on the Linux console, which draws no graphics and shows the query's bytes.
bool asks_for_graphics(std::string_view mode, const Environment& environment);

// The start-up queries ask whether the terminal takes 24-bit colours
// (direct_colour_query) unless the mode names the colours or COLORTERM says
// 24-bit, and never on the Linux console (which would take the string's
// start for a palette's).
bool asks_for_colours(std::string_view mode, const Environment& environment);

// The colours the environment's TERM names, in terminfo's way: 24-bit for
// NAME-direct, 256 for NAME-256color, else 16; `why` says so
// ("TERM=xterm-256color; neither COLORTERM nor the terminal says 24-bit").
SymbolColours colours_term_names(const Environment& environment, std::string& why);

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
// - inside tmux the default mode's symbols say why in a notice: tmux
//   draws no pixels of its own;
// - the symbols' colours, and in colours_reason why: the mode's (truecolor,
//   256, 16), else 24-bit where COLORTERM is truecolor or 24bit or the
//   terminal answered that it takes them, else the colours TERM names
//   (colours_term_names; not what libchafa's terminal database makes of the
//   name, which gives xterm-256color 24-bit colour);
// - on the Linux console (TERM linux...), half blocks only, the few block
//   glyphs its font has;
// - synchronized updates where the terminal knows mode 2026.
PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers);

// How --stats names a picture style, with why the symbols have their
// colours: "sixel pixels", "symbols in 256 colours (TERM=screen-256color;
// neither COLORTERM nor the terminal says 24-bit)".
std::string picture_style_name(const PictureStyle& style);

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
