// The key script of the headless front end: "N:KEY" items separated by
// spaces; each key is typed once exactly N frames have been presented.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc_emulated/machine.h"

namespace kalvorin::host {

struct ScriptItem {
    std::uint64_t frame;  // typed once this many frames have been presented
    KeyWord key;
    bool ctrl_break;      // Ctrl-Break rather than a key word
};

struct ParsedScript {
    std::vector<ScriptItem> items;  // in the order they are typed
    std::string error;              // empty when the script is good
};

ParsedScript parse_script(std::string_view text);

}  // namespace kalvorin::host
