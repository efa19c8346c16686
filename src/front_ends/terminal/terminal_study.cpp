// The study mode in the terminal: the run recorded first on the virtual
// clock (its outputs written and ended before the terminal is taken), then
// the terminal taken as the terminal front end takes it and the view shown:
// with pixels (sixel, kitty) the whole study view at the screen's size above
// the last row; with block symbols the frame as the front end draws it, the
// marks that fit in a cell written over it, and the view's text beside it (or
// below it), a page at a time where it does not fit (`{` and `}`). The status
// line is the last row.
//
// One thread: the keys, the signals and, while playing, the player's next
// refresh (study_player.h) are waited for in one ppoll, and only what changed
// is written.
#include "front_ends/terminal/terminal_study.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/run/run_stats.h"
#include "front_ends/study/experiment.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_player.h"
#include "front_ends/study/study_recording.h"
#include "front_ends/terminal/terminal.h"
#include "front_ends/terminal/terminal_input.h"
#include "front_ends/terminal/terminal_queries.h"
#include "front_ends/terminal/terminal_session.h"
#include "front_ends/terminal/terminal_study_layout.h"
#include "front_ends/terminal/terminal_rgb_picture.h"
#include "front_ends/terminal/terminal_text.h"
#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

std::string study_key_name(const TerminalKey& key) {
    const auto character = static_cast<unsigned char>(key.word & 0xFF);
    if (key.kind == TerminalKey::Kind::ctrl_break || character == 0x1B || character == 0x03) return "Esc";
    // Tab (09h), and Shift+Tab, which types nothing: known by Tab's place.
    const PcKey* tab = key_by_name("Tab");
    if (character == 0x09) return "Tab";
    if (character == 0 && tab != nullptr && tab->scan == static_cast<std::uint8_t>(key.word >> 8)) return "Shift+Tab";
    // A capital letter is typed with Shift: by that name (Shift+J, the frame
    // before where a face flips; Shift+F is F's).
    if (character >= 'A' && character <= 'Z') return "Shift+" + std::string(1, static_cast<char>(character));
    if (character != 0 && character != 0xE0) return std::string(1, static_cast<char>(character));
    // The cursor keys type nothing (0 or E0h): known by their place.
    static constexpr const char* cursor_keys[] = {"Right", "Left", "Up", "Down", "PgDn", "PgUp", "Home", "End"};
    for (std::size_t i = 0; i < std::size(cursor_keys); ++i) {
        const PcKey* place = key_by_name(cursor_keys[i]);
        if (place != nullptr && place->scan == static_cast<std::uint8_t>(key.word >> 8))
            return std::string(key.shift && i < 4 ? "Shift+" : "") + cursor_keys[i];  // Shift moves the pixel
    }
    return {};
}

namespace {

// A line of `columns` cells at (column, row) in the colours of `sgr`: the
// text cut to them, blanks after it.
void put_line(std::string& out, int column, int row, const char* sgr, std::string_view text, int columns) {
    const std::string shown = clip_to_columns(text, columns);
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + "H\x1b[" + sgr + 'm' + shown;
    out.append(static_cast<std::size_t>(std::max(columns - columns_of(shown), 0)), ' ');
}

// The text as OSC 52 sets the clipboard to it.
std::string clipboard_sequence(const std::string& text) {
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out = std::string("\x1b]52;c;") + base64 + "\x07";
    g_free(base64);
    return out;
}

class TerminalStudy {
public:
    TerminalStudy(const Timeline& timeline, TerminalSession& session, PictureStyle style, Environment environment,
                  TerminalGeometry geometry, const StudyOptions& study)
        : timeline_(timeline),
          session_(session),
          style_(std::move(style)),
          environment_(std::move(environment)),
          geometry_(geometry),
          player_(timeline, {steady_nanoseconds, processor_nanoseconds}),
          input_(session, player_.pacer()),
          view_picture_(style_) {
        player_.start(study);  // record_study_run has checked it
        if (style_.kind == PictureKind::symbols) symbols_ = std::make_unique<PictureEncoder>(style_, environment_);
    }

    // --stats: the refreshes played and the frames they showed, the screens
    // drawn and written and what they cost, the processor's share.
    void print_stats() const;

    // Shows the view until a key leaves (0) or a signal, or the terminal's
    // going, ends it (255). Returns the exit code.
    int run(std::string_view early_input);

private:
    void take(const std::vector<TerminalKey>& keys);
    void press(const TerminalKey& key);
    void draw();
    void draw_pixels(std::string& out);
    void draw_symbols(std::string& out);
    void draw_text(const std::vector<std::string>& lines, const StudyTextArea& area, std::string& out);
    void draw_marks(const std::vector<StudyCellMark>& marks, bool picture_written, std::string& out);
    // How the view is shown here: the marks a picture of symbols can carry.
    StudyLook look() const;
    void draw_status(std::string& out);
    // The terminal was cleared: what it shows goes again.
    void forget_shown();

