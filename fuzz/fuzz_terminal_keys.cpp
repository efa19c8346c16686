// The terminal's key decoder with arbitrary bytes, split across reads in any
// way (the input's first eight bytes choose the splits and where the Esc
// timeout falls, the rest is what the terminal sends):
// - every split gives the keys that the bytes in one read give, and leaves
//   the same bytes held;
// - what is held never exceeds the decoder's bound, however long a string or
//   a control sequence goes on;
// - the timeout makes Esc of a lone Esc only, and of nothing held that does
//   not begin with Esc makes any key; after it nothing waits for it;
// - an operating-system command whose body is those bytes (without the bytes
//   that end one) types nothing, however it is split, and the key after it
//   arrives.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/terminal/terminal_keys.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"

namespace {

using kalvorin::front_ends::KeyDecoder;
using kalvorin::front_ends::TerminalKey;

// The splits: each read 1 to 64 bytes long, from a small generator seeded by the input.
class Splits {
public:
    explicit Splits(std::uint64_t seed) : state_(seed | 1) {}
    std::size_t next_length() { return static_cast<std::size_t>(next() % 64) + 1; }
    bool next_timeout() { return next() % 4 == 0; }

private:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::uint64_t state_;
};

KALVORIN_FUZZ_CHECK void check_bound(const KeyDecoder& decoder) {
    if (decoder.held().size() > KeyDecoder::max_pending) kalvorin::fuzz::fail("more held than the bound");
}

// Feeds `bytes` in the splits' reads; with `timeouts`, the Esc timeout falls
// between some of them, and what it makes of the held bytes is checked.
std::vector<TerminalKey> feed_split(KeyDecoder& decoder, std::string_view bytes, Splits splits, bool timeouts) {
    std::vector<TerminalKey> keys;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = std::min(splits.next_length(), bytes.size() - at);
        decoder.feed(bytes.substr(at, length), keys);
        at += length;
        check_bound(decoder);
        if (timeouts && splits.next_timeout() && decoder.pending()) {
            const std::string held(decoder.held());
            const std::size_t before = keys.size();
            decoder.timeout(keys);
            if (decoder.pending()) kalvorin::fuzz::fail("still held after the timeout");
            if (keys.size() > before + 1) kalvorin::fuzz::fail("the timeout typed more than one key");
            if (held[0] != '\x1b' && keys.size() != before) kalvorin::fuzz::fail("a key from bytes not begun by Esc");
            if (keys.size() > before && keys.back().word == 0x011B && held != "\x1b")
                kalvorin::fuzz::fail("Esc from held bytes that are not a lone Esc");
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalvorin::fuzz::Input input(data, size);
    std::uint64_t seed = 0;
    for (int i = 0; i < 4; ++i) seed = seed << 16 | input.u16();
    const std::size_t header = std::min<std::size_t>(size, 8);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + header, size - header);

    KeyDecoder whole;
    std::vector<TerminalKey> whole_keys;
    whole.feed(bytes, whole_keys);
    check_bound(whole);

    KeyDecoder split;
    const std::vector<TerminalKey> split_keys = feed_split(split, bytes, Splits(seed), false);
    if (split_keys != whole_keys) kalvorin::fuzz::fail("a split changed the keys");
    if (split.held() != whole.held()) kalvorin::fuzz::fail("a split changed what is held");

    KeyDecoder timed;
    feed_split(timed, bytes, Splits(seed), true);

    // The bytes as an OSC's body: nothing typed, then the key after it. Its
    // start and a byte of its body come in one read (Esc ] alone at the
    // timeout is Alt+]).
    std::string string;
    for (char c : bytes)
        if (c != '\a' && c != '\x1b' && c != '\x18' && c != '\x1a') string += c;
    string +=
        "\a"
        "a";
    KeyDecoder skipping;
    std::vector<TerminalKey> after;
    skipping.feed("\x1b]0", after);
    const std::vector<TerminalKey> rest = feed_split(skipping, string, Splits(seed ^ 0x5555), true);
    after.insert(after.end(), rest.begin(), rest.end());
    if (after.size() != 1 || after[0].word != 0x1E61)
        kalvorin::fuzz::fail("a string's body typed keys, or the key after it was lost");
    return 0;
}
