#include "front_ends/terminal/terminal_study_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kalvorin::front_ends {

StudyLayout layout_study(const TerminalGeometry& terminal, int text_columns, std::size_t text_rows) {
    StudyLayout layout;
    layout.picture = terminal;
    layout.picture.columns = std::max(terminal.columns, 1);
    layout.picture.rows = std::max(terminal.rows - 1, 1);  // the status line's row is the last
    if (text_columns <= 0 || text_rows == 0) return layout;
    const int free_rows = layout.picture.rows;
    // One column is the blank between: of 120 columns, text of 30 leaves 89, enough to go beside;
    // of 80, text of 50 leaves 29, so it goes below.
    const int beside = layout.picture.columns - text_columns - 1;
    if (beside >= study_picture_min_columns) {
        layout.picture.columns = beside;
        const PicturePlacement p = place_picture(PictureKind::symbols, layout.picture);
        layout.text.left = p.left + p.columns + 1;
        layout.text.top = 0;
        layout.text.columns = std::max(terminal.columns - layout.text.left, 0);
        layout.text.rows = free_rows;
        return layout;
    }
    const int wanted = static_cast<int>(std::min<std::size_t>(text_rows, static_cast<std::size_t>(free_rows)));
    // With 24 free rows, 10 lines of text leave the picture 14; 20 lines would leave 4, so it
    // keeps half, 12.
    layout.picture.rows = std::max(free_rows - wanted, std::max(free_rows / 2, 1));
    const PicturePlacement p = place_picture(PictureKind::symbols, layout.picture);
    layout.text.left = 0;
    layout.text.top = p.top + p.rows;
    layout.text.columns = std::max(terminal.columns, 0);
    layout.text.rows = std::max(free_rows - layout.text.top, 0);
    return layout;
}

StudyTextWindow study_text_window(std::size_t lines, int rows, std::size_t top) {
    StudyTextWindow window;
    const auto all = static_cast<std::size_t>(std::max(rows, 0));
    if (lines <= all || all < 2) {
        window.shown = std::min(lines, all);
        window.page = std::max<std::size_t>(window.shown, 1);
        return window;
    }
    window.says_where = true;
    window.shown = all - 1;
    window.page = window.shown;
    window.top = std::min(top, lines - window.shown);
    return window;
}

std::string study_text_position(const StudyTextWindow& window, std::size_t lines) {
    return "lines " + std::to_string(window.top + 1) + "-" + std::to_string(window.top + window.shown) + " of " +
           std::to_string(lines) + ", { } scroll";
}

std::vector<StudyCellMark> study_cell_marks(const std::vector<OverlayCellMark>& marks,
                                            const PicturePlacement& picture) {
    // Each kind's look: a face's number dark on light where it is seen, light
    // on dark where it is turned away, dark on cyan where the rounding decides
    // (edge-on); the corner a star on yellow, the pixel a cross on red. The
    // eight colours every terminal has, the Linux console's too.
    struct Look {
        CellMarkKind kind;
        char character;  // 0: the face's number
        const char* sgr;
    };
    static constexpr Look looks[] = {
        {CellMarkKind::face_seen, 0, "0;30;47"},    {CellMarkKind::face_turned_away, 0, "0;37;40"},
        {CellMarkKind::face_edge_on, 0, "0;30;46"}, {CellMarkKind::corner, '*', "0;30;43"},
        {CellMarkKind::pixel, '+', "0;1;37;41"},
    };
    std::vector<StudyCellMark> out;
    if (picture.columns <= 0 || picture.rows <= 0) return out;
    // The faces first, then the corner, then the pixel: the later stays on top.
    for (const int pass : {0, 1, 2})
        for (const OverlayCellMark& mark : marks) {
            const int order = mark.kind == CellMarkKind::pixel ? 2 : mark.kind == CellMarkKind::corner ? 1 : 0;
            if (order != pass) continue;
            const Look* look =
                std::find_if(std::begin(looks), std::end(looks), [&](const Look& l) { return l.kind == mark.kind; });
            StudyCellMark cell;
            cell.column = picture.left + std::clamp(static_cast<int>(std::floor(mark.at.x * picture.columns / 320.0)),
                                                    0, picture.columns - 1);
            cell.row = picture.top +
                       std::clamp(static_cast<int>(std::floor(mark.at.y * picture.rows / 200.0)), 0, picture.rows - 1);
            cell.character = look->character != 0 ? look->character : static_cast<char>('0' + mark.face % 10);
            cell.sgr = look->sgr;
            // One mark a cell: the later replaces the earlier.
            std::erase_if(out, [&](const StudyCellMark& m) { return m.column == cell.column && m.row == cell.row; });
            out.push_back(cell);
        }
    return out;
}

namespace {

bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int columns_of(std::string_view line) {
    int n = 0;
    for (char c : line) n += continues(c) ? 0 : 1;
    return n;
}

std::string clip_to_columns(std::string_view line, int columns) {
    int n = 0;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        if (continues(line[i])) continue;
        // Stops only where a next character begins, so the last one kept has all its bytes.
        if (n == columns) break;
        ++n;
    }
    std::string out(line.substr(0, i));
    // Control characters (a tab) are not drawn: a blank each.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

int StudyLayoutWidth::width_for(const std::vector<std::string>& lines, const StudySettings& settings) {
    if (settings.overlays != overlays_ || settings.keys != keys_) {
        overlays_ = settings.overlays;
        keys_ = settings.keys;
        width_ = 0;
    }
    for (const std::string& line : lines) width_ = std::max(width_, columns_of(line));
    // No lines need no room, but width_ stays for when the text comes back.
    if (lines.empty()) return 0;
    return width_;
}

}  // namespace kalvorin::front_ends