    const Timeline& timeline_;
    TerminalSession& session_;
    PictureStyle style_;
    Environment environment_;
    TerminalGeometry geometry_;
    StudyPlayer player_;
    TerminalInput input_;
    std::optional<int> leave_code_;
    std::string notice_;  // said on the status line until the next key

    // --stats.
    std::uint64_t screens_ = 0, bytes_ = 0;
    Cost draw_cost_, write_cost_;

    // What the terminal shows.
    bool clear_ = true;
    TerminalRgbPicture view_picture_;
    std::unique_ptr<PictureEncoder> symbols_;
    TextPainter title_painter_;
    std::optional<TimelinePosition> redrawn_;  // the frame in picture_
    unsigned redrawn_experiments_ = 0;         // the experiments it was drawn with (none: the program's own)
    FramePicture picture_{};
    ColourLookup colours_{};
    StudyLayoutWidth text_width_;
    StudyLayout layout_{};
    std::vector<std::string> text_;                 // the view's text, as lines
    std::vector<OverlayCellMark> cell_marks_;       // the view's marks that fit in a cell
    std::optional<std::uint64_t> text_of_, shown_;  // the player's changes they are of
    std::vector<std::string> text_shown_;
    std::size_t text_top_ = 0;                // the first line of the text shown (`{` and `}` move it)
    std::size_t text_page_ = 1;               // by this many lines: the rows it had when last drawn
    std::size_t text_last_top_ = 0;           // and the last page's first line then
    unsigned text_top_of_ = 0;                // the overlays it is for (others: from the top again)
    bool text_top_keys_ = false;              // and the key list
    std::optional<int> text_top_chapter_;     // and the lesson's chapter
    std::vector<StudyCellMark> marks_shown_;  // written over the picture
    std::string status_shown_;
    bool shown_title_ = false;
    int shown_width_ = 0, shown_height_ = 0;  // pixels: the view's size
};

int TerminalStudy::run(std::string_view early_input) {
    draw();
    take(input_.feed(early_input));
    while (!leave_code_) {
        player_.tick();
        draw();
        // Until the next refresh while playing, a key or a signal.
        const TerminalInput::Taken taken =
            input_.wait(player_.playing() ? player_.next_tick_at() : TerminalInput::never);
        if (taken.events.ctrl_break || taken.gone) leave_code_ = 255;  // a signal, or the terminal has gone
        if (taken.events.resized) geometry_ = session_.geometry(geometry_);
        if (taken.events.resized || taken.events.taken_again) clear_ = true;
        take(taken.keys);
    }
    return *leave_code_;
}

void TerminalStudy::take(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys)
        if (!leave_code_) press(key);
}

void TerminalStudy::press(const TerminalKey& key) {
    const std::optional<StudyKeyCommand> command = study_command_named(study_key_name(key));
    if (!command) return;
    notice_.clear();
    switch (player_.apply(*command)) {
    case StudyRequest::none: break;
    case StudyRequest::leave:
        // Ctrl-Break ends it as the signals do; Esc and Ctrl+C leave.
        leave_code_ = key.kind == TerminalKey::Kind::ctrl_break ? 255 : 0;
        return;
    case StudyRequest::text_down: text_top_ = std::min(text_top_ + text_page_, text_last_top_); break;
    case StudyRequest::text_up: text_top_ -= std::min(text_top_, text_page_); break;
    case StudyRequest::copy_text: {
        const std::string text = player_.view_text(look());
        session_.write_all(clipboard_sequence(text));
        const auto lines = std::count(text.begin(), text.end(), '\n');
        notice_ = text.empty() ? "no text to copy: show an overlay (F O V R P X N)"
                               : "copied to the clipboard (" + std::to_string(lines) + " lines)";
        break;
    }
    }
}

// --- The screen ---------------------------------------------------------------------------------

void TerminalStudy::draw() {
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    if (style_.synchronized) out += "\x1b[?2026h";
    if (clear_) {
        out += refuses_colour(environment_) ? "\x1b[?25l\x1b[0m\x1b[2J" : "\x1b[?25l\x1b[0;40m\x1b[2J";
        forget_shown();
        redrawn_.reset();
    }
    const std::size_t before = out.size();
    if (style_.kind == PictureKind::symbols)
        draw_symbols(out);
    else
        draw_pixels(out);
    draw_status(out);
    clear_ = false;
    if (out.size() == before) return;  // nothing changed
    out += "\x1b[0m\x1b[?25l";
    if (style_.synchronized) out += "\x1b[?2026l";
    const auto drawn = std::chrono::steady_clock::now();
    session_.write_all(out);
    draw_cost_.add(drawn - start);
    write_cost_.add(std::chrono::steady_clock::now() - drawn);
    ++screens_;
    bytes_ += out.size();
}

