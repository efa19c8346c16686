#include "front_ends/terminal/terminal_study_keys.h"

#include <iterator>

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

std::string study_key_name(const TerminalKey& key) {
    const auto character = static_cast<unsigned char>(key.word & 0xFF);
    if (key.kind == TerminalKey::Kind::ctrl_break || character == 0x1B || character == 0x03) return "Esc";
    if (character != 0 && character != 0xE0) return std::string(1, static_cast<char>(character));
    // The cursor keys type nothing (0 or E0h): known by their place.
    static constexpr const char* cursor_keys[] = {"Right", "Left", "Up", "Down", "PgDn", "PgUp", "Home", "End"};
    for (std::size_t i = 0; i < std::size(cursor_keys); ++i) {
        const emulated::PcKey* place = emulated::key_by_name(cursor_keys[i]);
        if (place != nullptr && place->scan == static_cast<std::uint8_t>(key.word >> 8))
            return std::string(key.shift && i < 4 ? "Shift+" : "") + cursor_keys[i];  // Shift moves the pixel
    }
    return {};
}

}  // namespace kalvorin::front_ends
