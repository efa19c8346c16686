#include "front_ends/command_line/script.h"

#include <algorithm>
#include <limits>

#include "front_ends/command_line/whole_number.h"
#include "front_ends/outputs/quoted.h"
#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// Any white space separates items: a script can come from a file.
constexpr std::string_view spaces = " \t\n\r\v\f";
bool is_space(char c) { return spaces.find(c) != std::string_view::npos; }

bool is_ctrl_break(std::string_view name) { return same_ignoring_case(name, "Ctrl-Break"); }

}  // namespace

Result<std::vector<ScriptItem>> parse_script(std::string_view text) {
    std::vector<ScriptItem> items;
    std::size_t position = 0;
    while (position < text.size()) {
        if (is_space(text[position])) {
            ++position;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(spaces, position), text.size());
        const std::string_view item = text.substr(position, end - position);
        position = end;

        const std::string said = "key script item " + quote(item);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return Error(said + " is not N:KEY");
        ScriptItem parsed{0, 0, false};
        const std::optional<std::uint64_t> frame =
            whole_number(item.substr(0, colon), std::numeric_limits<std::uint64_t>::max());
        if (!frame) return Error(said + " has a bad frame number");
        if (*frame > last_key_frame)
            return Error(said + " comes after frame " + std::to_string(last_key_frame) +
                         ", the last a key may wait for (a day of refreshes at 70.086 Hz)");
        parsed.frame = *frame;
        const std::string_view name = item.substr(colon + 1);
        if (is_ctrl_break(name)) {
            parsed.ctrl_break = true;
        } else if (auto key = key_word_for_name(name)) {
            parsed.key = *key;
        } else {
            return Error(said + " names an unknown key");
        }
        items.push_back(parsed);
    }
    // Typed in frame order; keys that share a frame in the order given.
    std::stable_sort(items.begin(), items.end(),
                     [](const ScriptItem& a, const ScriptItem& b) { return a.frame < b.frame; });
    return items;
}

}  // namespace kalvorin::front_ends
