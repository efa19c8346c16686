/*
 * Takes the terminal for a run and settles how the picture is drawn on it. take_terminal leads: it
 * opens the session and enters raw mode, has ask_terminal write the queries and collect the
 * replies, then turns those replies, the environment and the mode into a geometry and a style.
 * Replies and typed keys arrive mixed in one byte buffer, which passes through both rounds of
 * queries and ends up in early_input. Raw mode has to come before the queries, and the replies
 * before the geometry and the style.
 */
#include "front_ends/terminal/terminal_queries.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "front_ends/terminal/terminal_kitty.h"

extern char** environ;

namespace kalvorin::front_ends {

namespace {

// Reads what the terminal sends into `received` until `done` holds for its
// answers or the deadline passes.
template <typename Done>
TerminalAnswers read_answers(const TerminalSession& session, std::chrono::steady_clock::time_point deadline,
                             std::string& received, Done done) {
    using SteadyClock = std::chrono::steady_clock;
    // Parsed before the first wait, because a second round starts with the bytes the first one
    // left in the buffer.
    TerminalAnswers answers = parse_answers(received);
    while (!done(answers)) {
        // Rounded down to whole milliseconds, so with less than 1 ms to go this is 0 and the wait
        // ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        pollfd p{session.input(), POLLIN, 0};
        // A timeout or an interrupting signal goes back to the loop's head, where the time left is
        // worked out afresh, so signals cannot stretch the deadline.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[1024];
        const ssize_t n = ::read(session.input(), bytes, sizeof bytes);
        // End of input or a failed read ends the wait early, with whatever was answered so far.
        if (n <= 0) break;
        received.append(bytes, static_cast<std::size_t>(n));
        // The new result replaces the old one, so the buffer is parsed rather than just the new
        // bytes; a reply split across two reads is completed this way.
        answers = parse_answers(received);
    }
    return answers;
}

}  // namespace

TerminalAnswers ask_terminal(const TerminalSession& session, bool ask_graphics, std::string& received) {
    std::string query;
    if (ask_graphics) query += std::string(kitty_query(31));
    // The cell's size, the terminal's name, synchronized updates, and the
    // device attributes, which every terminal answers, last.
    query += "\x1b[16t\x1b[>q\x1b[?2026$p\x1b[c";
    session.write_all(query);
    using SteadyClock = std::chrono::steady_clock;
    const auto start = SteadyClock::now();
    // The device attributes were asked for last, so their reply ends the wait without using up the
    // 500 ms: a terminal that answers in order has sent the others by then.
    TerminalAnswers answers = read_answers(session, start + std::chrono::milliseconds(answer_timeout_ms), received,
                                           [](const TerminalAnswers& a) { return a.device_attributes; });
    if (ask_graphics && answers.tmux) {
        // Inside tmux: the terminal outside, through tmux's passthrough, which
        // answers only where tmux allows it; its status report comes after
        // its kitty answer.
        std::string through;
        append_tmux_passthrough(through, std::string(kitty_query(32)) + "\x1b[5n");
        session.write_all(through);
        // A fresh deadline, so both rounds together wait at most about 800 ms.
        answers = read_answers(session, SteadyClock::now() + std::chrono::milliseconds(passthrough_timeout_ms),
                               received, [](const TerminalAnswers& a) { return a.outer_answered; });
    }
    return answers;
}

TerminalGeometry answered_cells(const TerminalAnswers& answers) {
    TerminalGeometry cells;
    // Both sizes must be positive; with only one of them the default 10x20 stays whole. Columns
    // and rows keep their defaults here, for TerminalSession::geometry to replace.
    if (answers.cell_width > 0 && answers.cell_height > 0) {
        cells.cell_width = answers.cell_width;
        cells.cell_height = answers.cell_height;
    }
    return cells;
}

Environment process_environment() {
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

// The result points into the matching entry, so it lasts only while the environment is left
// unchanged. NAME= with nothing after it gives an empty string, not nullptr.
const char* environment_value(const Environment& environment, std::string_view name) {
    // The length is tested first, which keeps the index of '=' in range. Looking for TERM in
    // TERMINFO=x finds 'I' at index 4, so a longer name is not mistaken for it.
    for (const std::string& entry : environment)
        if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0)
            return entry.c_str() + name.size() + 1;
    return nullptr;
}

namespace {

bool linux_console(const Environment& environment) {
    const char* term = environment_value(environment, "TERM");
    return term != nullptr && std::string_view(term).starts_with("linux");
}

bool value_is_one_of(const char* value, std::initializer_list<std::string_view> values) {
    // A variable that is not set must stop here, since a string_view cannot be made from a null
    // pointer.
    if (value == nullptr) return false;
    for (std::string_view v : values)
        if (value == v) return true;
    return false;
}

}  // namespace

bool asks_for_graphics(std::string_view mode, const Environment& environment) {
    return (mode == "auto" || mode == "pixels" || mode == "kitty") && !linux_console(environment);
}

PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers) {
    PictureStyle style;
    style.half_blocks_only = linux_console(environment);
    style.synchronized = answers.synchronized_output;
    const char* tmux_variable = environment_value(environment, "TMUX");
    // A TMUX that is set but empty counts as not being inside tmux.
    const bool inside_tmux = answers.tmux || (tmux_variable != nullptr && *tmux_variable != '\0');
    const bool kitty = inside_tmux ? answers.outer_kitty
                                   : answers.kitty || environment_value(environment, "KITTY_WINDOW_ID") != nullptr;
    // The symbol modes (symbols, truecolor, 256, 16) and an unknown mode fall through to the last
    // branch.
    if (mode == "sixel")
        style.kind = PictureKind::sixel;
    else if (mode == "kitty")
        style.kind = PictureKind::kitty;
    else if (mode == "pixels")
        style.kind = kitty ? PictureKind::kitty : PictureKind::sixel;
    else if (mode == "auto" && kitty)
        style.kind = PictureKind::kitty;
    else if (mode == "auto" && answers.sixel)
        style.kind = PictureKind::sixel;
    else
        style.kind = PictureKind::symbols;
    if (inside_tmux && style.kind == PictureKind::kitty) {
        if (kitty) {
            style.through_tmux = true;
        } else {
            // Only mode kitty gets here: auto and pixels pick this kind only when `kitty` holds.
            // Auto therefore never carries this notice.
            style.kind = PictureKind::symbols;
            style.notice =
                "kitty images reach no terminal through this tmux (it passes them on with 'set -g allow-passthrough "
                "on', to a terminal that draws them): the cube is drawn as symbols";
        }
    } else if (inside_tmux && style.kind == PictureKind::sixel && !answers.sixel) {
        // Reached by sixel and pixels, not by auto, which picks sixel only when answers.sixel
        // holds; hence the two wordings.
        style.kind = PictureKind::symbols;
        style.notice = mode == "pixels"
                           ? "no pixels reach the terminal through this tmux (it draws no sixel, and kitty images "
                             "need 'set -g allow-passthrough on' and a terminal that draws them): the cube is drawn "
                             "as symbols"
                           : "this tmux draws no sixel images: the cube is drawn as symbols";
    }
    // Set whatever the kind, so a pixel style carries colours too. An explicit mode wins over
    // COLORTERM, which must match exactly, case included.
    if (mode == "truecolor")
        style.colours = SymbolColours::truecolour;
    else if (mode == "256")
        style.colours = SymbolColours::indexed_256;
    else if (mode == "16")
        style.colours = SymbolColours::indexed_16;
    else if (value_is_one_of(environment_value(environment, "COLORTERM"), {"truecolor", "24bit"}))
        style.colours = SymbolColours::truecolour;
    else
        style.colours = symbol_colours_for(environment);
    return style;
}

