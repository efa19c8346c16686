#include "front_ends/terminal/terminal_study_layout.h"

#include <algorithm>

namespace kalvorin::front_ends {

StudyLayout layout_study(const TerminalGeometry& terminal, int text_columns, std::size_t text_rows) {
    StudyLayout layout;
    layout.picture = terminal;
    layout.picture.columns = std::max(terminal.columns, 1);
    layout.picture.rows = std::max(terminal.rows - 1, 1);  // the status line's row is the last
    if (text_columns <= 0 || text_rows == 0) return layout;
    const int free_rows = layout.picture.rows;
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
    layout.picture.rows = std::max(free_rows - wanted, std::max(free_rows / 2, 1));
    const PicturePlacement p = place_picture(PictureKind::symbols, layout.picture);
    layout.text.left = 0;
    layout.text.top = p.top + p.rows;
    layout.text.columns = std::max(terminal.columns, 0);
    layout.text.rows = std::max(free_rows - layout.text.top, 0);
    return layout;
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
    if (lines.empty()) return 0;
    return width_;
}

}  // namespace kalvorin::front_ends
