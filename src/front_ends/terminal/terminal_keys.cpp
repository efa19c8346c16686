#include "front_ends/terminal/terminal_keys.h"

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr char esc = 0x1B;

// A word the BIOS read drops (Ctrl+Up, Ctrl+Ins, Alt+cursor keys...) types
// nothing.
void push(std::vector<TerminalKey>& keys, KeyWord word) {
    if (word != 0 && bios_read_delivers(word)) keys.push_back({TerminalKey::Kind::word, word});
}

// xterm's modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8), as the
// BIOS weighs them: Alt first, then Ctrl, then Shift.
Modifier modifier_of(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & (2 | 8)) return Modifier::alt;
    if (bits & 4) return Modifier::ctrl;
    if (bits & 1) return Modifier::shift;
    return Modifier::none;
}

void push_named(std::vector<TerminalKey>& keys, std::string_view name, int modifier_parameter) {
    const PcKey* key = key_by_name(name);
    if (key == nullptr) return;
    const std::size_t before = keys.size();
    push(keys, key_word(*key, modifier_of(modifier_parameter)));
    if (keys.size() > before && modifier_parameter > 1 && ((modifier_parameter - 1) & 1) != 0) keys.back().shift = true;
}

// A control character typed alone: Ctrl with a letter or one of the few
// other keys that give one; Tab, Enter, Backspace and Esc as those keys.
void push_control(std::vector<TerminalKey>& keys, unsigned char c) {
    switch (c) {
    case 0x09: push_named(keys, "Tab", 1); return;
    case 0x0D: push_named(keys, "Enter", 1); return;
    case 0x08:
    case 0x7F: push_named(keys, "Backspace", 1); return;
    case 0x1B: push_named(keys, "Esc", 1); return;
    case 0x00: push_named(keys, "2", 5); return;  // Ctrl-@ / Ctrl-Space: NUL as Ctrl-2 gives it
    case 0x1C: keys.push_back({TerminalKey::Kind::ctrl_break, 0}); return;
    case 0x1D: push_named(keys, "]", 5); return;
    case 0x1E: push_named(keys, "6", 5); return;
    case 0x1F: push_named(keys, "-", 5); return;
    default: break;
    }
    if (c >= 0x01 && c <= 0x1A) {
        const char letter[2] = {static_cast<char>('a' + c - 1), '\0'};
        push_named(keys, letter, 5);
    }
}

// A printable character, or one with Alt (sent as Esc and the character).
void push_character(std::vector<TerminalKey>& keys, char c, bool alt) {
    if (c == ' ') {
        push_named(keys, "Space", alt ? 3 : 1);
        return;
    }
    for (int i = 0; i < pc_key_count; ++i) {
        const PcKey& key = pc_keys[i];
        const bool plain = (key.plain & 0xFF) == static_cast<unsigned char>(c);
        const bool shifted = (key.shift & 0xFF) == static_cast<unsigned char>(c);
        if (key.name[1] != '\0' || (!plain && !shifted)) continue;
        push(keys, alt ? key.alt : plain ? key.plain : key.shift);
        return;
    }
}

// The parameters of a control sequence: numbers separated by ';'.
struct Parameters {
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    bool private_marker = false;  // '<', '=', '>', '?': an answer or report, not a key
    int at(int i, int otherwise) const { return i < count && values[i] > 0 ? values[i] : otherwise; }
};

Parameters parse_parameters(std::string_view text) {
    Parameters p;
    if (!text.empty() && text[0] >= 0x3C && text[0] <= 0x3F) p.private_marker = true;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value < 10000 ? value * 10 + (c - '0') : value;
            any = true;
        } else if (c == ';' || c == ':') {
            if (p.count < 4) p.values[p.count++] = value;
            value = 0;
            any = true;
        }
    }
    if (any && p.count < 4) p.values[p.count++] = value;
    return p;
}

// The key of "CSI n ~" (VT220 editing and function keys, xterm, rxvt).
const char* tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return "Home";
    case 2: return "Ins";
    case 3: return "Del";
    case 4:
    case 8: return "End";
    case 5: return "PgUp";
    case 6: return "PgDn";
    case 11: return "F1";
    case 12: return "F2";
    case 13: return "F3";
    case 14: return "F4";
    case 15: return "F5";
    case 17: return "F6";
    case 18: return "F7";
    case 19: return "F8";
    case 20: return "F9";
    case 21: return "F10";
    default: return nullptr;  // F11, F12 and beyond: the BIOS's read drops them
    }
}

