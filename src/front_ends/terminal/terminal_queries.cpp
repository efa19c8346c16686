#include "front_ends/terminal/terminal_queries.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "front_ends/terminal/terminal_kitty.h"

extern char** environ;

namespace kalvorin::front_ends {

namespace {

// The most bytes read while the terminal is asked: each read looks at all of them again.
constexpr std::size_t max_answer_bytes = 64 * 1024;

// Reads what the terminal sends into `received` until `done` holds for its
// answers or the deadline passes.
template <typename Done>
TerminalAnswers read_answers(const TerminalSession& session, std::chrono::steady_clock::time_point deadline,
                             std::string& received, Done done) {
    using SteadyClock = std::chrono::steady_clock;
    TerminalAnswers answers = parse_answers(received);
    while (!done(answers)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        pollfd p{session.input(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[1024];
        const ssize_t n = ::read(session.input(), bytes, sizeof bytes);
        if (n <= 0) break;
        received.append(bytes, static_cast<std::size_t>(n));
        answers = parse_answers(received);
        // A terminal that sends on and on is not waited for: what it sent is
        // read as keys (a string's body skipped), and what it answered stands.
        if (received.size() >= max_answer_bytes) break;
    }
    return answers;
}

}  // namespace

TerminalAnswers ask_terminal(const TerminalSession& session, bool ask_graphics, bool ask_colours,
                             std::string& received) {
    std::string query;
    if (ask_graphics) query += std::string(kitty_query(31));
    if (ask_colours) query += direct_colour_query;
    // The cell's size, the terminal's name, synchronized updates, and the
    // device attributes, which every terminal answers, last.
    query += "\x1b[16t\x1b[>q\x1b[?2026$p\x1b[c";
    session.write_all(query);
    using SteadyClock = std::chrono::steady_clock;
    const auto start = SteadyClock::now();
    TerminalAnswers answers = read_answers(session, start + std::chrono::milliseconds(answer_timeout_ms), received,
                                           [](const TerminalAnswers& a) { return a.device_attributes; });
    if (ask_graphics && answers.tmux) {
        // Inside tmux: the terminal outside, through tmux's passthrough, which
        // answers only where tmux allows it; its status report comes after
        // its kitty answer.
        std::string through;
        append_tmux_passthrough(through, std::string(kitty_query(32)) + "\x1b[5n");
        session.write_all(through);
        answers = read_answers(session, SteadyClock::now() + std::chrono::milliseconds(passthrough_timeout_ms),
                               received, [](const TerminalAnswers& a) { return a.outer_answered; });
    }
    return answers;
}

TerminalGeometry answered_cells(const TerminalAnswers& answers, std::string* unbelievable) {
    TerminalGeometry cells;
    if (believable_cell(answers.cell_width, answers.cell_height)) {
        cells.cell_width = answers.cell_width;
        cells.cell_height = answers.cell_height;
    } else if ((answers.cell_width > 0 || answers.cell_height > 0) && unbelievable != nullptr) {
        *unbelievable = "the terminal says its cells are " + std::to_string(answers.cell_width) + "x" +
                        std::to_string(answers.cell_height) + " pixels (pictures are drawn for cells of at most " +
                        std::to_string(max_cell_width) + "x" + std::to_string(max_cell_height) + ")";
    }
    return cells;
}

void refuse_pixels(PictureStyle& style, const std::string& why) {
    if (why.empty() || style.kind == PictureKind::symbols) return;
    style.kind = PictureKind::symbols;
    style.through_tmux = false;
    style.notice = why + ": the cube is drawn as symbols";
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

bool refuses_colour(const Environment& environment) {
    const char* no_colour = environment_value(environment, "NO_COLOR");
    return no_colour != nullptr && *no_colour != '\0';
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

bool asks_for_colours(std::string_view mode, const Environment& environment) {
    return mode != "truecolor" && mode != "256" && mode != "16" && !linux_console(environment) &&
           !value_is_one_of(environment_value(environment, "COLORTERM"), {"truecolor", "24bit"});
}

PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers) {
    PictureStyle style;
    style.half_blocks_only = linux_console(environment);
    style.synchronized = answers.synchronized_output;
    const char* tmux_variable = environment_value(environment, "TMUX");
    const bool inside_tmux = answers.tmux || (tmux_variable != nullptr && *tmux_variable != '\0');
    const bool kitty = inside_tmux ? answers.outer_kitty
                                   : answers.kitty || environment_value(environment, "KITTY_WINDOW_ID") != nullptr;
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
            style.kind = PictureKind::symbols;
            style.notice =
                "kitty images reach no terminal through this tmux (it passes them on with 'set -g allow-passthrough "
                "on', to a terminal that draws them): the cube is drawn as symbols";
        }
    } else if (inside_tmux && style.kind == PictureKind::sixel && !answers.sixel) {
        style.kind = PictureKind::symbols;
        style.notice = mode == "pixels"
                           ? "no pixels reach the terminal through this tmux (it draws no sixel, and kitty images "
                             "need 'set -g allow-passthrough on' and a terminal that draws them): the cube is drawn "
                             "as symbols"
                           : "this tmux draws no sixel images: the cube is drawn as symbols";
    }
    // Inside tmux the default mode finds no pixels: the line says why.
    if (mode == "auto" && inside_tmux && style.kind == PictureKind::symbols)
        style.notice =
            "this tmux draws no sixel or kitty images (kitty images pass through it with 'set -g "
            "allow-passthrough on', to a terminal that draws them): the cube is drawn as symbols";
    const char* colorterm = environment_value(environment, "COLORTERM");
    if (mode == "truecolor" || mode == "256" || mode == "16") {
        style.colours = mode == "truecolor" ? SymbolColours::truecolour
                        : mode == "256"     ? SymbolColours::indexed_256
                                            : SymbolColours::indexed_16;
        style.colours_reason = "--terminal-mode " + std::string(mode);
    } else if (value_is_one_of(colorterm, {"truecolor", "24bit"})) {
        style.colours = SymbolColours::truecolour;
        style.colours_reason = "COLORTERM=" + std::string(colorterm);
    } else if (answers.direct_colour) {
        style.colours = SymbolColours::truecolour;
        style.colours_reason = "the terminal answers that it has direct colour";
    } else {
        style.colours = colours_term_names(environment, style.colours_reason);
    }
    return style;
}

SymbolColours colours_term_names(const Environment& environment, std::string& why) {
    const char* value = environment_value(environment, "TERM");
    const std::string_view term = value == nullptr ? "" : value;
    why = "TERM=" + std::string(term);
    // terminfo's names: NAME-direct for 24-bit colour, NAME-256color (or
    // -256col, as some name it) for 256.
    if (term.ends_with("-direct") || term.find("-direct-") != std::string_view::npos) return SymbolColours::truecolour;
    why += "; neither COLORTERM nor the terminal says 24-bit";
    if (term.find("256col") != std::string_view::npos) return SymbolColours::indexed_256;
    return SymbolColours::indexed_16;
}

std::string picture_style_name(const PictureStyle& style) {
    switch (style.kind) {
    case PictureKind::sixel: return "sixel pixels";
    case PictureKind::kitty: return "kitty pixels";
    case PictureKind::symbols: break;
    }
    const char* name = style.colours == SymbolColours::truecolour    ? "symbols in 24-bit colour"
                       : style.colours == SymbolColours::indexed_256 ? "symbols in 256 colours"
                                                                     : "symbols in 16 colours";
    return style.colours_reason.empty() ? name : std::string(name) + " (" + style.colours_reason + ")";
}

TakenTerminal take_terminal(TerminalSession& session, std::string_view mode) {
    TakenTerminal taken;
    taken.error = session.open();
    if (taken.error.empty()) taken.error = session.take();
    if (!taken.error.empty()) return taken;
    taken.environment = process_environment();
    const TerminalAnswers answers = ask_terminal(session, asks_for_graphics(mode, taken.environment),
                                                 asks_for_colours(mode, taken.environment), taken.early_input);
    // Cells claimed larger than a picture is drawn for: symbols, and the line that says why.
    std::string unbelievable;
    const TerminalGeometry answered = answered_cells(answers, &unbelievable);
    taken.geometry = session.geometry(answered, unbelievable.empty() ? &unbelievable : nullptr);
    taken.style = choose_picture_style(mode, taken.environment, answers);
    refuse_pixels(taken.style, unbelievable);
    if (taken.error = session.hold_standard_output(); !taken.error.empty()) session.give_back();
    return taken;
}

}  // namespace kalvorin::front_ends
