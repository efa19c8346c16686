/*
 * Turns keys of a US keyboard, given by scan code, name or character, into the key words the BIOS
 * stores for them. One constant table holds a row per key, and the lookups walk it from the front,
 * so the first matching row wins. key_word and key_word_for_name put the stored word through
 * bios_read_delivers, so a keystroke the BIOS read drops comes out as 0 or as no value. The table
 * is fixed at build time and nothing here changes state, so calls may come in any order.
 */
#include "pc_emulated/keys.h"

namespace kalvorin::emulated {

namespace {

constexpr KeyWord word(std::uint8_t scan, std::uint8_t character) {
    // The shift works on promoted ints, so the scan code's bits survive it: word(0x1E, 'a') is
    // 1E61h.
    return static_cast<KeyWord>(scan << 8 | character);
}

// A letter: lower case, upper case, the control character, and Alt's 0.
constexpr PcKey letter(const char* name, std::uint8_t scan) {
    // The name has to be one lower-case ASCII letter, since the other characters are offsets from
    // it: "a" is 61h, so Shift gives 41h and Ctrl gives 01h, and the four words are 1E61h, 1E41h,
    // 1E01h and 1E00h.
    const auto lower = static_cast<std::uint8_t>(name[0]);
    return {name,
            scan,
            word(scan, lower),
            word(scan, static_cast<std::uint8_t>(lower - 0x20)),
            word(scan, static_cast<std::uint8_t>(lower - 0x60)),
            word(scan, 0)};
}

// A key that gives the scan code and character 0 (function and cursor keys).
constexpr PcKey extended(const char* name, std::uint8_t scan, std::uint8_t shift_scan, std::uint8_t ctrl_scan,
                         std::uint8_t alt_scan) {
    // The modified words carry scan codes of their own, which is why they are passed in: F1 gives
    // 3B00h, 5400h, 5E00h and 6800h. A Ctrl or Alt scan code of 0 stands for no word.
    return {name,
            scan,
            word(scan, 0),
            word(shift_scan, 0),
            ctrl_scan ? word(ctrl_scan, 0) : KeyWord{0},
            alt_scan ? word(alt_scan, 0) : KeyWord{0}};
}

}  // namespace

// clang-format off
const PcKey pc_keys[] = {
    letter("a", 0x1E), letter("b", 0x30), letter("c", 0x2E), letter("d", 0x20), letter("e", 0x12),
    letter("f", 0x21), letter("g", 0x22), letter("h", 0x23), letter("i", 0x17), letter("j", 0x24),
    letter("k", 0x25), letter("l", 0x26), letter("m", 0x32), letter("n", 0x31), letter("o", 0x18),
    letter("p", 0x19), letter("q", 0x10), letter("r", 0x13), letter("s", 0x1F), letter("t", 0x14),
    letter("u", 0x16), letter("v", 0x2F), letter("w", 0x11), letter("x", 0x2D), letter("y", 0x15),
    letter("z", 0x2C),
    // The digit row: Shift gives the symbols; Ctrl gives a character only on
    // 2 (NUL, as 0 and scan 03h), 6 (RS) and -; Alt gives scan codes 78h-83h.
    {"1", 0x02, word(0x02, '1'), word(0x02, '!'), 0, word(0x78, 0)},
    {"2", 0x03, word(0x03, '2'), word(0x03, '@'), word(0x03, 0), word(0x79, 0)},
    {"3", 0x04, word(0x04, '3'), word(0x04, '#'), 0, word(0x7A, 0)},
    {"4", 0x05, word(0x05, '4'), word(0x05, '$'), 0, word(0x7B, 0)},
    {"5", 0x06, word(0x06, '5'), word(0x06, '%'), 0, word(0x7C, 0)},
    {"6", 0x07, word(0x07, '6'), word(0x07, '^'), word(0x07, 0x1E), word(0x7D, 0)},
    {"7", 0x08, word(0x08, '7'), word(0x08, '&'), 0, word(0x7E, 0)},
    {"8", 0x09, word(0x09, '8'), word(0x09, '*'), 0, word(0x7F, 0)},
    {"9", 0x0A, word(0x0A, '9'), word(0x0A, '('), 0, word(0x80, 0)},
    {"0", 0x0B, word(0x0B, '0'), word(0x0B, ')'), 0, word(0x81, 0)},
    {"-", 0x0C, word(0x0C, '-'), word(0x0C, '_'), word(0x0C, 0x1F), word(0x82, 0)},
    {"=", 0x0D, word(0x0D, '='), word(0x0D, '+'), 0, word(0x83, 0)},
    {"[", 0x1A, word(0x1A, '['), word(0x1A, '{'), word(0x1A, 0x1B), 0},
    {"]", 0x1B, word(0x1B, ']'), word(0x1B, '}'), word(0x1B, 0x1D), 0},
    {";", 0x27, word(0x27, ';'), word(0x27, ':'), 0, 0},
    {"'", 0x28, word(0x28, '\''), word(0x28, '"'), 0, 0},
    {"`", 0x29, word(0x29, '`'), word(0x29, '~'), 0, 0},
    {"\\", 0x2B, word(0x2B, '\\'), word(0x2B, '|'), word(0x2B, 0x1C), 0},
    {",", 0x33, word(0x33, ','), word(0x33, '<'), 0, 0},
    {".", 0x34, word(0x34, '.'), word(0x34, '>'), 0, 0},
    {"/", 0x35, word(0x35, '/'), word(0x35, '?'), 0, 0},
    // Named keys.
    {"Esc", 0x01, word(0x01, 0x1B), word(0x01, 0x1B), word(0x01, 0x1B), 0},
    {"Enter", 0x1C, word(0x1C, 0x0D), word(0x1C, 0x0D), word(0x1C, 0x0A), 0},
    {"Space", 0x39, word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), word(0x39, ' ')},
    {"Backspace", 0x0E, word(0x0E, 0x08), word(0x0E, 0x08), word(0x0E, 0x7F), 0},
    {"Tab", 0x0F, word(0x0F, 0x09), word(0x0F, 0), word(0x94, 0), word(0xA5, 0)},
    extended("F1", 0x3B, 0x54, 0x5E, 0x68), extended("F2", 0x3C, 0x55, 0x5F, 0x69),
    extended("F3", 0x3D, 0x56, 0x60, 0x6A), extended("F4", 0x3E, 0x57, 0x61, 0x6B),
    extended("F5", 0x3F, 0x58, 0x62, 0x6C), extended("F6", 0x40, 0x59, 0x63, 0x6D),
    extended("F7", 0x41, 0x5A, 0x64, 0x6E), extended("F8", 0x42, 0x5B, 0x65, 0x6F),
    extended("F9", 0x43, 0x5C, 0x66, 0x70), extended("F10", 0x44, 0x5D, 0x67, 0x71),
    // F11 and F12 came with the 101-key keyboard: their words (scan codes
    // 85h-8Ch) are not their keys' scan codes, and the BIOS read drops them.
    {"F11", 0x57, word(0x85, 0), word(0x87, 0), word(0x89, 0), word(0x8B, 0)},
    {"F12", 0x58, word(0x86, 0), word(0x88, 0), word(0x8A, 0), word(0x8C, 0)},
    // The cursor keys arrive as their number-pad twins; Shift changes nothing.
    extended("Up", 0x48, 0x48, 0x8D, 0x98), extended("Down", 0x50, 0x50, 0x91, 0xA0),
    extended("Left", 0x4B, 0x4B, 0x73, 0x9B), extended("Right", 0x4D, 0x4D, 0x74, 0x9D),
    extended("Home", 0x47, 0x47, 0x77, 0x97), extended("End", 0x4F, 0x4F, 0x75, 0x9F),
    extended("PgUp", 0x49, 0x49, 0x84, 0x99), extended("PgDn", 0x51, 0x51, 0x76, 0xA1),
    extended("Ins", 0x52, 0x52, 0x92, 0xA2), extended("Del", 0x53, 0x53, 0x93, 0xA3),
};
// clang-format on
const int pc_key_count = static_cast<int>(sizeof pc_keys / sizeof pc_keys[0]);

