// The terminal's keyboard: the bytes a terminal sends for its keys, in the
// encodings of xterm, the VT220 and the Linux console, as the BIOS key words
// of a US PC keyboard (from the key table in keys.h).
//
// A lone Esc and the start of an escape sequence begin alike: an Esc that no
// byte follows within a short time (the front end's timeout) is the Esc key.
// Nothing else the timeout finds held becomes Esc: an Esc and one byte is
// that byte with Alt (as Meta sends it), the start of a character beyond
// ASCII is no key. Answers to the front end's queries and other strings the
// terminal sends (device attributes, graphics replies) are recognised and
// skipped: a string (DCS, OSC, APC, PM, SOS) to its end however long it is
// and however slowly it comes, counted rather than kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

struct TerminalKey {
    enum class Kind { word, ctrl_break };
    Kind kind = Kind::word;
    emulated::KeyWord word = 0;
    // Shift was held (xterm's modifier parameter says so): the BIOS gives
    // Shift with a cursor key the plain key's word, the study mode tells them apart.
    bool shift = false;
    bool operator==(const TerminalKey&) const = default;
};

// The byte that is Ctrl-Break: Ctrl-\ (FS, which a terminal in its usual mode
// would turn into SIGQUIT).
inline constexpr char ctrl_break_byte = 0x1C;

class KeyDecoder {
public:
    // Decodes what the terminal sent, which may end in the middle of a
    // sequence (the rest comes with the next read). Appends the keys.
    void feed(std::string_view bytes, std::vector<TerminalKey>& keys);

    // The most bytes held for a control sequence that has not ended: the
    // rest of a longer one is skipped to its final byte, not kept.
    static constexpr std::size_t max_pending = 256;

    // An incomplete sequence is waiting for more bytes, and the timeout
    // decides what it was (a string's body being skipped waits for nothing).
    bool pending() const { return !buffer_.empty(); }

    // The bytes held (at most max_pending).
    std::string_view held() const { return buffer_; }

    // No more bytes came within the timeout: a lone Esc is the Esc key; an
    // Esc and one byte that could begin a sequence is that byte with Alt; a
    // control sequence cut short is skipped to its final byte when the rest
    // comes; the start of a character beyond ASCII is nothing.
    void timeout(std::vector<TerminalKey>& keys);

private:
    // What is being skipped, a byte at a time, without keeping it.
    enum class Skip {
        none,
        string,         // a string's body, to BEL or ST (Esc \)
        string_escape,  // an Esc in a string's body: ST, or the string ends there and the Esc begins anew
        control,        // a control sequence's parameters, to its final byte
    };

    // Takes `c` into what is skipped: false when `c` is not part of it (the
    // skip has ended before it, and it is decoded as it comes).
    bool skip(char c);
    // Decodes what the buffer holds from its start, as far as it is complete.
    void decode(std::vector<TerminalKey>& keys);
    // Decodes from the start of `bytes`: the bytes used (0: incomplete).
    std::size_t decode_one(std::string_view bytes, std::vector<TerminalKey>& keys);

    std::string buffer_;
    Skip skip_ = Skip::none;
};

}  // namespace kalvorin::front_ends

namespace kalvorin::front_ends {

// What a terminal answered to the front end's start-up queries: device
// attributes (CSI c: parameter 4 means sixel graphics), the cell's size in
// pixels (CSI 16 t), the kitty graphics protocol's query, the terminal's
// name and version (CSI > q: tmux names itself), synchronized updates (the
// mode query DECRQM for mode 2026), whether it takes 24-bit colours
// (XTGETTCAP's answer for RGB or Tc: DCS 1 + r NAME[=VALUE] ST) and, inside tmux, what the terminal
// outside it answered through tmux's passthrough: its kitty query (number
// 32) and its status report (CSI 5 n), which comes after it.
struct TerminalAnswers {
    bool device_attributes = false;  // the answer to CSI c came (it comes last)
    bool sixel = false;
    bool kitty = false;
    int cell_width = 0, cell_height = 0;  // 0: not told
    bool tmux = false;
    bool synchronized_output = false;  // mode 2026 is known (set or reset)
    bool outer_kitty = false;          // the kitty query's OK through tmux
    bool outer_answered = false;       // the status report through tmux came
    bool direct_colour = false;        // XTGETTCAP: the terminal has RGB or Tc (24-bit colour)
};
TerminalAnswers parse_answers(std::string_view bytes);

}  // namespace kalvorin::front_ends
