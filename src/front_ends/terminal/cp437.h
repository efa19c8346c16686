// The text screen's characters as Unicode: code page 437 as the VGA's font
// draws it, the control characters 00h-1Fh and 7Fh included as the glyphs
// the font has for them (faces, card suits, arrows, the house).
#pragma once

#include <cstdint>
#include <string>

namespace kalvorin::front_ends {

// The Unicode code point the font's glyph for this character stands for.
// 00h and FFh, blank in the font, are a space and a no-break space.
char32_t cp437_to_unicode(std::uint8_t character);

// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kalvorin::front_ends
