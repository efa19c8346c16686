/*
 * Finds a key's command by scanning the table in order: the first row whose key and Shift need
 * both match decides.
 */
#include "front_ends/window/study_window_keys.h"

namespace kalvorin::front_ends {

std::optional<StudyKeyCommand> study_key_command(SDL_Keycode key, std::uint16_t modifiers, bool repeat) {
    if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return std::nullopt;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    for (const StudyWindowKey& entry : study_window_keys) {
        if (entry.key != key) continue;
        if ((entry.shift == StudyShift::with && !shift) || (entry.shift == StudyShift::without && shift)) continue;
        // A held Space ends here with no command, so one press gives play_pause once.
        if (repeat && !entry.repeats) return std::nullopt;
        return StudyKeyCommand{entry.command, entry.digit};
    }
    return std::nullopt;
}

}  // namespace kalvorin::front_ends
