// The study mode's parts in the window that need no display: its keys and
// the pointer's place in the view.
#include <gtest/gtest.h>

#include <set>

#include "front_ends/study/study_player.h"
#include "front_ends/window/window_rgb_picture.h"
#include "front_ends/window/window_study.h"

namespace kalvorin::front_ends {
namespace {

constexpr std::uint16_t none = KMOD_NONE;
// The left and right shift keys are separate bits in SDL's modifier mask. The table uses this one
// for its shifted rows except pixel_down, which takes KMOD_RSHIFT, so that both bits are seen to
// count as shift.
constexpr std::uint16_t shift = KMOD_LSHIFT;

// One key press and the command it must give. The digit is the corner's number for choose_corner
// and 0 for the other commands. Two tests read the table of these: one looks each row up, the
// other compares its commands with study_keys, so a command added to that list needs a row here
// too.
struct KeyCase {
    SDL_Keycode key;
    std::uint16_t modifiers;
    StudyCommand command;
    int digit;
};

// Every key the list names, as a US keyboard types it.
const KeyCase key_cases[] = {
    {SDLK_SPACE, shift, StudyCommand::play_pause, 0},
    {SDLK_PLUS, none, StudyCommand::faster, 0},  // where the layout has "+" of its own
    {SDLK_QUESTION, none, StudyCommand::show_keys, 0},
    {SDLK_SPACE, none, StudyCommand::play_pause, 0},
    {SDLK_RIGHT, none, StudyCommand::frame_forward, 0},
    {SDLK_LEFT, none, StudyCommand::frame_back, 0},
    {SDLK_UP, none, StudyCommand::ten_forward, 0},
    {SDLK_DOWN, none, StudyCommand::ten_back, 0},
    {SDLK_PAGEDOWN, none, StudyCommand::next_part, 0},
    {SDLK_PAGEUP, none, StudyCommand::previous_part, 0},
    {SDLK_HOME, none, StudyCommand::to_title, 0},
    {SDLK_END, none, StudyCommand::to_end, 0},
    {SDLK_EQUALS, shift, StudyCommand::faster, 0},
    {SDLK_KP_PLUS, none, StudyCommand::faster, 0},
    {SDLK_MINUS, none, StudyCommand::slower, 0},
    {SDLK_KP_MINUS, none, StudyCommand::slower, 0},
    {SDLK_RIGHTBRACKET, none, StudyCommand::replay_forward, 0},
    {SDLK_LEFTBRACKET, none, StudyCommand::replay_back, 0},
    {SDLK_f, none, StudyCommand::toggle_faces, 0},
    {SDLK_o, none, StudyCommand::toggle_order, 0},
    {SDLK_v, none, StudyCommand::toggle_corners, 0},
    {SDLK_r, shift, StudyCommand::toggle_sort, 0},
    {SDLK_p, none, StudyCommand::toggle_palette, 0},
    {SDLK_x, none, StudyCommand::toggle_pixel, 0},
    {SDLK_n, none, StudyCommand::toggle_numbers, 0},
    {SDLK_t, none, StudyCommand::toggle_turn, 0},
    {SDLK_s, none, StudyCommand::toggle_side, 0},
    {SDLK_u, shift, StudyCommand::toggle_curves, 0},
    {SDLK_j, none, StudyCommand::next_flip, 0},
    {SDLK_j, shift, StudyCommand::previous_flip, 0},
    {SDLK_k, none, StudyCommand::next_order_change, 0},
    {SDLK_k, KMOD_RSHIFT, StudyCommand::previous_order_change, 0},
    {SDLK_g, shift, StudyCommand::toggle_coverage, 0},
    {SDLK_1, none, StudyCommand::choose_corner, 1},
    {SDLK_8, none, StudyCommand::choose_corner, 8},
    {SDLK_KP_5, none, StudyCommand::choose_corner, 5},
    {SDLK_e, none, StudyCommand::next_experiment, 0},
    {SDLK_w, shift, StudyCommand::toggle_program_frame, 0},
    {SDLK_TAB, none, StudyCommand::next_chapter, 0},
    {SDLK_TAB, KMOD_LSHIFT, StudyCommand::previous_chapter, 0},
    {SDLK_LEFT, shift, StudyCommand::pixel_left, 0},
    {SDLK_RIGHT, shift, StudyCommand::pixel_right, 0},
    {SDLK_UP, shift, StudyCommand::pixel_up, 0},
    {SDLK_DOWN, KMOD_RSHIFT, StudyCommand::pixel_down, 0},
    {SDLK_RIGHTBRACKET, shift, StudyCommand::text_down, 0},
    {SDLK_LEFTBRACKET, KMOD_RSHIFT, StudyCommand::text_up, 0},
    {SDLK_c, none, StudyCommand::copy_text, 0},
    {SDLK_SLASH, shift, StudyCommand::show_keys, 0},
    {SDLK_ESCAPE, none, StudyCommand::leave, 0},
};

// The key's command, and whether it repeats while held.
std::optional<StudyKeyCommand> command_of(SDL_Keycode key, std::uint16_t modifiers, bool repeat = false) {
    const std::optional<StudyKeyCommand> command = study_command_named(study_key_name(key, modifiers));
    if (repeat && command && !study_command_repeats(command->command)) return std::nullopt;
    return command;
}

TEST(StudyWindowKeys, EachKeyOfTheListGivesItsCommand) {
    for (const KeyCase& c : key_cases) {
        const auto got = command_of(c.key, c.modifiers);
        ASSERT_TRUE(got.has_value()) << SDL_GetKeyName(c.key);
        EXPECT_EQ(*got, (StudyKeyCommand{c.command, c.digit})) << SDL_GetKeyName(c.key);
    }
}

// Sets, because a command may have several keys: faster has shifted "=" and the keypad's plus.
// Equality works both ways, so a listed command without a row fails, and so does a row whose
// command is not listed. That the rows themselves hold is left to the test above.
TEST(StudyWindowKeys, EveryCommandOfTheListHasAKey) {
    std::set<StudyCommand> listed, mapped;
    for (const StudyKey& key : study_keys) listed.insert(key.command);
    for (const KeyCase& c : key_cases) mapped.insert(c.command);
    EXPECT_EQ(listed, mapped);
}

TEST(StudyWindowKeys, OnlyMovesRepeatWhileHeld) {
    EXPECT_EQ(command_of(SDLK_RIGHT, none, true), (StudyKeyCommand{StudyCommand::frame_forward}));
    EXPECT_EQ(command_of(SDLK_LEFT, none, true), (StudyKeyCommand{StudyCommand::frame_back}));
    EXPECT_EQ(command_of(SDLK_UP, shift, true), (StudyKeyCommand{StudyCommand::pixel_up}));
    for (const SDL_Keycode key : {SDLK_SPACE, SDLK_f, SDLK_c, SDLK_END, SDLK_ESCAPE})
        EXPECT_FALSE(command_of(key, none, true).has_value()) << SDL_GetKeyName(key);
}

TEST(StudyWindowKeys, KeysTypedWithAnotherShiftOrWithCtrlAltAreNoCommand) {
    EXPECT_FALSE(command_of(SDLK_EQUALS, none, false).has_value());  // "=", not "+"
    EXPECT_FALSE(command_of(SDLK_SLASH, none, false).has_value());   // "/", not "?"
    EXPECT_FALSE(command_of(SDLK_1, shift, false).has_value());      // "!"
    EXPECT_FALSE(command_of(SDLK_MINUS, shift, false).has_value());  // "_"
    EXPECT_FALSE(command_of(SDLK_9, none, false).has_value());       // no ninth corner
    EXPECT_FALSE(command_of(SDLK_c, KMOD_LCTRL, false).has_value());
    EXPECT_FALSE(command_of(SDLK_RETURN, KMOD_LALT, false).has_value());  // the window's full screen
    EXPECT_FALSE(command_of(SDLK_SPACE, KMOD_RALT, false).has_value());
}

// A pointer position and the view pixel it must give. The position goes from points to drawable
// pixels by the ratio of the two sizes, then from the placed rectangle to the view's own size.
struct PointerCase {
    int x, y;            // in the window's points
    PixelRect window;    // its size in points
    PixelRect drawable;  // and in pixels
    PixelRect placed;    // where the view lies in the drawable
    int view_w, view_h;
    StudyPoint want;
};

TEST(WindowRgbPicture, ThePointerInTheView) {
    const PointerCase cases[] = {
        // A view the size of the window.
        {300, 450, {0, 0, 960, 720}, {0, 0, 960, 720}, {0, 0, 960, 720}, 960, 720, {300, 450}},
        // HiDPI: twice as many pixels as points.
        {300, 450, {0, 0, 960, 720}, {0, 0, 1920, 1440}, {0, 0, 1920, 1440}, 1920, 1440, {600, 900}},
        // A view held to the largest texture, stretched over a larger drawable.
        {1000, 500, {0, 0, 8000, 1000}, {0, 0, 8000, 1000}, {0, 0, 8000, 1000}, 4096, 1000, {512, 500}},
    };
    for (const PointerCase& c : cases) {
        const StudyPoint got = window_to_view(c.x, c.y, c.window, c.drawable, c.placed, c.view_w, c.view_h);
        EXPECT_EQ(got.x, c.want.x) << c.x << "," << c.y;
        EXPECT_EQ(got.y, c.want.y) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
