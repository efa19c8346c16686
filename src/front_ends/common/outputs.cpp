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

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace fs = std::filesystem;

namespace {

std::string describe_errno() { return std::strerror(errno); }

// How an output is named in messages: its path, or standard output for "-".
std::string output_label(const std::string& path) {
    return path == standard_output_name ? std::string("standard output") : "'" + path + "'";
}

std::string cannot_write(const std::string& path, const std::string& reason) {
    return "cannot write " + output_label(path) + ": " + reason;
}

// Where the bytes of an output named `path` go: through its symbolic links
// to the file they point to. A device, a pipe or a terminal is written as it
// is (`straight`), and so is a process's open file named under /proc (as
// /dev/stdout is): there is no folder to put a temporary file in.
struct Destination {
    std::string path;
    bool straight = false;
    std::string error;  // the system's reason it cannot be written
};

// Whether a link lies in /proc (whatever the way there: /dev/fd is
// /proc/self/fd), where a link names a process's open file.
bool in_proc(const std::string& link) {
    const fs::path folder = fs::path(link).parent_path();
    std::error_code error;
    const std::string real = fs::canonical(folder.empty() ? fs::path(".") : folder, error).string();
    return !error && (real == "/proc" || real.rfind("/proc/", 0) == 0);
}

Destination destination_of(const std::string& path) {
    Destination d;
    d.path = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(d.path.c_str(), &info) != 0) {
            if (errno != ENOENT) d.error = describe_errno();
            return d;  // a new file (or a folder that is missing, which creating it tells)
        }
        if (S_ISDIR(info.st_mode)) {
            d.error = "it is a folder";
            return d;
        }
        if (!S_ISLNK(info.st_mode)) {
            d.straight = !S_ISREG(info.st_mode);
            return d;
        }
        if (in_proc(d.path)) {
            d.straight = true;
            return d;
        }
        if (links == 40) {
            d.error = std::strerror(ELOOP);
            return d;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(d.path, error);
        if (error) {
            d.error = error.message();
            return d;
        }
        d.path = (target.is_absolute() ? target : fs::path(d.path).parent_path() / target).string();
    }
}

// An output file: a regular file is written under a temporary name beside
// the file it ends up as and renamed when complete; anything else (standard
// output, a device, a pipe) is written straight.
struct PendingFile {
    std::string name;        // as asked for
    std::string final_path;  // the file it ends up as (a link's target)
    std::string temp_path;   // empty when written straight
    FILE* file = nullptr;
    bool standard_output = false;

    std::string create(const std::string& path) {
        name = path;
        if (path == standard_output_name) {
            file = stdout;
            standard_output = true;
            return {};
        }
        const Destination destination = destination_of(path);
        if (!destination.error.empty()) return cannot_write(path, destination.error);
        final_path = destination.path;
        if (destination.straight) {
            file = std::fopen(final_path.c_str(), "wb");
            if (file == nullptr) return cannot_write(path, describe_errno());
            return {};
        }
        const fs::path p(final_path);
        const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
        std::string temp_name = ".";
        temp_name += p.filename().string();
        temp_name += ".part-XXXXXX";
        const std::string pattern = (folder / temp_name).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) return cannot_write(path, describe_errno());
        temp_path = buffer.data();
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            const std::string message = cannot_write(path, describe_errno());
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
            const bool closed = standard_output || std::fclose(file) == 0;
            file = nullptr;
            if (!flushed || !closed) {
                if (!flushed) errno = saved;
                const std::string message = cannot_write(name, describe_errno());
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
            const std::string message = cannot_write(name, describe_errno());
            discard();
            return message;
        }
        temp_path.clear();
        return {};
    }

    // Written straight: what is written arrives at once, and cannot be taken back.
    bool straight() const { return file != nullptr && temp_path.empty(); }

    void discard() {
        if (file != nullptr && !standard_output) std::fclose(file);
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

// giflib's writer, which keeps the system's reason for a failed write.
struct GifSink {
    FILE* file = nullptr;
    int write_errno = 0;
};

int write_to_file(GifFileType* gif, const GifByteType* data, int length) {
    GifSink* sink = static_cast<GifSink*>(gif->UserData);
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), sink->file);
    if (written != static_cast<std::size_t>(length) && sink->write_errno == 0) sink->write_errno = errno;
    return static_cast<int>(written);
}

