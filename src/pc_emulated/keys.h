// The keys of a US PC keyboard and the BIOS key words they give, plain and
// with Shift, Ctrl or Alt. Shared by the key script of the headless front end
// and the window's keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc_emulated/machine.h"

namespace kalvorin::host {

struct PcKey {
    const char* name;      // as the key script names it, e.g. "a", "F1", "PgUp"
    std::uint8_t scan;     // the key's scan code
    KeyWord plain, shift, ctrl, alt;  // 0: the BIOS gives nothing for that combination
};

enum class Modifier { none, shift, ctrl, alt };

// Every key of the table: letters, digits, punctuation, then the named keys.
extern const PcKey pc_keys[];
extern const int pc_key_count;

// The key word of a key with a modifier held; 0 when the BIOS gives none.
KeyWord key_word(const PcKey& key, Modifier modifier);

// The key with this scan code, or nullptr.
const PcKey* key_by_scan(std::uint8_t scan);

// The key word that types this printable ASCII character (plain or shifted).
std::optional<KeyWord> key_word_for_character(char c);

// A key of the key script: a printable character, a key name (Enter, Esc,
// Space, Tab, Backspace, F1-F10, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del) or Ctrl-A ... Ctrl-Z. Ctrl-Break is not a key word and is
// handled by the script itself.
std::optional<KeyWord> key_word_for_name(std::string_view name);

}  // namespace kalvorin::host