// The key of a final letter after CSI or SS3.
const char* letter_key(char final_byte) {
    switch (final_byte) {
    case 'A': return "Up";
    case 'B': return "Down";
    case 'C': return "Right";
    case 'D': return "Left";
    case 'H': return "Home";
    case 'F': return "End";
    case 'E': return nullptr;  // the number pad's 5
    case 'P': return "F1";
    case 'Q': return "F2";
    case 'R': return "F3";
    case 'S': return "F4";
    default: return nullptr;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<TerminalKey>& keys) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (skip_ != Skip::none && skip(bytes[i])) continue;
        buffer_ += bytes[i];
        decode(keys);
    }
}

bool KeyDecoder::skip(char c) {
    const auto u = static_cast<unsigned char>(c);
    switch (skip_) {
    case Skip::none: return false;
    case Skip::string:
        // BEL ends an OSC (as xterm takes it, any string); CAN and SUB cancel one.
        if (c == '\a' || u == 0x18 || u == 0x1A) skip_ = Skip::none;
        if (c == esc) skip_ = Skip::string_escape;
        return true;
    case Skip::string_escape:
        skip_ = Skip::none;
        if (c == '\\') return true;  // ST
        // Another sequence ends the string: its Esc begins anew.
        buffer_ += esc;
        return false;
    case Skip::control:
        if (u >= 0x20 && u <= 0x3F) return true;
        skip_ = Skip::none;
        return u >= 0x40 && u <= 0x7E;  // its final byte; anything else breaks it off and is decoded
    }
    return false;
}

void KeyDecoder::decode(std::vector<TerminalKey>& keys) {
    std::size_t start = 0;
    while (start < buffer_.size() && skip_ == Skip::none) {
        const std::size_t used = decode_one(std::string_view(buffer_).substr(start), keys);
        if (used == 0) break;
        start += used;
    }
    buffer_.erase(0, start);
    if (skip_ != Skip::none) {
        // A string's body began: what the buffer holds of it is skipped too.
        std::string rest;
        rest.swap(buffer_);
        feed(rest, keys);
    } else if (buffer_.size() > max_pending) {
        // A control sequence's parameters that go on: counted, not kept.
        buffer_.clear();
        skip_ = Skip::control;
    }
}

void KeyDecoder::timeout(std::vector<TerminalKey>& keys) {
    if (buffer_.empty()) return;
    std::string held;
    held.swap(buffer_);
    // The start of a character beyond ASCII, which no US key types.
    if (held[0] != esc) return;
    if (held.size() == 1) {
        push_named(keys, "Esc", 1);
    } else if (held.size() == 2) {
        // Esc and a byte that begins a sequence ([ O P ] _ ^ X): that byte
        // typed with Alt, as Meta sends it.
        push_character(keys, held[1], true);
    } else {
        // A control sequence cut short: the rest, when it comes, is skipped
        // to its final byte.
        skip_ = Skip::control;
    }
}

std::size_t KeyDecoder::decode_one(std::string_view b, std::vector<TerminalKey>& keys) {
    const auto c = static_cast<unsigned char>(b[0]);
    if (c != esc) {
        if (c < 0x20 || c == 0x7F) {
            push_control(keys, c);
            return 1;
        }
        if (c < 0x80) {
            push_character(keys, static_cast<char>(c), false);
            return 1;
        }
        // A character beyond ASCII in UTF-8: no key of a US PC keyboard types
        // it. A byte that cannot begin one, or a start whose next byte does
        // not go on with it (a Latin-1 character, a broken sequence), is
        // that one byte, and nothing.
        const std::size_t length = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        for (std::size_t i = 1; i < length; ++i) {
            if (i >= b.size()) return 0;
            if ((static_cast<unsigned char>(b[i]) & 0xC0) != 0x80) return i;
        }
        return length;
    }
    if (b.size() < 2) return 0;
    const char second = b[1];
    if (second == '[') {
        // CSI: parameters 30h-3Fh, intermediates 20h-2Fh, a final 40h-7Eh.
        // The Linux console's F1-F5 are "CSI [ A" to "CSI [ E".
        if (b.size() < 3) return 0;
        if (b[2] == '[') {
            if (b.size() < 4) return 0;
            if (b[3] >= 'A' && b[3] <= 'E') {
                const char name[3] = {'F', static_cast<char>('1' + (b[3] - 'A')), '\0'};
                push_named(keys, name, 1);
            }
            return 4;
        }
        std::size_t i = 2;
        while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 && static_cast<unsigned char>(b[i]) <= 0x3F)
            ++i;
        if (i >= b.size()) return 0;
        const char final_byte = b[i];
        if (static_cast<unsigned char>(final_byte) < 0x40 || static_cast<unsigned char>(final_byte) > 0x7E)
            return i;  // broken off: skip what came before it
        const Parameters p = parse_parameters(b.substr(2, i - 2));
        if (!p.private_marker) {
            if (final_byte == '~') {
                if (const char* name = tilde_key(p.at(0, 0))) push_named(keys, name, p.at(1, 1));
            } else if (final_byte == 'Z') {
                push_named(keys, "Tab", 2);  // Shift-Tab
            } else if (const char* name = letter_key(final_byte)) {
                push_named(keys, name, p.at(1, 1));
            }
        }
        return i + 1;
    }
    if (second == 'O') {
        // SS3: the application-mode cursor keys, and F1-F4 (VT100, xterm).
        if (b.size() < 3) return 0;
        std::size_t i = 2;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;  // an old modifier form: SS3 5 A
        if (i >= b.size()) return 0;
        const int modifier = i > 2 ? b[i - 1] - '0' : 1;
        if (const char* name = letter_key(b[i]))
            push_named(keys, name, modifier);
        else if (b[i] == 'M')
            push_named(keys, "Enter", 1);  // the number pad's Enter
        return i + 1;
    }
    if (second == 'P' || second == ']' || second == '_' || second == '^' || second == 'X') {
        // A string (a device control string, an operating-system command, an
        // application program command, a privacy message, a start of string):
        // the terminal's answer, ended by ST (Esc \) or, for OSC, BEL. Once a
        // byte follows its start, its body is skipped a byte at a time; an
        // Esc and one of these alone, at the timeout, is that key with Alt.
        if (b.size() < 3) return 0;
        skip_ = Skip::string;
        return 2;
    }
    if (second == esc) {
        push_named(keys, "Esc", 1);
        return 1;
    }
    // Esc and a character: the character typed with Alt (Meta sends Esc first).
    const auto s = static_cast<unsigned char>(second);
    if (s >= 0x20 && s < 0x7F) {
        push_character(keys, second, true);
        return 2;
    }
    // Esc and a control character: Esc, then the control character.
    push_named(keys, "Esc", 1);
    return 1;
}

}  // namespace kalvorin::front_ends

