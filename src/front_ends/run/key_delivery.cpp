#include "front_ends/run/key_delivery.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

Delivered deliver_key_press(const KeyPress& press, bool repeat) {
    const KeyAction action = translate_key_press(press);
    if (machine_held() && ends_hold(press, action)) {
        if (repeat) return Delivered::nothing;
        return keystroke_ends_hold() ? Delivered::hold_ended : Delivered::nothing;
    }
    switch (action.action) {
    case KeyAction::Action::type: type_key(action.word); return Delivered::typed;
    case KeyAction::Action::ctrl_break: return deliver_ctrl_break();
    case KeyAction::Action::pause:
        if (repeat) return Delivered::nothing;
        press_pause();
        return Delivered::paused;
    case KeyAction::Action::toggle_fullscreen: return repeat ? Delivered::nothing : Delivered::toggle_fullscreen;
    case KeyAction::Action::screenshot: return repeat ? Delivered::nothing : Delivered::screenshot;
    case KeyAction::Action::none: break;
    }
    return Delivered::nothing;
}

Delivered deliver_key_word(KeyWord word) {
    if (machine_held()) return keystroke_ends_hold() ? Delivered::hold_ended : Delivered::nothing;
    type_key(word);
    return Delivered::typed;
}

Delivered deliver_ctrl_break() {
    ctrl_break();
    return Delivered::ctrl_break;
}

}  // namespace kalvorin::front_ends
