// The keys of a US PC keyboard and the BIOS key words they give, plain and
// with Shift, Ctrl or Alt: the one key table of the emulated PC, which the
// key script, the shared keyboard rules and every front end's keys use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc_emulated/machine.h"

namespace kalvorin::emulated {

struct PcKey {
    const char* name;   // as the key script names it, e.g. "a", "F1", "PgUp"
    std::uint8_t scan;  // the key's scan code
    // The words the BIOS stores for the key, 0 where it stores none. Some of
    // them its read never delivers (bios_read_delivers); key_word() leaves
    // those out.
    KeyWord plain, shift, ctrl, alt;
};

enum class Modifier { none, shift, ctrl, alt };

// Every key of the table: letters, digits, punctuation, then the named keys.
extern const PcKey pc_keys[];
extern const int pc_key_count;

// Whether the BIOS keyboard read the program uses (interrupt 16h: AH=00h
// takes a key word, AH=01h looks for one) delivers this key word. Those two
// functions drop every keystroke that only the 101-key keyboard gives, the
// words whose scan code is above 84h: F11, F12 and their Shift, Ctrl and Alt
// variants, Ctrl+Up 8D00h, Ctrl+Down 9100h, Ctrl+Ins 9200h, Ctrl+Del 9300h,
// Ctrl+Tab, the Alt+cursor keys and the like. The one rule every front end
// applies: a keystroke whose word it rejects types nothing.
bool bios_read_delivers(KeyWord word);

// The key word a key with a modifier held gives the program; 0 when the BIOS
// stores none or its read drops it.
KeyWord key_word(const PcKey& key, Modifier modifier);

// The key with this scan code, or nullptr.
const PcKey* key_by_scan(std::uint8_t scan);

// The key the table names so ("a", "F1", "PgUp"), or nullptr.
const PcKey* key_by_name(std::string_view name);

// The key word that types this printable ASCII character (plain or shifted).
std::optional<KeyWord> key_word_for_character(char c);

// Whether two key names are the same letters, whatever their case (ASCII).
bool same_ignoring_case(std::string_view a, std::string_view b);

// A key of the key script: a printable character, a key name (Enter, Esc,
// Space, Tab, Backspace, F1-F10, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del) or Ctrl-A ... Ctrl-Z. A name of more than one character is
// the same in any case ("enter", "ESC", "ctrl-c"); one character is itself.
// Ctrl-Break is not a key word and is handled by the script itself.
std::optional<KeyWord> key_word_for_name(std::string_view name);

}  // namespace kalvorin::emulated
