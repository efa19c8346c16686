/*
 * Turns one decoded key into at most one study command, keeping nothing between calls. The key's
 * word is split in two: the high byte is the scan code, the low byte the character. A key without
 * a character is looked up by scan code in a table of cursor keys, where Shift can pick a second
 * command; the others are chosen by character alone. A key that matches nothing gives no command.
 */
#include "front_ends/terminal/terminal_study_keys.h"

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The scan code (the key's place) of a key the table names.
std::uint8_t scan_of(const char* name) {
    const PcKey* key = key_by_name(name);
    // A name in cursor_keys has to be one key_by_name finds: for an unknown one the 0 given here
    // is compared like a real scan code.
    return key != nullptr ? key->scan : 0;
}

struct CursorKey {
    const char* name;
    StudyCommand plain;
    // Without a value here Shift changes nothing, and the key gives its plain command.
    std::optional<StudyCommand> shifted;
};
const CursorKey cursor_keys[] = {
    {"Right", StudyCommand::frame_forward, StudyCommand::pixel_right},
    {"Left", StudyCommand::frame_back, StudyCommand::pixel_left},
    {"Up", StudyCommand::ten_forward, StudyCommand::pixel_up},
    {"Down", StudyCommand::ten_back, StudyCommand::pixel_down},
    {"PgDn", StudyCommand::next_part, std::nullopt},
    {"PgUp", StudyCommand::previous_part, std::nullopt},
    {"Home", StudyCommand::to_title, std::nullopt},
    {"End", StudyCommand::to_end, std::nullopt},
};

}  // namespace

std::optional<StudyKeyPress> study_key_press(const TerminalKey& key) {
    if (key.kind == TerminalKey::Kind::ctrl_break) return StudyKeyPress{StudyCommand::leave};
    // For example, the word 4DE0h splits into scan code 4Dh and character E0h, so it is looked up
    // by place.
    const auto scan = static_cast<std::uint8_t>(key.word >> 8);
    const auto character = static_cast<unsigned char>(key.word & 0xFF);
    // The cursor keys give no character (0 or E0h): known by their place.
    if (character == 0 || character == 0xE0) {
        for (const CursorKey& c : cursor_keys) {
            if (scan != scan_of(c.name)) continue;
            if (key.shift && c.shifted) return StudyKeyPress{*c.shifted};
            return StudyKeyPress{c.plain};
        }
        return std::nullopt;
    }
    if (character == 0x1B) return StudyKeyPress{StudyCommand::leave};
    if (character == 0x03) return StudyKeyPress{StudyCommand::leave};  // Ctrl+C
    // The digit goes along as a number from 1 to 8; 0 and 9 fall through to the switch and give
    // nothing.
    if (character >= '1' && character <= '8') return StudyKeyPress{StudyCommand::choose_corner, character - '0'};
    switch (character) {
    case ' ': return StudyKeyPress{StudyCommand::play_pause};
    case '+': return StudyKeyPress{StudyCommand::faster};
    case '-': return StudyKeyPress{StudyCommand::slower};
    case ']': return StudyKeyPress{StudyCommand::replay_forward};
    case '[': return StudyKeyPress{StudyCommand::replay_back};
    case '?': return StudyKeyPress{StudyCommand::show_keys};
    case 'f':
    case 'F': return StudyKeyPress{StudyCommand::toggle_faces};
    case 'o':
    case 'O': return StudyKeyPress{StudyCommand::toggle_order};
    case 'v':
    case 'V': return StudyKeyPress{StudyCommand::toggle_corners};
    case 'r':
    case 'R': return StudyKeyPress{StudyCommand::toggle_sort};
    case 'p':
    case 'P': return StudyKeyPress{StudyCommand::toggle_palette};
    case 'x':
    case 'X': return StudyKeyPress{StudyCommand::toggle_pixel};
    case 'n':
    case 'N': return StudyKeyPress{StudyCommand::toggle_numbers};
    case 'c':
    case 'C': return StudyKeyPress{StudyCommand::copy_text};
    default: return std::nullopt;
    }
}

}  // namespace kalvorin::front_ends
