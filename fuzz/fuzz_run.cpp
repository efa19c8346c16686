// Whole headless runs of the program on the emulated PC, with a key script
// made from the input: any keys at any frames, Ctrl-Break among them, floods
// that overrun the BIOS buffer, extended keys split across parts, and heaps
// just too small or just big enough for the back buffer.
//
// Input: one byte choosing the heap, then pairs (frames to wait, 0-7; key).
// Every run must end with one of the program's exit codes, leave the machine
// consistent for that ending, and give the same frames when run again.
#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "fuzz/fuzz_input.h"
#include "front_ends/headless/headless.h"
#include "pc_emulated/keys.h"
#include "pc_emulated/machine.h"

namespace {

using namespace kalvorin;
using namespace kalvorin::emulated;
using namespace kalvorin::front_ends;

struct Ended {
    int code;
};

class FuzzFrontEnd : public HeadlessFrontEnd {
public:
    using HeadlessFrontEnd::HeadlessFrontEnd;
    std::uint64_t checksum = 1469598103934665603ull;

    void frame_written() override {
        // A cheap fingerprint of every presented frame.
        for (std::size_t i = 0; i < machine.display_memory.size(); i += 61)
            checksum = (checksum ^ machine.display_memory[i]) * 1099511628211ull;
        HeadlessFrontEnd::frame_written();
    }

protected:
    [[noreturn]] void leave(int code) override { throw Ended{code}; }
};

const char* const key_names[] = {"Enter", "Space", "a", "Z", "F1", "Up", "Ctrl-C", "Esc", "Del", "Ctrl-Break"};

struct Outcome {
    int code;
    std::uint64_t frames;
    std::uint64_t checksum;
};

Outcome run(const std::vector<ScriptItem>& script, std::uint32_t heap) {
    FuzzFrontEnd front_end(script);
    power_on(front_end, heap);
    front_end.type_due_keys();
    int code = -1;
    try {
        run_demo();
        front_end.end_program(0);
    } catch (const Ended& ended) {
        code = ended.code;
    }
    return {code, front_end.frames_presented(), front_end.checksum};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return 0;
    fuzz::Input in(data, size);
    const std::uint8_t heap_choice = in.u8();
    const std::uint32_t heap = heap_choice == 1 ? 63999u : heap_choice == 2 ? 64000u : 600u * 1024u;

    std::vector<ScriptItem> script;
    std::uint64_t frame = 0;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        frame += in.u8() & 7;
        const std::uint8_t choice = in.u8();
        const std::string name = key_names[choice % (sizeof key_names / sizeof key_names[0])];
        if (name == "Ctrl-Break")
            script.push_back({frame, 0, true});
        else
            script.push_back({frame, *key_word_for_name(name), false});
    }

    const Outcome first = run(script, heap);
    switch (first.code) {
    case 0:  // the whole run: back in text mode with the heap whole again
        if (machine.video_mode != 0x03 || !machine.heap_blocks.empty()) fuzz::fail("exit 0 without the shutdown");
        if (heap < 64000) fuzz::fail("exit 0 without room for the back buffer");
        break;
    case 3:  // the script ran out while the program waited for a key
        break;
    case 203:
        if (heap >= 64000 || first.frames != 0) fuzz::fail("203 with room for the back buffer");
        break;
    case 255:
        if (keys_waiting() != 0) fuzz::fail("Ctrl-Break left keys in the buffer");
        break;
    default: fuzz::fail("exit code %d", first.code);
    }
    if (first.frames != machine.frames_written) fuzz::fail("frames presented and written differ");
    if (first.frames > frame + 2)
        fuzz::fail("%llu frames for a script that ends at %llu", static_cast<unsigned long long>(first.frames),
                   static_cast<unsigned long long>(frame));

    const Outcome second = run(script, heap);
    if (second.code != first.code || second.frames != first.frames || second.checksum != first.checksum)
        fuzz::fail("the same script ran differently");
    return 0;
}
