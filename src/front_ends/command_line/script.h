// The key script: "N:KEY" items separated by white space (spaces, tabs, line
// ends); each key is typed once exactly N frames have been presented. Key
// names are the same in any case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// The last frame a key may wait for: a day of the VGA's refreshes
// (86,400 s x 25,175,000 dots a second / 359,200 dots a refresh). A key
// due later would keep a headless run, which never sleeps, going for
// days of work (and --dump-frames filling the disk) before it came.
inline constexpr std::uint64_t last_key_frame =
    static_cast<std::uint64_t>(86'400 * emulated::dot_clock_hz / emulated::dots_per_refresh);
static_assert(last_key_frame == 6'055'456);

struct ScriptItem {
    std::uint64_t frame;  // typed once this many frames have been presented
    emulated::KeyWord key;
    bool ctrl_break;  // Ctrl-Break rather than a key word
};

// The items in the order they are typed, or the line that refuses the
// first bad one ("key script item '...' ...": not N:KEY, N not a number or
// past last_key_frame, KEY unknown).
Result<std::vector<ScriptItem>> parse_script(std::string_view text);

// Types a script's keys into the machine as frames are presented.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptItem> items) : items_(std::move(items)) {}

    // Types every key that is due once `frames` frames have been presented.
    // (Here rather than in script.cpp, so that parsing a script needs no machine.)
    void type_due(std::uint64_t frames) {
        while (next_ < items_.size() && items_[next_].frame <= frames) {
            const ScriptItem& item = items_[next_++];
            if (item.ctrl_break)
                emulated::ctrl_break();
            else
                emulated::type_key(item.key);
        }
    }

    bool finished() const { return next_ >= items_.size(); }

private:
    std::vector<ScriptItem> items_;
    std::size_t next_ = 0;
};

}  // namespace kalvorin::front_ends
