// What an error line quotes of what it refuses (an argument, a key script
// item, a file's name): between single quotes, every character that is
// not printable or not UTF-8 written out (\n, \t, \xNN for each of its
// bytes), so that the line stays one line and a terminal shows it as it
// is, and cut after about 60 columns with "..." so that a long argument
// gives a short line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace kalvorin::front_ends {

// The columns a quotation shows at most, the "..." aside.
inline constexpr std::size_t quoted_columns = 60;

namespace quoting {

// The length of the UTF-8 character that starts at `at`, or 0 when the
// bytes there are none (a stray continuation byte, a sequence cut short,
// too long a form, a surrogate, past U+10FFFF).
inline std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto continues = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

inline std::string escaped_bytes(std::string_view bytes) {
    std::string said;
    for (const char c : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
        said += escape;
    }
    return said;
}

}  // namespace quoting

// `text` quoted as an error line says it, at most `most` columns of it
// (std::string::npos: all of it).
inline std::string quote(std::string_view text, std::size_t most = quoted_columns) {
    std::string said = "'";
    std::size_t columns = 0, at = 0;
    while (at < text.size()) {
        std::size_t length = quoting::utf8_length(text, at);
        std::string piece;
        std::size_t width = 0;
        const auto lead = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            length = 1;
            piece = quoting::escaped_bytes(text.substr(at, 1));
        } else if (lead == '\n') {
            piece = "\\n";
        } else if (lead == '\t') {
            piece = "\\t";
        } else if (lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
            // The C0 and C1 controls and DEL: a terminal acts on them.
            piece = quoting::escaped_bytes(text.substr(at, length));
        } else {
            piece = std::string(text.substr(at, length));
            width = 1;
        }
        if (width == 0) width = piece.size();
        if (most != std::string::npos && columns + width > most) break;
        said += piece;
        columns += width;
        at += length;
    }
    if (at < text.size()) said += "...";
    return said + "'";
}

}  // namespace kalvorin::front_ends
