#include "front_ends/terminal/terminal_queries.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace kalvorin::front_ends {

TerminalAnswers ask_terminal(const TerminalSession& session, bool ask_graphics, std::string& received) {
    std::string query;
    if (ask_graphics) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    query += "\x1b[16t\x1b[c";
    session.write_all(query);
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(answer_timeout_ms);
    TerminalAnswers answers;
    while (!answers.device_attributes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        pollfd p{session.input(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[1024];
        const ssize_t n = ::read(session.input(), bytes, sizeof bytes);
        if (n <= 0) break;
        received.append(bytes, static_cast<std::size_t>(n));
        answers = parse_answers(received);
    }
    return answers;
}

TerminalGeometry answered_cells(const TerminalAnswers& answers) {
    TerminalGeometry cells;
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

const char* environment_value(const Environment& environment, std::string_view name) {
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
    if (value == nullptr) return false;
    for (std::string_view v : values)
        if (value == v) return true;
    return false;
}

}  // namespace

bool asks_for_graphics(std::string_view mode, const Environment& environment) {
    return (mode == "auto" || mode == "pixels") && !linux_console(environment);
}

PictureStyle choose_picture_style(std::string_view mode, const Environment& environment,
                                  const TerminalAnswers& answers) {
    PictureStyle style;
    style.half_blocks_only = linux_console(environment);
    const bool kitty = answers.kitty || environment_value(environment, "KITTY_WINDOW_ID") != nullptr;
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

}  // namespace kalvorin::front_ends