namespace kalvorin::front_ends {

TerminalAnswers parse_answers(std::string_view b) {
    TerminalAnswers a;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i] != esc) continue;
        if (b[i + 1] == '_' || b[i + 1] == 'P') {
            // "ESC _ G i=31 ; OK ESC \": the kitty graphics protocol answers
            // (i=32 through tmux); "ESC P > | name ESC \": the terminal's name.
            const std::size_t end = b.find("\x1b\\", i + 2);
            if (end == std::string_view::npos) break;
            const std::string_view body = b.substr(i + 2, end - i - 2);
            if (b[i + 1] == '_' && body.substr(0, 1) == "G" && body.find(";OK") != std::string_view::npos) {
                if (body.find("i=31") != std::string_view::npos) a.kitty = true;
                if (body.find("i=32") != std::string_view::npos) a.outer_kitty = true;
            }
            if (b[i + 1] == 'P' && body.starts_with(">|tmux")) a.tmux = true;
            if (b[i + 1] == 'P' && body.starts_with("1+r")) {
                // The capability's name in hexadecimal, then '=' and its value where it has one.
                const std::size_t equals = body.find('=');
                const std::string_view name =
                    body.substr(3, equals == std::string_view::npos ? std::string_view::npos : equals - 3);
                if (name == "524742" || name == "5463") a.direct_colour = true;  // RGB, Tc
            }
            i = end + 1;
        } else if (b[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < b.size() && static_cast<unsigned char>(b[j]) >= 0x20 && static_cast<unsigned char>(b[j]) <= 0x3F)
                ++j;
            if (j >= b.size()) break;
            const std::string_view text = b.substr(i + 2, j - i - 2);
            const Parameters p = parse_parameters(text);
            if (b[j] == 'c' && !text.empty() && text[0] == '?') {
                a.device_attributes = true;
                // Every parameter after the first (the device's class): 4 is sixel.
                for (std::size_t k = text.find(';'); k != std::string_view::npos; k = text.find(';', k + 1))
                    a.sixel =
                        a.sixel || parse_parameters(text.substr(k + 1, text.find(';', k + 1) - k - 1)).at(0, 0) == 4;
            } else if (b[j] == 't' && p.count >= 3 && p.values[0] == 6) {
                a.cell_height = p.values[1];
                a.cell_width = p.values[2];
            } else if (b[j] == 'y' && text.starts_with("?2026;") && text.ends_with("$")) {
                // DECRPM: 1 set, 2 reset; 0 unknown, 3 and 4 permanent.
                a.synchronized_output = p.count >= 2 && (p.values[1] == 1 || p.values[1] == 2);
            } else if (b[j] == 'n' && text == "0") {
                a.outer_answered = true;
            }
            i = j;
        }
    }
    return a;
}

}  // namespace kalvorin::front_ends
