// The study mode's keys as the terminal sends them, and where its picture
// and text go on a terminal of block symbols.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "front_ends/study/study_player.h"
#include "front_ends/terminal/terminal_study.h"
#include "front_ends/terminal/terminal_study_layout.h"

namespace kalvorin::front_ends {
namespace {

struct KeyCase {
    const char* what;
    std::string bytes;  // what an xterm sends
    std::vector<StudyKeyCommand> presses;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

std::vector<StudyKeyCommand> presses_of(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(bytes, keys);
    decoder.timeout(keys);
    std::vector<StudyKeyCommand> presses;
    for (const TerminalKey& key : keys)
        if (const std::optional<StudyKeyCommand> p = study_command_named(study_key_name(key))) presses.push_back(*p);
    return presses;
}

using C = StudyCommand;
// clang-format off
const KeyCase key_cases[] = {
    {"Space", " ", {{C::play_pause}}},
    {"the arrows (normal and application mode)", "\x1b[C\x1b[D\x1b[A\x1b[B\x1bOC\x1bOD",
     {{C::frame_forward}, {C::frame_back}, {C::ten_forward}, {C::ten_back}, {C::frame_forward}, {C::frame_back}}},
    {"Shift with the arrows: the pixel", "\x1b[1;2D\x1b[1;2C\x1b[1;2A\x1b[1;2B",
     {{C::pixel_left}, {C::pixel_right}, {C::pixel_up}, {C::pixel_down}}},
    {"PgDn, PgUp, Home, End (VT220 and xterm forms)", "\x1b[6~\x1b[5~\x1b[H\x1b[F\x1b[1~\x1b[4~",
     {{C::next_part}, {C::previous_part}, {C::to_title}, {C::to_end}, {C::to_title}, {C::to_end}}},
    {"faster, slower; the replay's steps", "+-][", {{C::faster}, {C::slower}, {C::replay_forward}, {C::replay_back}}},
    {"the overlays, in either case", "FOVRPXNTGfovrpxntg",
     {{C::toggle_faces}, {C::toggle_order}, {C::toggle_corners}, {C::toggle_sort}, {C::toggle_palette},
      {C::toggle_pixel}, {C::toggle_numbers}, {C::toggle_turn}, {C::toggle_coverage}, {C::toggle_faces},
      {C::toggle_order}, {C::toggle_corners}, {C::toggle_sort}, {C::toggle_palette}, {C::toggle_pixel},
      {C::toggle_numbers}, {C::toggle_turn}, {C::toggle_coverage}}},
    {"side, curves; J, K and with Shift the frames before", "SUsujJkK",
     {{C::toggle_side}, {C::toggle_curves}, {C::toggle_side}, {C::toggle_curves}, {C::next_flip}, {C::previous_flip},
      {C::next_order_change}, {C::previous_order_change}}},
    {"1-8: the corner; 0 and 9 nothing", "0189", {{C::choose_corner, 1}, {C::choose_corner, 8}}},
    {"c and C copy, ? the keys", "cC?", {{C::copy_text}, {C::copy_text}, {C::show_keys}}},
    {"Esc, Ctrl+C and Ctrl-\\ leave", std::string("\x1b") + "\x03\x1c", {{C::leave}, {C::leave}, {C::leave}}},
    {"Tab, and Shift+Tab as xterm sends it: the lesson's chapters", "\t\x1b[Z", {{C::next_chapter}, {C::previous_chapter}}},
    {"other keys: nothing", "aqz\x1b[1;5C\x1bOP\r", {}},
};
// clang-format on

class StudyKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StudyKeys, GiveTheirCommands) { EXPECT_EQ(presses_of(GetParam().bytes), GetParam().presses); }

INSTANTIATE_TEST_SUITE_P(Terminal, StudyKeys, ::testing::ValuesIn(key_cases));

// Cells of 16x32 pixels, as tmux's.
TerminalGeometry terminal(int columns, int rows) { return {columns, rows, 16, 32}; }

TEST(StudyLayout, WithoutTextThePictureTakesAllButTheLastRow) {
    const StudyLayout layout = layout_study(terminal(80, 25), 0, 0);
    EXPECT_EQ(layout.picture.columns, 80);
    EXPECT_EQ(layout.picture.rows, 24);
    EXPECT_EQ(layout.text.rows, 0);
}

TEST(StudyLayout, TextGoesBesideThePictureWhereFortyColumnsRemain) {
    // 140 - 49 - 1 = 90 columns for the picture: 33 rows (90 x 16 x 3/4 / 32
    // = 33.75) of 88 columns (33 x 32 x 4/3 / 16), centred: column 1.
    const StudyLayout layout = layout_study(terminal(140, 40), 49, 12);
    EXPECT_EQ(layout.picture.columns, 90);
    EXPECT_EQ(layout.picture.rows, 39);
    EXPECT_EQ(layout.text, (StudyTextArea{90, 0, 50, 39}));
}

TEST(StudyLayout, TextGoesBelowWhereTheSideIsTooNarrow) {
    // 80 - 49 - 1 = 30 columns would be left: the text takes its 10 rows
    // under the picture, which keeps the 24 - 10 = 14 rows above them.
    const StudyLayout layout = layout_study(terminal(80, 25), 49, 10);
    EXPECT_EQ(layout.picture.columns, 80);
    EXPECT_EQ(layout.picture.rows, 14);
    EXPECT_EQ(layout.text, (StudyTextArea{0, 14, 80, 10}));
    // More text than rows: the picture keeps half the rows, the text what is left.
    const StudyLayout tall = layout_study(terminal(80, 25), 49, 40);
    EXPECT_EQ(tall.picture.rows, 12);
    EXPECT_EQ(tall.text, (StudyTextArea{0, 12, 80, 12}));
}

TEST(StudyText, LinesAreCutToTheirCellsAndTheWidthKeptWhileTheOverlaysStay) {
    EXPECT_EQ(columns_of("x \xC3\x97 y"), 5);  // U+00D7: one cell
    EXPECT_EQ(clip_to_columns("\xC3\x97"
                              "abc",
                              2),
              "\xC3\x97"
              "a");
    EXPECT_EQ(clip_to_columns("a\tb", 10), "a b");
    StudyLayoutWidth width;
    StudySettings order;
    order.overlays = overlay_order;
    EXPECT_EQ(width.width_for({"12345"}, order), 5);
    EXPECT_EQ(width.width_for({"123"}, order), 5);  // kept
    StudySettings faces;
    faces.overlays = overlay_faces;
    EXPECT_EQ(width.width_for({"123"}, faces), 3);  // other overlays: measured again
    EXPECT_EQ(width.width_for({}, faces), 0);
}

TEST(StudyText, APageAtATimeWhereItDoesNotFitTheLastRowSayingWhich) {
    struct Case {
        std::size_t lines;
        int rows;
        std::size_t top;  // asked
        StudyTextWindow window;
        const char* position;  // the last row's, where it says one
    };
    // clang-format off
    const Case cases[] = {
        {10, 12, 5, {0, 10, false, 10}, nullptr},                      // it fits: all of it, from the top
        {12, 12, 0, {0, 12, false, 12}, nullptr},                      // exactly
        {13, 12, 0, {0, 11, true, 11}, "lines 1-11 of 13, { } scroll"},  // one more: 11 above the row that says so
        {57, 21, 20, {20, 20, true, 20}, "lines 21-40 of 57, { } scroll"},
        {57, 21, 40, {37, 20, true, 20}, "lines 38-57 of 57, { } scroll"},  // past the end: the last page
        {57, 21, 999, {37, 20, true, 20}, "lines 38-57 of 57, { } scroll"},
        {5, 1, 3, {0, 1, false, 1}, nullptr},                          // one row: no room to say where
        {5, 0, 0, {0, 0, false, 1}, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        const StudyTextWindow window = study_text_window(c.lines, c.rows, c.top);
        EXPECT_EQ(window, c.window) << c.lines << " lines in " << c.rows << " rows from " << c.top;
        if (c.position != nullptr) {
            EXPECT_EQ(study_text_position(window, c.lines), c.position);
        }
    }
}

TEST(StudyCellMarks, EachMarkGoesInTheCellItsPointFallsInThePixelOverTheRest) {
    // The picture of 64x24 cells from column 8: a cell is 5 frame columns
    // wide and 200/24 rows high.
    PicturePlacement picture;
    picture.left = 8;
    picture.top = 0;
    picture.columns = 64;
    picture.rows = 24;
    const std::vector<OverlayCellMark> marks = {
        {{160.5, 100.5}, CellMarkKind::pixel},             // cell 32 of 64, row 12 of 24
        {{162.0, 104.0}, CellMarkKind::face_seen, 3},      // the same cell: the pixel stays over it
        {{0.0, 0.0}, CellMarkKind::face_turned_away, 5},   // the first cell
        {{319.9, 199.9}, CellMarkKind::face_edge_on, 12},  // the last (a face's last digit)
        {{24.9, 14.0}, CellMarkKind::corner},              // 24.9 / 5 = 4.98; 14 x 24 / 200 = 1.68
        {{400.0, -3.0}, CellMarkKind::face_seen, 1},       // off the frame: kept at its edge
    };
    const std::vector<StudyCellMark> want = {
        {8 + 0, 0, '5', "0;37;40"}, {8 + 63, 23, '2', "0;30;46"},   {8 + 63, 0, '1', "0;30;47"},
        {8 + 4, 1, '*', "0;30;43"}, {8 + 32, 12, '+', "0;1;37;41"},
    };
    EXPECT_EQ(study_cell_marks(marks, picture), want);
    EXPECT_EQ(study_cell_marks(marks, PicturePlacement{}), std::vector<StudyCellMark>{});
}

}  // namespace
}  // namespace kalvorin::front_ends
