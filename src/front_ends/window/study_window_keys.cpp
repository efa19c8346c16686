#include "front_ends/window/study_window_keys.h"

#include <cctype>
#include <iterator>
#include <utility>

namespace kalvorin::front_ends {

std::string study_key_name(SDL_Keycode key, std::uint16_t modifiers) {
    if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return {};
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    static constexpr std::pair<SDL_Keycode, const char*> named[] = {
        {SDLK_RIGHT, "Right"},   {SDLK_LEFT, "Left"},   {SDLK_UP, "Up"},      {SDLK_DOWN, "Down"},
        {SDLK_PAGEDOWN, "PgDn"}, {SDLK_PAGEUP, "PgUp"}, {SDLK_HOME, "Home"},  {SDLK_END, "End"},
        {SDLK_ESCAPE, "Esc"},    {SDLK_KP_PLUS, "+"},   {SDLK_KP_MINUS, "-"},
    };
    for (std::size_t i = 0; i < std::size(named); ++i)
        if (named[i].first == key) return std::string(shift && i < 4 ? "Shift+" : "") + named[i].second;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return std::string(1, static_cast<char>('1' + (key - SDLK_KP_1)));
    if (key < ' ' || key > '~') return {};
    // What the key types: with Shift, on a US keyboard's layout.
    char typed = static_cast<char>(key);
    if (shift && typed == '=') typed = '+';
    if (shift && typed == '/') typed = '?';
    const bool same_shifted =
        std::isalpha(static_cast<unsigned char>(typed)) != 0 || typed == ' ' || typed == '+' || typed == '?';
    if (shift && !same_shifted) return {};
    return std::string(1, typed);
}

}  // namespace kalvorin::front_ends
