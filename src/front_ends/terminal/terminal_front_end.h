// The terminal front end: the emulated PC on the real clock (the shared
// Pacer), its screen shown in the terminal by the writer, its keys from the
// terminal's bytes, its outputs and its end as every front end has them
// (RunOutputs). The --keys script's keys are typed beside the terminal's, as
// in the window (ScriptBesideUser).
//
// The emulated VGA refreshes on the real clock at 70.086 Hz, as in the
// window. Each time the emulated time enters a new refresh and the screen has
// changed, the screen as it then stands is handed to the writer, which
// encodes and writes it while the machine runs on. Between the program's
// looks at the hardware the front end sleeps in one place: until the
// program's deadline, the Esc key's timeout, a key or a signal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/run/frame_stats.h"
#include "front_ends/command_line/options.h"
#include "front_ends/run/pacer.h"
#include "front_ends/run/run_outputs.h"
#include "front_ends/run/screen_tracker.h"
#include "front_ends/run/script_beside_user.h"
#include "front_ends/terminal/terminal_input.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_session.h"
#include "front_ends/terminal/terminal_writer.h"
#include "pc_emulated/front_end.h"

namespace kalvorin::front_ends {

class TerminalFrontEnd final : public emulated::FrontEnd, public RunEnding {
public:
    TerminalFrontEnd(const Options& options, TerminalSession& session);

    // Opens the outputs the options ask for (before the terminal is taken).
    // Returns "" or an error message.
    Error open_outputs();

    // The machine has been switched on: its clock starts now, the writer
    // starts with `style` for a terminal of `geometry`, the script's keys of
    // frame 0 are typed, then the keys typed while the terminal was asked
    // about itself.
    void start(PictureStyle style, const std::vector<std::string>& environment, TerminalGeometry geometry,
               std::string_view early_input);

    std::int64_t now() override { return pacer_.now(); }
    void wait_until(std::int64_t deadline) override;
    void poll_input() override;
    void await_key() override;
    void text_screen_waits() override;
    void frame_written() override;
    [[noreturn]] void end_program(int code) override;

    // The writer stopped, the terminal given back, the held-back standard
    // output written.
    void put_back() override;
    void print_stats() override;

private:
    // Sleeps until the real clock reads `deadline` (nanoseconds), taking
    // keys and signals as they come; with `until_event`, returns once one came.
    void sleep_until(std::int64_t deadline, bool until_event);
    bool handle_wake(const TerminalSession::Events& events);
    void type(const std::vector<TerminalKey>& keys);

    void check_refresh() {
        if (emulated::refresh_index(pacer_.time()) != shown_refresh_) show_refresh();
    }
    void show_refresh();

    const Options& options_;
    TerminalSession& session_;
    RunOutputs outputs_;
    ScriptBesideUser script_;
    Pacer pacer_;
    FrameStats stats_;
    ScreenTracker tracker_{ScreenTracker::Settings{.text_pixels = false}};
    std::optional<TerminalWriter> writer_;
    TerminalGeometry geometry_{};

    static constexpr std::int64_t never = TerminalInput::never;
    TerminalInput input_;

    TerminalScreen screen_;
    std::int64_t shown_refresh_ = -1;
    bool redraw_ = true;
    std::uint64_t shown_frames_written_ = ~std::uint64_t{0};
};

}  // namespace kalvorin::front_ends
