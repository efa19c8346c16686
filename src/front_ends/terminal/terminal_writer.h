// The terminal's writer: a thread that encodes the screens handed to it (the
// text cells as characters, the frames through the picture encoder) and
// writes them to the terminal.
//
// The hand-over holds one screen: the writer takes the newest when it has
// written the one before, and a frame not yet taken when the next screen
// comes is dropped (and counted), so a slow terminal or link never slows the
// emulated machine. A redraw asked for by a dropped screen is kept for the
// one that replaces it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/run/run_stats.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_text.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// What the screen shows at one refresh, as the writer is handed it.
struct TerminalScreen {
    bool graphics = false;
    std::array<std::uint8_t, 64000> memory{};  // graphics: the display memory, and its colours
    ColourLookup colours{};
    // text: the cells, the cursor
    std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows> text{};
    int cursor_column = 0, cursor_row = 0;
    TerminalGeometry geometry{};
    bool redraw = false;  // the terminal was cleared or resized: everything again
    // Graphics: the frame's number (the program's frames written when it was
    // taken; 0 before the first). A redraw hands the same frame over again;
    // it is counted once, and frame 0 not at all.
    std::uint64_t frame = 0;
};

class TerminalWriter {
public:
    // Writes to `output` (a non-blocking descriptor) screens in `style`;
    // `environment` names the terminal for libchafa. A write that fails
    // ends the writer and calls `on_failure` (on the writer's thread).
    TerminalWriter(PictureStyle style, const std::vector<std::string>& environment, int output,
                   std::function<void()> on_failure);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    void start();

    // Hands over the screen; one not yet taken is dropped for it.
    void submit(const TerminalScreen& screen);

    // Ends the writer, breaking off a write in progress. Once is enough.
    void stop();

    // The error that ended the writer ("" while it writes).
    std::string error();

    struct Stats {
        std::uint64_t frames_shown = 0;     // frames written whole (a frame drawn again once; frame 0 not)
        std::uint64_t frames_dropped = 0;   // frames replaced by another before the writer took them
        std::uint64_t screens_written = 0;  // screens (frames and text) written whole
        std::uint64_t bytes = 0;            // bytes the terminal took
        Cost encode, write;                 // per screen taken
    };
    Stats stats();

    const PictureStyle& style() const { return encoder_.style(); }

private:
    void run();
    // Writes everything, waiting for the terminal to take it; false when
    // stopped or failed first.
    bool write_out(const std::string& data);
    bool fail(const char* what);

    PictureEncoder encoder_;
    TextPainter painter_;
    int output_;
    std::function<void()> on_failure_;
    std::thread thread_;
    int stop_pipe_[2] = {-1, -1};

    std::mutex mutex_;
    std::condition_variable ready_;
    TerminalScreen pending_;
    bool has_pending_ = false;
    bool stopping_ = false;
    std::string error_;
    Stats stats_;
    std::uint64_t last_frame_shown_ = ~std::uint64_t{0};
};

}  // namespace kalvorin::front_ends
