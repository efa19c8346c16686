// The command line with arbitrary arguments (the input split at NUL bytes):
// it gives either options or a usage error, never a crash, and the options it
// accepts are within their documented ranges.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pc_emulated/machine.h"
#include "front_ends/command_line/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kalvorin::emulated;
    using namespace kalvorin::front_ends;
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const Result<Options> parsed = parse_options(arguments);
    if (!parsed) return 0;
    const Options& o = *parsed;
    if (o.heap_bytes > max_heap_bytes) kalvorin::fuzz::fail("heap above the limit");
    if (o.scale < 0 || o.scale > 16) kalvorin::fuzz::fail("scale out of range");
    if ((o.dump_frames && o.dump_frames->empty()) || (o.dump_text && o.dump_text->empty()) ||
        (o.record && o.record->empty()))
        kalvorin::fuzz::fail("an empty output path accepted");
    if (!o.keys && o.script.size() != 3) kalvorin::fuzz::fail("the default script is not the three keys");
    return 0;
}
