// The key script of a run on the real clock (the window, the terminal):
// --keys's keys, typed beside the user's own, each once the program has
// written the frames its item names. Without --keys, none: the default
// script is the headless run's, which has no user at the keyboard.
#pragma once

#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

class ScriptBesideUser {
public:
    explicit ScriptBesideUser(const Options& options)
        : player_(options.keys ? options.script : std::vector<ScriptItem>{}) {}

    // Types the keys that are due: once the machine is on (the items of frame
    // 0, before the program starts), and after each frame the program writes.
    void type_due() { player_.type_due(emulated::machine.frames_written); }

private:
    ScriptPlayer player_;
};

}  // namespace kalvorin::front_ends
