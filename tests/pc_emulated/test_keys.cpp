// The key table's one rule for the keystrokes the BIOS read drops, as every
// front end meets it through key_word().
#include <gtest/gtest.h>

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

// Interrupt 16h AH=00h/01h deliver the words up to scan code 84h and drop
// every word above it.
TEST(BiosRead, DeliversTheWordsUpToScanCode84hAndDropsTheRest) {
    const struct {
        KeyWord word;
        bool delivered;
    } cases[] = {
        {0x1E61, true},  {0x011B, true},  {0x3B00, true},  {0x7300, true},  {0x8300, true},  {0x8400, true},
        {0x0000, true},  {0x8500, false}, {0x8600, false}, {0x8C00, false}, {0x8D00, false}, {0x9100, false},
        {0x9200, false}, {0x9300, false}, {0x9400, false}, {0x9800, false}, {0xA500, false}, {0xFFFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(bios_read_delivers(c.word), c.delivered) << std::hex << c.word;
}

const PcKey& key(std::uint8_t scan) {
    const PcKey* found = key_by_scan(scan);
    EXPECT_NE(found, nullptr) << std::hex << int{scan};
    static const PcKey none{"", 0, 0, 0, 0, 0};
    return found != nullptr ? *found : none;
}

// The words of the US keyboard as the program reads them: the 101-key
// keyboard's own combinations give nothing, their 84-key neighbours their
// words.
TEST(BiosRead, KeyWordsLeaveOutWhatTheReadDrops) {
    const struct {
        const char* what;
        std::uint8_t scan;
        Modifier modifier;
        KeyWord expected;
    } cases[] = {
        {"Ctrl+Up", 0x48, Modifier::ctrl, 0},
        {"Ctrl+Down", 0x50, Modifier::ctrl, 0},
        {"Ctrl+Ins", 0x52, Modifier::ctrl, 0},
        {"Ctrl+Del", 0x53, Modifier::ctrl, 0},
        {"Ctrl+Tab", 0x0F, Modifier::ctrl, 0},
        {"Alt+Tab", 0x0F, Modifier::alt, 0},
        {"Alt+Left", 0x4B, Modifier::alt, 0},
        {"Alt+PgDn", 0x51, Modifier::alt, 0},
        {"F11", 0x57, Modifier::none, 0},
        {"Shift+F12", 0x58, Modifier::shift, 0},
        {"Ctrl+F11", 0x57, Modifier::ctrl, 0},
        {"Alt+F12", 0x58, Modifier::alt, 0},
        {"Ctrl+Left", 0x4B, Modifier::ctrl, 0x7300},
        {"Ctrl+Right", 0x4D, Modifier::ctrl, 0x7400},
        {"Ctrl+PgUp", 0x49, Modifier::ctrl, 0x8400},
        {"Ctrl+PgDn", 0x51, Modifier::ctrl, 0x7600},
        {"Up", 0x48, Modifier::none, 0x4800},
        {"Alt+F10", 0x44, Modifier::alt, 0x7100},
        {"Alt+=", 0x0D, Modifier::alt, 0x8300},
        {"Shift+Tab", 0x0F, Modifier::shift, 0x0F00},
    };
    for (const auto& c : cases) EXPECT_EQ(key_word(key(c.scan), c.modifier), c.expected) << c.what;

    // Whatever the key and the modifier, key_word gives no word the read drops.
    for (int k = 0; k < pc_key_count; ++k)
        for (const Modifier m : {Modifier::none, Modifier::shift, Modifier::ctrl, Modifier::alt})
            EXPECT_TRUE(bios_read_delivers(key_word(pc_keys[k], m))) << pc_keys[k].name;

    // Nor does the key script name one.
    EXPECT_FALSE(key_word_for_name("F11").has_value());
    EXPECT_FALSE(key_word_for_name("F12").has_value());
}

}  // namespace
}  // namespace kalvorin::front_ends
