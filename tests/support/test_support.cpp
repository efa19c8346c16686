#include "support/test_support.h"

#include <gtest/gtest.h>

#include "front_ends/command_line/script.h"

namespace kalvorin::testing {

std::vector<front_ends::ScriptItem> script(const std::string& text) {
    front_ends::Result<std::vector<front_ends::ScriptItem>> parsed = front_ends::parse_script(text);
    EXPECT_FALSE(parsed.error()) << text << ": " << parsed.error().message();
    return parsed ? *parsed : std::vector<front_ends::ScriptItem>{};
}

int run_program(TestFrontEnd& front_end, std::uint32_t heap_bytes) {
    emulated::power_on(front_end, heap_bytes);
    front_end.type_due_keys();
    try {
        run_demo();
        // A normal return from run_demo ends the program with code 0.
        front_end.end_program(0);
    } catch (const ProgramEnded& ended) {
        return ended.code;
    }
    return -1;  // end_program never returns
}

}  // namespace kalvorin::testing
