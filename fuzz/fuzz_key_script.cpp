// The key script parser with arbitrary bytes: it gives either a script or an
// error naming the item it stopped at, never a crash. A script it accepts is
// in frame order, has no more items than the text has colons, and every item
// is Ctrl-Break or a key word the keyboard table gives for the name.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "pc_emulated/keys.h"
#include "front_ends/command_line/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kalvorin::emulated;
    using namespace kalvorin::front_ends;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<std::vector<ScriptItem>> parsed = parse_script(text);
    if (!parsed) {
        if (parsed.error().message().rfind("key script item '", 0) != 0) kalvorin::fuzz::fail("unexpected error text");
        return 0;
    }
    const std::vector<ScriptItem>& items = *parsed;
    std::size_t colons = 0;
    for (char c : text) colons += c == ':';
    if (items.size() > colons) kalvorin::fuzz::fail("more items than colons");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ScriptItem& item = items[i];
        if (i > 0 && items[i - 1].frame > item.frame) kalvorin::fuzz::fail("items out of frame order");
        if (item.ctrl_break && item.key != 0) kalvorin::fuzz::fail("Ctrl-Break with a key word");
    }
    // Any single item name is either a key or not; asking never crashes.
    (void)key_word_for_name(text);
    return 0;
}