bool is_frame_name(const std::string& name) {
    // frame-NNNNN.png, five digits or more.
    constexpr std::size_t prefix = 6, suffix = 4;
    if (name.size() < prefix + 5 + suffix || name.rfind("frame-", 0) != 0 ||
        name.compare(name.size() - suffix, suffix, ".png") != 0)
        return false;
    for (std::size_t i = prefix; i < name.size() - suffix; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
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
    errno = 0;
    const int ok = png_image_write_to_stdio(&image, out.file, 0, pixels, width, colours);
    if (!ok) {
        // A failed write has the system's reason; anything else, libpng's.
        const bool write_failed = std::ferror(out.file) != 0 && errno != 0;
        const std::string message = cannot_write(path, write_failed ? describe_errno() : std::string(image.message));
        out.discard();
        png_image_free(&image);
        return message;
    }
    return out.commit();
}

struct Outputs::State {
    std::optional<std::string> frame_folder;
    // The folders the run created for the frames, innermost first, and the
    // frames it wrote: what a failed run takes away again.
    std::vector<fs::path> created_folders;
    bool wrote_frames = false;
    std::uint64_t first_frame = 0, last_frame = 0;

    std::optional<std::string> text_path;
    PendingFile text_file;
    std::vector<std::uint8_t> text;

    // The GIF: every other frame, each written once the next kept frame (or
    // the end) tells its delay.
    std::optional<std::string> gif_path;
    PendingFile gif_file;
    GifSink gif_sink;
    GifFileType* gif = nullptr;
    Palette gif_global{};
    bool have_pending = false;
    std::vector<std::uint8_t> pending_pixels;
    Palette pending_palette{};
    std::int64_t pending_time = 0;
    std::int64_t first_time = 0;

    std::string gif_error(const char* what) {
        if (gif_sink.write_errno != 0) return cannot_write(*gif_path, std::strerror(gif_sink.write_errno));
        return cannot_write(*gif_path, std::string(what) + " (" + GifErrorString(gif->Error) + ")");
    }

    std::string open_frame_folder(const std::string& folder);

    std::string write_gif_frame(std::int64_t next_time) {
        const std::int64_t delay = centiseconds(next_time - first_time) - centiseconds(pending_time - first_time);
        if (gif == nullptr) {
            int error = 0;
            gif_sink.file = gif_file.file;
            gif = EGifOpen(&gif_sink, write_to_file, &error);
            if (gif == nullptr) return cannot_write(*gif_path, GifErrorString(error));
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

std::string Outputs::State::open_frame_folder(const std::string& folder) {
    const auto refuse = [&](const std::string& reason) {
        return "cannot write frames into '" + folder + "': " + reason;
    };
    // The folders that are missing, innermost first.
    std::error_code error;
    fs::path missing = fs::path(folder).lexically_normal();
    if (!missing.has_filename()) missing = missing.parent_path();
    while (!missing.empty() && !fs::exists(fs::symlink_status(missing, error))) {
        created_folders.push_back(missing);
        if (missing == missing.parent_path()) break;
        missing = missing.parent_path();
    }
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) return refuse(error ? error.message() : std::string("not a folder"));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(describe_errno());
    // Frames of an earlier run would be taken for this run's: the folder must
    // hold none.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (is_frame_name(entry->path().filename().string()))
            return refuse("it holds the frame-NNNNN.png files of an earlier run; remove them or name another folder");
    if (error) return refuse(error.message());
    frame_folder = folder;
    return {};
}

Outputs::Outputs() : state_(std::make_unique<State>()) {}
Outputs::~Outputs() { abort(); }

bool Outputs::active() const { return state_->frame_folder || state_->text_path || state_->gif_path; }

std::string Outputs::open(const std::optional<std::string>& dump_frames, const std::optional<std::string>& dump_text,
                          const std::optional<std::string>& record) {
    State& s = *state_;
    // The files first, the frame folder last: a refused file leaves no folder.
    if (dump_text) {
        if (std::string error = s.text_file.create(*dump_text); !error.empty()) return error;
        s.text_path = *dump_text;
    }
    if (record) {
        if (std::string error = s.gif_file.create(*record); !error.empty()) {
            abort();
            return error;
        }
        s.gif_path = *record;
    }
    if (dump_frames) {
        if (std::string error = s.open_frame_folder(*dump_frames); !error.empty()) {
            abort();
            return error;
        }
    }
    return {};
}

std::string Outputs::frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const Palette& palette) {
    State& s = *state_;
    if (s.frame_folder) {
        const std::string path = (fs::path(*s.frame_folder) / frame_name(index)).string();
        if (std::string error = write_indexed_png(path, pixels, 320, 200, palette); !error.empty()) return error;
        if (!s.wrote_frames) s.first_frame = index;
        s.wrote_frames = true;
        s.last_frame = index;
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
    if (s.text_file.straight()) {
        // A pipe or a terminal gets each screen as the program shows it.
        if (std::fwrite(screen.data(), 1, screen.size(), s.text_file.file) != screen.size() ||
            std::fflush(s.text_file.file) != 0)
            return cannot_write(*s.text_path, describe_errno());
        return {};
    }
    s.text.insert(s.text.end(), screen.begin(), screen.end());
    return {};
}

std::string Outputs::finish() {
    State& s = *state_;
    if (s.text_path) {
        if (!s.text.empty() && std::fwrite(s.text.data(), 1, s.text.size(), s.text_file.file) != s.text.size()) {
            const std::string message = cannot_write(*s.text_path, describe_errno());
            s.text_file.discard();
            return message;
        }
        if (std::string error = s.text_file.commit(); !error.empty()) return error;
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
            if (ok != GIF_OK) {
                if (s.gif_sink.write_errno != 0)
                    return cannot_write(*s.gif_path, std::strerror(s.gif_sink.write_errno));
                return cannot_write(*s.gif_path, GifErrorString(error));
            }
            if (std::string message = s.gif_file.commit(); !message.empty()) return message;
        }
        s.gif_path.reset();
    }
    s.frame_folder.reset();
    s.created_folders.clear();
    s.wrote_frames = false;
    return {};
}

void Outputs::abort() {
    State& s = *state_;
    s.close_gif();
    s.gif_file.discard();
    s.gif_path.reset();
    s.text_file.discard();
    s.text_path.reset();
    // A failed run takes back the frames it wrote and the folders it made.
    if (s.frame_folder && s.wrote_frames)
        for (std::uint64_t i = s.first_frame; i <= s.last_frame; ++i)
            std::remove((fs::path(*s.frame_folder) / frame_name(i)).c_str());
    for (const fs::path& folder : s.created_folders) ::rmdir(folder.c_str());
    s.created_folders.clear();
    s.wrote_frames = false;
    s.frame_folder.reset();
}

}  // namespace kalvorin::front_ends
