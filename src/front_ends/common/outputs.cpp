#include "front_ends/common/outputs.h"

#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kalvorin::host {

namespace fs = std::filesystem;

namespace {

std::string describe_errno() { return std::strerror(errno); }

// A file written under a temporary name beside its final name.
struct PendingFile {
    std::string final_path;
    std::string temp_path;
    FILE* file = nullptr;

    std::string create(const std::string& path) {
        final_path = path;
        // A device or a pipe (/dev/stdout, /dev/full) is written as it is:
        // there is nothing to rename onto it.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) return "cannot write '" + path + "': " + describe_errno();
            return {};
        }
        const fs::path p(path);
        const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
        std::string name = ".";
        name += p.filename().string();
        name += ".part-XXXXXX";
        const std::string pattern = (folder / name).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) return "cannot write '" + path + "': " + describe_errno();
        temp_path = buffer.data();
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            const std::string message = "cannot write '" + path + "': " + describe_errno();
            ::close(fd);
            discard();
            return message;
        }
        return {};
    }

    std::string commit() {
        if (file != nullptr) {
            const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
            const int saved = errno;
            const bool closed = std::fclose(file) == 0;
            file = nullptr;
            if (!flushed || !closed) {
                if (!flushed) errno = saved;
                const std::string message = "cannot write '" + final_path + "': " + describe_errno();
                discard();
                return message;
            }
        }
        if (temp_path.empty()) return {};
        // mkstemp made it private; give it the mode a new file would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp_path.c_str(), 0666 & ~mask);
        if (std::rename(temp_path.c_str(), final_path.c_str()) != 0) {
            const std::string message = "cannot write '" + final_path + "': " + describe_errno();
            discard();
            return message;
        }
        temp_path.clear();
        return {};
    }

    void discard() {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        if (!temp_path.empty()) std::remove(temp_path.c_str());
        temp_path.clear();
    }
};

std::string frame_name(std::uint64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(index));
    return name;
}

// Hundredths of a second in `dots` of the dot clock, rounded to nearest.
std::int64_t centiseconds(std::int64_t dots) { return (dots * 100 + dot_clock_hz / 2) / dot_clock_hz; }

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

int write_to_file(GifFileType* gif, const GifByteType* data, int length) {
    FILE* file = static_cast<FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(length), file));
}

}  // namespace

std::string write_indexed_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
                              const Palette& palette) {
    PendingFile out;
    if (std::string error = out.create(path); !error.empty()) return error;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    std::uint8_t colours[256 * 3];
    for (int i = 0; i < 256; ++i) {
        colours[i * 3 + 0] = dac_to_8bit(palette[static_cast<std::size_t>(i)].red);
        colours[i * 3 + 1] = dac_to_8bit(palette[static_cast<std::size_t>(i)].green);
        colours[i * 3 + 2] = dac_to_8bit(palette[static_cast<std::size_t>(i)].blue);
    }
    const int ok = png_image_write_to_stdio(&image, out.file, 0, pixels, width, colours);
    if (!ok) {
        const std::string message = "cannot write '" + path + "': " + image.message;
        out.discard();
        png_image_free(&image);
        return message;
    }
    return out.commit();
}

struct Outputs::State {
    std::optional<std::string> frame_folder;

    std::optional<std::string> text_path;
    std::vector<std::uint8_t> text;

    // The GIF: every other frame, each written once the next kept frame (or
    // the end) tells its delay.
    std::optional<std::string> gif_path;
    PendingFile gif_file;
    GifFileType* gif = nullptr;
    Palette gif_global{};
    bool have_pending = false;
    std::vector<std::uint8_t> pending_pixels;
    Palette pending_palette{};
    std::int64_t pending_time = 0;
    std::int64_t first_time = 0;

    std::string gif_error(const char* what) {
        return "cannot write '" + *gif_path + "': " + what + " (" + GifErrorString(gif->Error) + ")";
    }