void TerminalStudy::print_stats() const {
    const std::vector<std::string> lines = player_.stats_lines();
    std::fprintf(stderr, "kalvorin: %s\n", lines.front().c_str());
    std::fprintf(stderr,
                 "kalvorin: study: %llu screens, drawn %.3f ms mean (%.3f max), written %.3f ms mean (%.3f max), %llu "
                 "bytes; %s, %dx%d cells of %dx%d pixels\n",
                 static_cast<unsigned long long>(screens_), draw_cost_.mean_ms(), draw_cost_.max_ms(),
                 write_cost_.mean_ms(), write_cost_.max_ms(), static_cast<unsigned long long>(bytes_),
                 picture_style_name(style_).c_str(), geometry_.columns, geometry_.rows, geometry_.cell_width,
                 geometry_.cell_height);
    for (std::size_t i = 1; i < lines.size(); ++i) std::fprintf(stderr, "kalvorin: %s\n", lines[i].c_str());
}

void TerminalStudy::draw_pixels(std::string& out) {
    // Through tmux the placeholders keep off the last column: tmux puts the
    // marks that follow a character written there on the cell before it.
    // The view takes at most max_picture_side pixels across and down.
    const TerminalGeometry g = bounded_geometry(geometry_);
    const int rows = std::clamp(g.rows - 1, 1, std::max(max_picture_side / g.cell_height, 1));
    const int columns =
        std::clamp(g.columns - (style_.through_tmux ? 1 : 0), 1, std::max(max_picture_side / g.cell_width, 1));
    const int width = columns * g.cell_width, height = rows * g.cell_height;
    if (!clear_ && shown_ == player_.changes() && shown_width_ == width && shown_height_ == height) return;
    StudyView view = player_.view(width, height);
    shown_ = player_.changes();
    shown_width_ = width;
    shown_height_ = height;
    view_picture_.encode(std::move(view.pixels), view.width, view.height, columns, rows, out);
}

StudyLook TerminalStudy::look() const {
    StudyLook look;
    if (style_.kind == PictureKind::symbols) look.marks = StudyMarks::cells;
    return look;
}

void TerminalStudy::draw_symbols(std::string& out) {
    const TimelinePosition position = player_.position();
    const StudySettings& settings = player_.settings();
    // The view's text, where an overlay or the keys' list gives it one, and
    // its marks that fit in a cell, made again only for another place or
    // other settings.
    if (text_of_ != player_.changes()) {
        text_of_ = player_.changes();
        text_.clear();
        cell_marks_.clear();
        if (settings.overlays != 0 || settings.keys || settings.experiments != 0 || player_.chapter()) {
            StudyView view = player_.view(study_view_min_width, study_view_min_height, look());
            text_ = split_lines(view.text);
            cell_marks_ = std::move(view.cell_marks);
        }
        // Other overlays, the key list shown or not, another chapter: the text from its top.
        if (settings.overlays != text_top_of_ || settings.keys != text_top_keys_ ||
            player_.chapter() != text_top_chapter_)
            text_top_ = 0;
        text_top_of_ = settings.overlays;
        text_top_keys_ = settings.keys;
        text_top_chapter_ = player_.chapter();
    }
    const std::vector<std::string>& lines = text_;
    const StudyLayout layout = layout_study(geometry_, text_width_.width_for(lines, settings), lines.size());
    // A new layout, or the title's text screen for a frame or back: all again.
    if (!(layout == layout_) || (position == title_position) != shown_title_) {
        layout_ = layout;
        if (!clear_) {
            clear_ = true;
            out += refuses_colour(environment_) ? "\x1b[0m\x1b[2J" : "\x1b[0;40m\x1b[2J";
            forget_shown();
        }
    }
    const std::vector<StudyCellMark> marks =
        position == title_position ? std::vector<StudyCellMark>{}
                                   : study_cell_marks(cell_marks_, place_picture(PictureKind::symbols, layout.picture));
    // The cells the marks were on show the picture again, unless a mark stays.
    if (marks != marks_shown_)
        for (const StudyCellMark& m : marks_shown_) symbols_->forget_cell(m.column, m.row);
    const std::size_t picture_from = out.size();
    if (position == title_position) {
        if (timeline_.title) {
            const TitleScreen& title = *timeline_.title;
            title_painter_.paint(title.cells.data(), title.cursor_column, title.cursor_row, layout.picture.columns,
                                 layout.picture.rows, out);
        }
        redrawn_.reset();
    } else {
        // The frame with the experiments made, or the program's own (no cell
        // can show the changes' marks: the text says how many pixels differ).
        const unsigned experiments = settings.program_frame ? 0 : settings.experiments;
        if (redrawn_ != position || redrawn_experiments_ != experiments) {
            FrameFacts facts;
            if (experiments != 0)
                picture_ = draw_experiment_frame(timeline_, position, experiments).picture;
            else
                redraw_frame(timeline_, position, picture_, facts);
            colours_ = build_colour_lookup(timeline_.palette_of(position));
            redrawn_ = position;
            redrawn_experiments_ = experiments;
        }
        symbols_->encode(picture_.data(), colours_.data(), layout.picture, out);
    }
    draw_marks(marks, out.size() != picture_from, out);
    shown_title_ = position == title_position;
    draw_text(lines, layout.text, out);
}