const char* picture_style_name(const PictureStyle& style) {
    switch (style.kind) {
    case PictureKind::sixel: return "sixel pixels";
    case PictureKind::kitty: return "kitty pixels";
    case PictureKind::symbols: break;
    }
    switch (style.colours) {
    case SymbolColours::truecolour: return "symbols in 24-bit colour";
    case SymbolColours::indexed_256: return "symbols in 256 colours";
    case SymbolColours::indexed_16: return "symbols in 16 colours";
    }
    return "symbols";
}

TakenTerminal take_terminal(TerminalSession& session, std::string_view mode) {
    TakenTerminal taken;
    taken.error = session.open();
    if (taken.error.empty()) taken.error = session.take();
    if (!taken.error.empty()) return taken;
    taken.environment = process_environment();
    // Asked only after take(): outside raw mode the replies would be echoed and held back until a
    // newline.
    const TerminalAnswers answers =
        ask_terminal(session, asks_for_graphics(mode, taken.environment), taken.early_input);
    taken.geometry = session.geometry(answered_cells(answers));
    taken.style = choose_picture_style(mode, taken.environment, answers);
    // On failure the terminal is given back, but the environment, geometry and style are already
    // filled in, so a caller has to go by `error`.
    if (taken.error = session.hold_standard_output(); !taken.error.empty()) session.give_back();
    return taken;
}

}  // namespace kalvorin::front_ends
