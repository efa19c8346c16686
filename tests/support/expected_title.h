// The title screen as the program must leave it before its first key: twenty
// lines at the top of an 80x25 screen, the rest blank.
#pragma once

#include <string>

namespace kalvorin::testing {

inline constexpr const char* expected_title_lines[20] = {
    "      ****************************************************************",
    "      *                                                              *",
    "      *                           KALVORIN                           *",
    "      *                        by : Orvandelle                       *",
    "      *                                                              *",
    "      ****************************************************************",
    "",
    "",
    "      Hiya! ",
    "      Welcome to the Vantroke Programming Tips #3",
    "      This one is on 3D objects - starting out with the basics of 3D",
    "      programming.",
    "",
    "      This small demo contains two small parts. The first is a demo ",
    "      of the theory on face sorting and hidden face removal we learned",
    "      in the textfile.",
    "      The other part is a demo of the glenzing effect.",
    "      Press any key to change from the first to the second part..",
    "",
    "      Hit any key to start.....",
};

// The whole screen as 25 lines of 80 characters, each ending in a line feed.
inline std::string expected_title_screen() {
    std::string screen;
    for (int row = 0; row < 25; ++row) {
        std::string line = row < 20 ? expected_title_lines[row] : "";
        line.resize(80, ' ');
        screen += line + "\n";
    }
    return screen;
}

}  // namespace kalvorin::testing
