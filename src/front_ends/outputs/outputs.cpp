#include "front_ends/outputs/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kalvorin::front_ends {

Error Outputs::open(OutputsAsked asked) {
    abort();
    if (asked.record) {
        if (asked.recording == nullptr) return Error("internal error: --record with nothing to write it");
        recording_ = std::move(asked.recording);
        if (Error error = recording_->open(*asked.record, asked.when_behind)) {
            recording_.reset();
            return error;
        }
    }
    // The files, then the frame folder: a refused file leaves no folder.
    if (asked.dump_text) {
        if (Error error = text_file_.create(*asked.dump_text)) {
            abort();
            return error;
        }
        text_path_ = *asked.dump_text;
    }
    if (asked.dump_frames) {
        if (Error error = frames_.open(*asked.dump_frames)) {
            abort();
            return error;
        }
    }
    return {};
}

Error Outputs::frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels,
                     const emulated::Palette& palette) {
    if (Error error = frames_.write(index, pixels, palette)) return error;
    if (recording_) return recording_->frame(index, time, pixels, palette);
    return {};
}

Error Outputs::text_screen(const emulated::Machine& m) {
    if (!text_path_) return {};
    (void)m;
    const std::vector<std::uint8_t> screen = emulated::text_screen_dump();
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
    // fails for want of room takes the others back with it. The recording
    // first: an MP4's last frames and its index are what is most likely to
    // want room.
    Error error;
    if (recording_) error = recording_->complete();
    if (!error && text_path_ && !text_.empty() &&
        std::fwrite(text_.data(), 1, text_.size(), text_file_.stream()) != text_.size())
        error = cannot_write(*text_path_, std::strerror(errno));
    if (!error && text_path_) error = text_file_.complete();
    if (!error && text_path_) error = text_file_.commit();
    if (!error && recording_) error = recording_->finish();
    if (error) {
        abort();
        return error;
    }
    text_path_.reset();
    text_.clear();
    recording_.reset();
    frames_.keep();
    return {};
}

void Outputs::abort() {
    if (recording_) recording_->abort();
    recording_.reset();
    text_file_.discard();
    text_path_.reset();
    text_.clear();
    // A failed run takes back the frames it wrote and the folders it made.
    frames_.roll_back();
}

}  // namespace kalvorin::front_ends
