// The study mode's keys in the window: SDL's key events as the study mode's
// commands (front_ends/command_line/study_keys.h), in one table. Keys are taken by
// what they type on the keyboard's layout (SDL's key codes), so that "+" and
// "?" are found where the layout has them; the number pad's + - and digits
// count too. With Ctrl, Alt or the system key held a key is no command (Alt+Enter
// is the window's full screen).
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "front_ends/command_line/study_keys.h"

namespace kalvorin::front_ends {

// Whether the key's command wants Shift held.
enum class StudyShift : std::uint8_t { either, without, with };

struct StudyWindowKey {
    SDL_Keycode key;
    StudyShift shift;
    StudyCommand command;
    int digit;     // the corner, for choose_corner
    bool repeats;  // a held key repeats the command
};

// clang-format off
inline constexpr StudyWindowKey study_window_keys[] = {
    {SDLK_SPACE, StudyShift::either, StudyCommand::play_pause, 0, false},
    {SDLK_RIGHT, StudyShift::without, StudyCommand::frame_forward, 0, true},
    {SDLK_LEFT, StudyShift::without, StudyCommand::frame_back, 0, true},
    {SDLK_UP, StudyShift::without, StudyCommand::ten_forward, 0, false},
    {SDLK_DOWN, StudyShift::without, StudyCommand::ten_back, 0, false},
    {SDLK_PAGEDOWN, StudyShift::either, StudyCommand::next_part, 0, false},
    {SDLK_PAGEUP, StudyShift::either, StudyCommand::previous_part, 0, false},
    {SDLK_HOME, StudyShift::either, StudyCommand::to_title, 0, false},
    {SDLK_END, StudyShift::either, StudyCommand::to_end, 0, false},
    {SDLK_EQUALS, StudyShift::with, StudyCommand::faster, 0, false},  // "+" above "="
    {SDLK_PLUS, StudyShift::either, StudyCommand::faster, 0, false},
    {SDLK_KP_PLUS, StudyShift::either, StudyCommand::faster, 0, false},
    {SDLK_MINUS, StudyShift::without, StudyCommand::slower, 0, false},
    {SDLK_KP_MINUS, StudyShift::either, StudyCommand::slower, 0, false},
    {SDLK_RIGHTBRACKET, StudyShift::without, StudyCommand::replay_forward, 0, false},
    {SDLK_LEFTBRACKET, StudyShift::without, StudyCommand::replay_back, 0, false},
    {SDLK_f, StudyShift::either, StudyCommand::toggle_faces, 0, false},
    {SDLK_o, StudyShift::either, StudyCommand::toggle_order, 0, false},
    {SDLK_v, StudyShift::either, StudyCommand::toggle_corners, 0, false},
    {SDLK_r, StudyShift::either, StudyCommand::toggle_sort, 0, false},
    {SDLK_p, StudyShift::either, StudyCommand::toggle_palette, 0, false},
    {SDLK_x, StudyShift::either, StudyCommand::toggle_pixel, 0, false},
    {SDLK_n, StudyShift::either, StudyCommand::toggle_numbers, 0, false},
    {SDLK_1, StudyShift::without, StudyCommand::choose_corner, 1, false},
    {SDLK_2, StudyShift::without, StudyCommand::choose_corner, 2, false},
    {SDLK_3, StudyShift::without, StudyCommand::choose_corner, 3, false},
    {SDLK_4, StudyShift::without, StudyCommand::choose_corner, 4, false},
    {SDLK_5, StudyShift::without, StudyCommand::choose_corner, 5, false},
    {SDLK_6, StudyShift::without, StudyCommand::choose_corner, 6, false},
    {SDLK_7, StudyShift::without, StudyCommand::choose_corner, 7, false},
    {SDLK_8, StudyShift::without, StudyCommand::choose_corner, 8, false},
    {SDLK_KP_1, StudyShift::either, StudyCommand::choose_corner, 1, false},
    {SDLK_KP_2, StudyShift::either, StudyCommand::choose_corner, 2, false},
    {SDLK_KP_3, StudyShift::either, StudyCommand::choose_corner, 3, false},
    {SDLK_KP_4, StudyShift::either, StudyCommand::choose_corner, 4, false},
    {SDLK_KP_5, StudyShift::either, StudyCommand::choose_corner, 5, false},
    {SDLK_KP_6, StudyShift::either, StudyCommand::choose_corner, 6, false},
    {SDLK_KP_7, StudyShift::either, StudyCommand::choose_corner, 7, false},
    {SDLK_KP_8, StudyShift::either, StudyCommand::choose_corner, 8, false},
    {SDLK_LEFT, StudyShift::with, StudyCommand::pixel_left, 0, true},
    {SDLK_RIGHT, StudyShift::with, StudyCommand::pixel_right, 0, true},
    {SDLK_UP, StudyShift::with, StudyCommand::pixel_up, 0, true},
    {SDLK_DOWN, StudyShift::with, StudyCommand::pixel_down, 0, true},
    {SDLK_c, StudyShift::either, StudyCommand::copy_text, 0, false},
    {SDLK_SLASH, StudyShift::with, StudyCommand::show_keys, 0, false},  // "?" above "/"
    {SDLK_QUESTION, StudyShift::either, StudyCommand::show_keys, 0, false},
    {SDLK_ESCAPE, StudyShift::either, StudyCommand::leave, 0, false},
};
// clang-format on

struct StudyKeyCommand {
    StudyCommand command;
    int digit = 0;
    bool operator==(const StudyKeyCommand&) const = default;
};

// The command of a key pressed with these modifiers held (SDL_Keymod bits);
// `repeat`: the key is held and repeating. None for a key of no command.
std::optional<StudyKeyCommand> study_key_command(SDL_Keycode key, std::uint16_t modifiers, bool repeat);

}  // namespace kalvorin::front_ends
