// The text screen's characters against independent tables: the C library's
// own code page 437 (iconv's IBM437) for the printable characters, and the
// glyphs the PC's font draws for the control characters, as they are
// commonly listed.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "front_ends/terminal/cp437.h"

namespace kalvorin::front_ends {

namespace {

// One character of code page 437 as UTF-8, by iconv.
std::string iconv_cp437(unsigned char c) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no IBM437 in iconv)";
    char in[1] = {static_cast<char>(c)};
    char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 1, out_left = sizeof out;
    const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return "(iconv failed)";
    return std::string(out, sizeof out - out_left);
}

std::string utf8(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

TEST(Cp437, PrintableCharactersAreIconvsCodePage437) {
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F) continue;
        EXPECT_EQ(utf8(cp437_to_unicode(static_cast<std::uint8_t>(c))), iconv_cp437(static_cast<unsigned char>(c)))
            << "character " << std::hex << c;
    }
}

TEST(Cp437, ControlCharactersAreTheFontsGlyphs) {
    const char* glyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
                              "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(utf8(cp437_to_unicode(static_cast<std::uint8_t>(c))), glyphs[c]) << "character " << c;
    EXPECT_EQ(utf8(cp437_to_unicode(0x7F)), "⌂");
}

TEST(Cp437, Utf8HasEveryLength) {
    EXPECT_EQ(utf8(U'A'), "A");
    EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
    EXPECT_EQ(utf8(U'═'), "\xE2\x95\x90");
    EXPECT_EQ(utf8(U'\U0001FB00'), "\xF0\x9F\xAC\x80");
}

}  // namespace
}  // namespace kalvorin::front_ends
