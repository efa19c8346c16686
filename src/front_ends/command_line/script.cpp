#include "front_ends/command_line/script.h"

#include <algorithm>

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

bool parse_frame_number(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// Any white space separates items: a script can come from a file.
constexpr std::string_view spaces = " \t\n\r\v\f";
bool is_space(char c) { return spaces.find(c) != std::string_view::npos; }

bool is_ctrl_break(std::string_view name) { return same_ignoring_case(name, "Ctrl-Break"); }

}  // namespace

ParsedScript parse_script(std::string_view text) {
    ParsedScript result;
    std::size_t position = 0;
    while (position < text.size()) {
        if (is_space(text[position])) {
            ++position;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(spaces, position), text.size());
        const std::string_view item = text.substr(position, end - position);
        position = end;

        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            result.error = "key script item '" + std::string(item) + "' is not N:KEY";
            return result;
        }
        ScriptItem parsed{0, 0, false};
        if (!parse_frame_number(item.substr(0, colon), parsed.frame)) {
            result.error = "key script item '" + std::string(item) + "' has a bad frame number";
            return result;
        }
        const std::string_view name = item.substr(colon + 1);
        if (is_ctrl_break(name)) {
            parsed.ctrl_break = true;
        } else if (auto key = key_word_for_name(name)) {
            parsed.key = *key;
        } else {
            result.error = "key script item '" + std::string(item) + "' names an unknown key";
            return result;
        }
        result.items.push_back(parsed);
    }
    // Typed in frame order; keys that share a frame in the order given.
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const ScriptItem& a, const ScriptItem& b) { return a.frame < b.frame; });
    return result;
}

}  // namespace kalvorin::front_ends