// The limit is inclusive: Ctrl+PgUp, 8400h, still passes and F11, 8500h, does not. The word 0
// passes too, so "no word" stays 0 in key_word.
bool bios_read_delivers(KeyWord word) { return (word >> 8) <= 0x84; }

namespace {

KeyWord stored_word(const PcKey& key, Modifier modifier) {
    switch (modifier) {
    case Modifier::shift: return key.shift;
    case Modifier::ctrl: return key.ctrl;
    case Modifier::alt: return key.alt;
    case Modifier::none: break;
    }
    return key.plain;
}

}  // namespace

// Filters here so that the table can keep the words as stored: Ctrl+Left gives 7300h, while
// Ctrl+Up is stored as 8D00h and comes out as 0.
KeyWord key_word(const PcKey& key, Modifier modifier) {
    const KeyWord stored = stored_word(key, modifier);
    return bios_read_delivers(stored) ? stored : KeyWord{0};
}

// Compares the key's own scan code, not the high byte of its words: F11 is found under 57h, not
// 85h. The pointer leads into the static table, so it stays valid and is not the caller's to free.
const PcKey* key_by_scan(std::uint8_t scan) {
    for (const PcKey& key : pc_keys)
        if (key.scan == scan) return &key;
    return nullptr;
}

// The match is exact in case, so "f1" finds nothing here; key_word_for_name lowers a letter before
// it asks.
const PcKey* key_by_name(std::string_view name) {
    for (const PcKey& key : pc_keys)
        if (name == key.name) return &key;
    return nullptr;
}