    std::string write_gif_frame(std::int64_t next_time) {
        const std::int64_t delay = centiseconds(next_time - first_time) - centiseconds(pending_time - first_time);
        if (gif == nullptr) {
            int error = 0;
            gif = EGifOpen(gif_file.file, write_to_file, &error);
            if (gif == nullptr) return "cannot write '" + *gif_path + "': " + GifErrorString(error);
            EGifSetGifVersion(gif, true);
            gif_global = pending_palette;
            ColorMapObject* map = make_colour_map(gif_global);
            const int ok = EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
            GifFreeMapObject(map);
            if (ok != GIF_OK) return gif_error("screen");
            // Loop for ever.
            const GifByteType loop[3] = {1, 0, 0};
            if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
                EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
                EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
                return gif_error("loop");
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(delay);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
            return gif_error("delay");
        ColorMapObject* local = same_palette(pending_palette, gif_global) ? nullptr : make_colour_map(pending_palette);
        const int ok = EGifPutImageDesc(gif, 0, 0, 320, 200, false, local);
        if (local != nullptr) GifFreeMapObject(local);
        if (ok != GIF_OK) return gif_error("image");
        for (int row = 0; row < 200; ++row)
            if (EGifPutLine(gif, pending_pixels.data() + row * 320, 320) != GIF_OK) return gif_error("pixels");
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

Outputs::Outputs() : state_(std::make_unique<State>()) {}
Outputs::~Outputs() { abort(); }

bool Outputs::active() const { return state_->frame_folder || state_->text_path || state_->gif_path; }

std::string Outputs::open(const std::optional<std::string>& dump_frames, const std::optional<std::string>& dump_text,
                          const std::optional<std::string>& record) {
    State& s = *state_;
    if (dump_frames) {
        std::error_code error;
        fs::create_directories(*dump_frames, error);
        if (!fs::is_directory(*dump_frames))
            return "cannot write frames into '" + *dump_frames + "': " +
                   (error ? error.message() : std::string("not a folder"));
        if (::access(dump_frames->c_str(), W_OK | X_OK) != 0)
            return "cannot write frames into '" + *dump_frames + "': " + describe_errno();
        s.frame_folder = *dump_frames;
    }
    auto check_file = [](const std::string& path) -> std::string {
        std::error_code error;
        if (fs::is_directory(path, error)) return "cannot write '" + path + "': it is a folder";
        PendingFile probe;
        std::string message = probe.create(path);
        probe.discard();
        return message;
    };
    if (dump_text) {
        if (std::string error = check_file(*dump_text); !error.empty()) return error;
        s.text_path = *dump_text;
    }
    if (record) {
        if (fs::is_directory(*record)) return "cannot write '" + *record + "': it is a folder";
        if (std::string error = s.gif_file.create(*record); !error.empty()) return error;
        s.gif_path = *record;
    }
    return {};
}

std::string Outputs::frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels,
                           const Palette& palette) {
    State& s = *state_;
    if (s.frame_folder) {
        const std::string path = (fs::path(*s.frame_folder) / frame_name(index)).string();
        if (std::string error = write_indexed_png(path, pixels, 320, 200, palette); !error.empty()) return error;
    }
    if (s.gif_path && index % 2 == 0) {
        if (s.have_pending) {
            if (std::string error = s.write_gif_frame(time); !error.empty()) return error;
        } else {
            s.first_time = time;
        }
        s.pending_pixels.assign(pixels, pixels + 64000);
        s.pending_palette = palette;
        s.pending_time = time;
        s.have_pending = true;
    }
    return {};
}

std::string Outputs::text_screen(const Machine& m) {
    State& s = *state_;
    if (!s.text_path) return {};
    (void)m;
    const std::vector<std::uint8_t> screen = text_screen_dump();
    s.text.insert(s.text.end(), screen.begin(), screen.end());
    return {};
}

std::string Outputs::finish() {
    State& s = *state_;
    if (s.text_path) {
        PendingFile out;
        if (std::string error = out.create(*s.text_path); !error.empty()) return error;
        if (!s.text.empty() && std::fwrite(s.text.data(), 1, s.text.size(), out.file) != s.text.size()) {
            const std::string message = "cannot write '" + *s.text_path + "': " + describe_errno();
            out.discard();
            return message;
        }
        if (std::string error = out.commit(); !error.empty()) return error;
        s.text_path.reset();
    }
    if (s.gif_path) {
        if (s.have_pending) {
            // The last frame stays up for the two refreshes of a kept frame.
            if (std::string error = s.write_gif_frame(s.pending_time + 2 * dots_per_refresh); !error.empty())
                return error;
        }
        if (s.gif == nullptr) {
            // No frame was presented: there is no picture to keep.
            s.gif_file.discard();
        } else {
            int error = 0;
            const int ok = EGifCloseFile(s.gif, &error);
            s.gif = nullptr;
            if (ok != GIF_OK) return "cannot write '" + *s.gif_path + "': " + GifErrorString(error);
            if (std::string message = s.gif_file.commit(); !message.empty()) return message;
        }
        s.gif_path.reset();
    }
    s.frame_folder.reset();
    return {};
}

void Outputs::abort() {
    State& s = *state_;
    s.close_gif();
    s.gif_file.discard();
    s.gif_path.reset();
    s.text_path.reset();
    s.frame_folder.reset();
}

}  // namespace kalvorin::host
