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

}  // namespace
}  // namespace kalvorin::front_ends
