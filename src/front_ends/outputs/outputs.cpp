#include "front_ends/outputs/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

Error Outputs::open(const std::optional<std::string>& dump_frames, const std::optional<std::string>& dump_text,
                    const std::optional<std::string>& record) {
    // The files first, the frame folder last: a refused file leaves no folder.
    if (dump_text) {
        if (Error error = text_file_.create(*dump_text)) return error;
        text_path_ = *dump_text;
    }
    if (record) {
        if (Error error = recording_.open(*record)) {
            abort();
            return error;
        }
    }
    if (dump_frames) {
        if (Error error = frames_.open(*dump_frames)) {
            abort();
            return error;
        }
    }
    return {};
}

Error Outputs::frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const Palette& palette) {
    if (Error error = frames_.write(index, pixels, palette)) return error;
    return recording_.frame(index, time, pixels, palette);
}

Error Outputs::text_screen(const Machine& m) {
    if (!text_path_) return {};
    (void)m;
    const std::vector<std::uint8_t> screen = text_screen_dump();
    if (text_file_.straight()) {
        // A pipe or a terminal gets each screen as the program shows it.
        if (std::fwrite(screen.data(), 1, screen.size(), text_file_.stream()) != screen.size() ||
            std::fflush(text_file_.stream()) != 0)
            return cannot_write(*text_path_, std::strerror(errno));
        return {};
    }
    text_.insert(text_.end(), screen.begin(), screen.end());
    return {};
}

Error Outputs::finish() {
    // Every file is completed before any is put in place, so that one that
    // fails for want of room takes the others back with it.
    Error error;
    if (text_path_ && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), text_file_.stream()) != text_.size())
        error = cannot_write(*text_path_, std::strerror(errno));
    if (!error && text_path_) error = text_file_.complete();
    if (!error) error = recording_.complete();
    if (!error && text_path_) error = text_file_.commit();
    if (!error) error = recording_.finish();
    if (error) {
        abort();
        return error;
    }
    text_path_.reset();
    frames_.keep();
    return {};
}

void Outputs::abort() {
    recording_.abort();
    text_file_.discard();
    text_path_.reset();
    // A failed run takes back the frames it wrote and the folders it made.
    frames_.roll_back();
}

}  // namespace kalvorin::front_ends
