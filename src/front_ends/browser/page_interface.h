// The numbers the page's script and the WebAssembly agree on: what a key
// pressed on the page did, the modifier bits it is pressed with, and the
// sizes of what the script writes into the WebAssembly's memory or reads
// from it. The build writes them, with the study mode's names and limits
// (study_options.h), into the script's constants (tools/web/constants.sh:
// every `inline constexpr` here is one, a whole number as it is written),
// so that the script copies none of them by hand.
#pragma once

namespace kalvorin::front_ends {

// What kalvorin_key answers: what the key did.
inline constexpr int page_key_nothing = 0;     // nothing
inline constexpr int page_key_typed = 1;       // typed a key word
inline constexpr int page_key_break = 2;       // Ctrl-Break
inline constexpr int page_key_fullscreen = 3;  // full screen asked for (Alt+Enter)
inline constexpr int page_key_screenshot = 4;  // a screenshot asked for (Alt+S)
inline constexpr int page_key_paused = 5;      // the machine held (Pause)
inline constexpr int page_key_resumed = 6;     // the hold ended (the key went nowhere)
inline constexpr int page_key_record = 7;      // the page's recording to start or stop (Alt+R)

// The modifier word kalvorin_key is given: these bits.
inline constexpr unsigned page_shift = 1, page_ctrl = 2, page_alt = 4, page_caps_lock = 8, page_num_lock = 16;

// The most bytes of a key's code (KeyboardEvent.code) kalvorin_key takes.
inline constexpr int page_key_code_bytes = 32;

// The most bytes of a study key's name or the study's address settings
// that kalvorin_study_input holds.
inline constexpr int page_study_input_bytes = 256;

// How long a frame stayed shown while the study played, in refreshes: 1 to
// page_study_stay_buckets - 1, the last bucket for all longer ones
// (the stays of kalvorin_study_state).
inline constexpr int page_study_stay_buckets = 33;

}  // namespace kalvorin::front_ends
