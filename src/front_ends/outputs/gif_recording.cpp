#include "front_ends/outputs/gif_recording.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "front_ends/outputs/output_file.h"

namespace kalvorin::front_ends {

namespace {

using emulated::dac_to_8bit;
using emulated::DacColour;
using emulated::dot_clock_hz;
using emulated::dots_per_refresh;
using emulated::Palette;

constexpr int width = 320, height = 200;

ColorMapObject* make_colour_map(const Palette& palette) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = dac_to_8bit(palette[static_cast<std::size_t>(i)].red);
        colours[i].Green = dac_to_8bit(palette[static_cast<std::size_t>(i)].green);
        colours[i].Blue = dac_to_8bit(palette[static_cast<std::size_t>(i)].blue);
    }
    return GifMakeMapObject(256, colours);
}

bool same_palette(const Palette& a, const Palette& b) {
    return std::memcmp(a.data(), b.data(), sizeof(DacColour) * a.size()) == 0;
}

// giflib's writer, which keeps the system's reason for a failed write.
struct GifSink {
    std::FILE* file = nullptr;
    int write_errno = 0;
};

int write_to_file(GifFileType* gif, const GifByteType* data, int length) {
    GifSink* sink = static_cast<GifSink*>(gif->UserData);
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), sink->file);
    if (written != static_cast<std::size_t>(length) && sink->write_errno == 0) sink->write_errno = errno;
    return static_cast<int>(written);
}

}  // namespace

std::int64_t centiseconds(std::int64_t dots) { return (dots * 100 + dot_clock_hz / 2) / dot_clock_hz; }

std::int64_t image_delay(std::int64_t shown, std::int64_t next) { return centiseconds(next) - centiseconds(shown); }

struct GifRecording::State {
    std::optional<std::string> path;
    OutputFile file;
    GifSink sink;
    GifFileType* gif = nullptr;  // opened with the first image
    Palette global{};

    // The kept frame waiting for the next one to tell its delay.
    bool have_pending = false;
    bool completed = false;  // the last image and the trailer are written
    std::vector<std::uint8_t> pending_pixels;
    Palette pending_palette{};
    std::int64_t pending_time = 0;
    std::int64_t first_time = 0;

    Error failed(const char* what) const {
        if (sink.write_errno != 0) return cannot_write(*path, std::strerror(sink.write_errno));
        return cannot_write(*path, std::string(what) + " (" + GifErrorString(gif->Error) + ")");
    }

    // The file's header: the screen with the first image's palette, looping for ever.
    Error start() {
        int error = 0;
        sink.file = file.stream();
        gif = EGifOpen(&sink, write_to_file, &error);
        if (gif == nullptr) return cannot_write(*path, GifErrorString(error));
        EGifSetGifVersion(gif, true);
        global = pending_palette;
        ColorMapObject* map = make_colour_map(global);
        const int ok = EGifPutScreenDesc(gif, width, height, 8, 0, map);
        GifFreeMapObject(map);
        if (ok != GIF_OK) return failed("screen");
        const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(gif, 3, loop) != GIF_OK ||
            EGifPutExtensionTrailer(gif) != GIF_OK)
            return failed("loop");
        return {};
    }

    // Writes the pending image, shown until `next_time`.
    Error write_pending(std::int64_t next_time) {
        if (gif == nullptr) {
            if (Error error = start()) return error;
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(image_delay(pending_time - first_time, next_time - first_time));
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
            return failed("delay");
        ColorMapObject* local = same_palette(pending_palette, global) ? nullptr : make_colour_map(pending_palette);
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            // giflib keeps a copy of the last image's own colours and drops it
            // unfreed when an image comes without: it is let go here.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        const int ok = EGifPutImageDesc(gif, 0, 0, width, height, false, local);
        if (local != nullptr) GifFreeMapObject(local);
        if (ok != GIF_OK) return failed("image");
        for (int row = 0; row < height; ++row)
            if (EGifPutLine(gif, pending_pixels.data() + row * width, width) != GIF_OK) return failed("pixels");
        return {};
    }

    void close_gif() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);  // frees it; the FILE stays ours
            gif = nullptr;
        }
    }
};

GifRecording::GifRecording() : state_(std::make_unique<State>()) {}
GifRecording::~GifRecording() { abort(); }

bool GifRecording::active() const { return state_->path.has_value(); }

Error GifRecording::open(const std::string& path, WhenBehind) {
    State& s = *state_;
    if (Error error = s.file.create(path)) return error;
    s.path = path;
    return {};
}

Error GifRecording::frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const Palette& palette) {
    State& s = *state_;
    if (!s.path || index % 2 != 0) return {};
    if (s.have_pending) {
        if (Error error = s.write_pending(time)) return error;
    } else {
        s.first_time = time;
    }
    s.pending_pixels.assign(pixels, pixels + width * height);
    s.pending_palette = palette;
    s.pending_time = time;
    s.have_pending = true;
    return {};
}

Error GifRecording::complete() {
    State& s = *state_;
    if (!s.path) return {};
    if (s.have_pending) {
        // The last frame stays up for the two refreshes of a kept frame.
        if (Error error = s.write_pending(s.pending_time + 2 * dots_per_refresh)) return error;
        s.have_pending = false;
    }
    if (s.gif == nullptr) return {};
    int error = 0;
    const int ok = EGifCloseFile(s.gif, &error);
    s.gif = nullptr;
    if (ok != GIF_OK) {
        if (s.sink.write_errno != 0) return cannot_write(*s.path, std::strerror(s.sink.write_errno));
        return cannot_write(*s.path, GifErrorString(error));
    }
    s.completed = true;
    return s.file.complete();
}

Error GifRecording::finish() {
    State& s = *state_;
    if (!s.path) return {};
    if (Error error = complete()) return error;
    if (s.completed) {
        if (Error failure = s.file.commit()) return failure;
    } else {
        s.file.discard();  // no frame came: no file
    }
    s.path.reset();
    s.completed = false;
    return {};
}

void GifRecording::abort() {
    State& s = *state_;
    s.close_gif();
    s.file.discard();
    s.path.reset();
    s.have_pending = false;
}

}  // namespace kalvorin::front_ends
