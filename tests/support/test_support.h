// A headless front end that unwinds instead of leaving the process, so a
// whole run can be examined in the test that started it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "front_ends/headless/headless.h"
#include "pc_emulated/machine.h"

namespace kalvorin::testing {

struct ProgramEnded {
    int code;
};

class TestFrontEnd : public front_ends::HeadlessFrontEnd {
public:
    using HeadlessFrontEnd::HeadlessFrontEnd;

protected:
    [[noreturn]] void leave(int code) override { throw ProgramEnded{code}; }
};

// Parses a key script that the test knows to be good.
std::vector<front_ends::ScriptItem> script(const std::string& text);

// Powers the machine on with this front end and runs the program to its end;
// returns the exit code.
int run_program(TestFrontEnd& front_end, std::uint32_t heap_bytes = 600 * 1024);

}  // namespace kalvorin::testing