void TerminalStudy::draw_marks(const std::vector<StudyCellMark>& marks, bool picture_written, std::string& out) {
    // The picture written may have gone over a mark that stays: all again.
    if (marks == marks_shown_ && !picture_written) return;
    for (const StudyCellMark& m : marks) {
        out += "\x1b[" + std::to_string(m.row + 1) + ';' + std::to_string(m.column + 1) + "H\x1b[";
        out += m.sgr;
        out += 'm';
        out += m.character;
    }
    if (!marks.empty()) out += "\x1b[0m";
    marks_shown_ = marks;
}

void TerminalStudy::draw_text(const std::vector<std::string>& lines, const StudyTextArea& area, std::string& out) {
    const std::size_t rows = static_cast<std::size_t>(std::max(area.rows, 0));
    // A page of it where it does not fit, and on the last row which.
    const StudyTextWindow window = study_text_window(lines.size(), area.rows, text_top_);
    text_top_ = window.top;
    text_page_ = window.page;
    text_last_top_ = lines.size() - std::min(lines.size(), window.shown);
    if (text_shown_.size() != rows) text_shown_.assign(rows, std::string(1, '\0'));
    for (std::size_t i = 0; i < rows; ++i) {
        const bool where = window.says_where && i == window.shown;
        const std::string line = where              ? study_text_position(window, lines.size())
                                 : i < window.shown ? lines[window.top + i]
                                                    : std::string();
        // The position's row in other colours, so that it is not taken for the text's
        // (without colour, NO_COLOR, in reverse video).
        const std::string shown = where ? '\x01' + line : line;
        if (shown == text_shown_[i]) continue;
        const bool plain = refuses_colour(environment_);
        put_line(out, area.left, area.top + static_cast<int>(i),
                 where ? (plain ? "0;7" : "0;30;46") : (plain ? "0" : "0;37;40"), line, area.columns);
        text_shown_[i] = shown;
    }
}

void TerminalStudy::draw_status(std::string& out) {
    // A notice goes first, so that it shows however narrow the terminal,
    // then the first-open hint until the first command.
    const std::string hint = player_.hint();
    const std::string status =
        (notice_.empty() ? "" : notice_ + "  ") + (hint.empty() ? "" : hint + "  ") + player_.status_line();
    if (status == status_shown_) return;
    status_shown_ = status;
    // Without colour (NO_COLOR), in reverse video, still apart from the rest.
    put_line(out, 0, std::max(geometry_.rows - 1, 0), refuses_colour(environment_) ? "0;7" : "0;30;47", status,
             geometry_.columns);
    out += "\x1b[0m";
}

void TerminalStudy::forget_shown() {
    view_picture_.invalidate();
    if (symbols_) symbols_->invalidate();
    title_painter_.invalidate();
    text_shown_.clear();
    marks_shown_.clear();
    status_shown_.clear();
}

}  // namespace

int run_terminal_study(const Options& options) {
    const StudyOptions& study = options.study;
    if (study.step && study.frame == study_title) return say_study_error(2, "--step: the title has no replay");
    if (!terminal_available())
        return say_study_error(
            1,
            "the study mode without a window needs a terminal on standard input and output (TERM set, not "
            "dumb); --headless --study --view FILE.png writes a view without one");

    // The run first, on the virtual clock, its outputs written and ended.
    StudyRecording recording = record_study_run(options);
    if (recording.code != 0) return recording.code;
    const Timeline& timeline = recording.timeline;

    TerminalSession session;
    const TakenTerminal taken = take_terminal(session, options.terminal_mode);
    if (!taken.error.empty()) return say_study_error(1, taken.error);
    if (!taken.style.notice.empty()) std::printf("kalvorin: %s\n", taken.style.notice.c_str());

    const auto shown =
        std::make_unique<TerminalStudy>(timeline, session, taken.style, taken.environment, taken.geometry, study);
    const int code = shown->run(taken.early_input);
    session.give_back();
    if (options.stats) shown->print_stats();
    return code;
}

}  // namespace kalvorin::front_ends