std::optional<KeyWord> key_word_for_character(char c) {
    // Turns away control characters, the space and anything beyond ASCII. Without this, character
    // 0 would match the function keys' low byte and a carriage return would match Enter. A space
    // has to be asked for by its name, "Space".
    if (c <= ' ' || c > '~') return std::nullopt;
    const auto ch = static_cast<std::uint8_t>(c);
    for (const PcKey& key : pc_keys) {
        // The plain word is tried before the shifted one. For 'A' the first row's plain character
        // is 61h and its shifted one 41h, so the answer is 1E41h.
        if ((key.plain & 0xFF) == ch) return key.plain;
        if ((key.shift & 0xFF) == ch) return key.shift;
    }
    return std::nullopt;
}

namespace {

// Leaves everything outside A-Z as it is and takes no notice of the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Equal lengths are settled first, so the loop can index both views by the size of one.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::optional<KeyWord> key_word_for_name(std::string_view name) {
    // One character is that character, case and all ("a" and "A" are two keys).
    if (name.size() == 1) return key_word_for_character(name[0]);
    // Five characters of prefix and one letter: "Ctrl-C" is lowered to "c", whose Ctrl word is
    // 2E03h. Anything else after the prefix gives no value, even "ctrl-[", though the table has a
    // Ctrl word for that key.
    if (name.size() == 6 && same_ignoring_case(name.substr(0, 5), "ctrl-")) {
        const char lower = ascii_lower(name[5]);
        if (lower >= 'a' && lower <= 'z')
            if (const PcKey* key = key_by_name(std::string_view(&lower, 1))) return key_word(*key, Modifier::ctrl);
        return std::nullopt;
    }
    // One-character names were answered above, so the rows that can match here are the named keys;
    // "pgup" gives 4900h. An empty name matches no row and gives no value.
    for (const PcKey& key : pc_keys) {
        if (!same_ignoring_case(name, key.name)) continue;
        const KeyWord plain = key_word(key, Modifier::none);
        return plain != 0 ? std::optional<KeyWord>(plain) : std::nullopt;  // F11, F12: dropped
    }
    return std::nullopt;
}

}  // namespace kalvorin::emulated
