// The window front end.
//
// The emulated VGA refreshes on the real clock at 70.086 Hz (or, with
// --vsync, once per refresh of the host's display). The program polls the
// retrace bit, so the machine asks for time to pass (wait_until) and this
// front end sleeps, handling the window's events meanwhile; each time the
// emulated time enters a new refresh, the screen is shown as it then stands.
// While the program waits for a key nothing but the cursor's blink can
// change, so the window sleeps until the blink turns or an event arrives.
//
// The path of a pixel: display memory (or a text cell through the font) ->
// 32-bit colour through the DAC -> a streaming texture of the mode's own size
// -> enlarged by whole factors with nearest-neighbour sampling into a target
// texture -> drawn with linear filtering at the picture's size, letter-boxed
// in black. When the picture is an exact multiple of the mode the second pass
// is skipped and the texture goes straight to the window.
//
// Where SDL's software renderer draws (no graphics processor), the window does
// both passes itself (software_scale.h), into a streaming texture of the
// picture's size that SDL only copies, and redoes only the rows that changed.
#include "front_ends/window/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo.h"
#include "pc_emulated/machine.h"
#include "front_ends/common/outputs.h"
#include "pc_emulated/vga_palette.h"
#include "front_ends/common/real_clock.h"
#include "front_ends/common/run_stats.h"
#include "front_ends/window/software_scale.h"
#include "front_ends/window/window_keys.h"
#include "front_ends/common/picture.h"

#if KALVORIN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The host's libraries that SDL sets up (D-Bus, the GL driver) keep some of
// what they allocate until the process ends. A leak checker is told to look
// away while they are set up: those blocks are not the program's.
struct HostLibrarySetup {
#if KALVORIN_LEAK_CHECKER
    HostLibrarySetup() { __lsan_disable(); }
    ~HostLibrarySetup() { __lsan_enable(); }
#endif
};

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint8_t mode_graphics = 0x13;

// --stats: the times between frames reaching the screen, in bins of 10 us up
// to 200 ms (longer ones counted together), so that a run of any length
// takes the same memory.
class IntervalHistogram {
public:
    void add(SteadyClock::duration d) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        if (bins_.empty()) bins_.assign(bin_count + 1, 0);
        ++bins_[static_cast<std::size_t>(std::clamp<std::int64_t>(ns / bin_ns, 0, bin_count))];
        ++count_;
        min_ns_ = count_ == 1 ? ns : std::min(min_ns_, ns);
        max_ns_ = std::max(max_ns_, ns);
    }
    std::uint64_t count() const { return count_; }
    double min_ms() const { return static_cast<double>(min_ns_) / 1e6; }
    double max_ms() const { return static_cast<double>(max_ns_) / 1e6; }

    // The smallest time that `fraction` of the intervals do not exceed, to
    // the middle of its bin (the longest interval, past the last bin).
    double percentile_ms(double fraction) const {
        if (count_ == 0) return 0.0;
        const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_)));
        std::uint64_t seen = 0;
        for (std::size_t bin = 0; bin < bin_count; ++bin) {
            seen += bins_[bin];
            if (seen >= std::max<std::uint64_t>(wanted, 1))
                return std::clamp((static_cast<double>(bin) + 0.5) * bin_ns / 1e6, min_ms(), max_ms());
        }
        return max_ms();
    }

private:
    static constexpr std::int64_t bin_ns = 10'000;
    static constexpr std::int64_t bin_count = 20'000;
    std::vector<std::uint32_t> bins_;
    std::uint64_t count_ = 0;
    std::int64_t min_ns_ = 0;
    std::int64_t max_ns_ = 0;
};

// The columns [left, right) outside which rows `band` of two 320x200 planes
// are equal (left == right when they are equal throughout).
void changed_columns(const std::uint8_t* before, const std::uint8_t* after, RowBand band, int& left, int& right) {
    left = graphics_width;
    right = 0;
    for (int row = band.first; row < band.end; ++row) {
        const std::uint8_t* a = before + static_cast<std::size_t>(row) * graphics_width;
        const std::uint8_t* b = after + static_cast<std::size_t>(row) * graphics_width;
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        if (x == graphics_width) continue;  // the row is unchanged
        left = x;
        x = graphics_width - 1;
        while (x >= right && a[x] == b[x]) --x;
        right = std::max(right, x + 1);
    }
    if (left > right) left = right;
}

// The smallest rectangle that holds both (one with no pixels holds nothing).
PixelRect unite(PixelRect a, PixelRect b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

class Window final : public FrontEnd {
public:
    explicit Window(const Options& options)
        : options_(options),
          clock_(options.vsync ? EmulatedClock::Pace::host_refresh : EmulatedClock::Pace::real_time),
          script_(options.keys ? options.script : std::vector<ScriptItem>{}) {}
    ~Window() override { close(); }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the (hidden) window, its renderer and textures. Returns an
    // error message, or "".
    std::string open();

    // Shows the window with the machine's screen as it stands.
    void show();

    // Types the --keys script's keys that are due (typed beside the user's).
    void type_script_keys() { script_.type_due(machine.frames_written); }

    void close();

    // --- FrontEnd ---
    std::int64_t now() override;
    void wait_until(std::int64_t deadline) override;
    void poll_input() override;
    void await_key() override;
    void text_screen_waits() override;
    void frame_written() override;
    [[noreturn]] void end_program(int code) override;

    Outputs outputs;
    bool no_display = false;  // open() found no display to open a window on

private:
    // Dots on the real clock since the window was shown.
    std::int64_t real_dots() const { return dots_since(epoch_); }
    SteadyClock::time_point real_time_of(std::int64_t dots) const { return time_of_dots(epoch_, dots); }

    // Sleeps until `deadline` on the real clock, handling the window's events
    // as they come. With `until_event`, returns once events have been handled.
    void sleep_until(SteadyClock::time_point deadline, bool until_event);
    void handle_events();
    void handle(const SDL_Event& event);
    void after_events();
    // While the machine is held (the Pause key): runs none of the program
    // and keeps its clock still until the hold ends.
    void hold();

    // The emulated time has entered a refresh that has not been shown yet.
    void check_refresh();
    void show_refresh();
    // For --stats: whether the refresh just shown brought a new frame to the screen.
    void count_frame(std::int64_t refresh);
    // Brings the mode's texture up to date; true when its pixels changed.
    bool update_picture();
    // Draws the picture and presents it; without `present`, only draws it
    // (drawn_ahead_), for the next refresh to present.
    void draw(bool present = true);
    void present_drawn(SteadyClock::time_point start);
    // The software path: the picture scaled by the window into scaled_.
    SDL_Texture* scaled_picture(const PictureLayout& layout, int source_w, int source_h);
    bool create_textures();
    void destroy_textures();

    void toggle_fullscreen();
    void screenshot();
    [[noreturn]] void output_failed(const std::string& error);
    void print_stats() const;

    const Options& options_;
    EmulatedClock clock_;
    ScriptPlayer script_;
    SteadyClock::time_point epoch_ = SteadyClock::now();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* graphics_texture_ = nullptr;  // 320x200
    SDL_Texture* text_texture_ = nullptr;      // 720x400
    SDL_Texture* enlarged_ = nullptr;          // the nearest-neighbour pass
    int enlarged_w_ = 0, enlarged_h_ = 0;
    bool enlarged_graphics_ = false;
    bool enlarged_current_ = false;  // holds the current texture's pixels
    bool targets_ = false;           // render targets are supported
    int max_texture_ = 4096;
    std::string video_driver_;
    std::string renderer_name_;
    std::string gl_renderer_;      // what draws for OpenGL, as its driver names it (when SDL's pick was OpenGL)
    bool gl_passed_over_ = false;  // it is drawn by the processor, and SDL's software renderer draws instead

    // The software path: where SDL's software renderer draws, the window scales.
    bool software_path_ = false;
    std::uint32_t scaled_format_ = SDL_PIXELFORMAT_ARGB8888;  // the window's own, so that SDL's copy is a plain one
    SDL_Texture* scaled_ = nullptr;                           // the picture's size
    SoftwareScaler scaler_;
    bool scaler_current_ = false;  // scaler_ is set up for what is shown and holds its rows
    bool scaled_graphics_ = false;
    std::vector<Rgb32> graphics_pixels_ =
        std::vector<Rgb32>(static_cast<std::size_t>(graphics_width) * graphics_height);
    PixelRect pending_{};  // the source pixels changed since they were last scaled (w == 0: none)
    void scale_later(PixelRect changed);
    PixelRect bars_window_{}, bars_picture_{};  // where the bars were last drawn
    PixelRect scaled_changed_{};                // the part of scaled_ written since it was last copied to the window
    bool drawn_ahead_ = false;                  // a frame is drawn in the window, and the next refresh presents it

    // What the window shows.
    std::int64_t shown_refresh_ = -1;
    bool stale_ = true;  // the program may have changed the screen since it was last looked at
    bool showing_graphics_ = false;
    bool graphics_current_ = false;
    std::array<std::uint8_t, 64000> shown_memory_{};
    Palette shown_palette_{};
    std::uint32_t shown_dac_generation_ = 0;
    ColourLookup lookup_{};
    TextScreen text_screen_;
    bool redraw_ = true;

    // The host's display paces the refresh (--vsync): presents are at least
    // this far apart, should the host not wait for its refresh.
    SteadyClock::duration min_present_interval_{};
    SteadyClock::time_point last_present_{};

    // --stats
    Cost convert_cost_;   // display memory or text cells to 32-bit pixels
    Cost handover_cost_;  // those pixels handed to SDL's texture
    Cost scale_cost_;     // the software path's scaling
    Cost ahead_cost_;     // the software path's frames drawn ahead of their refresh
    Cost draw_cost_;
    std::uint64_t refreshes_ = 0;  // refreshes looked at
    // The frames the program wrote that reached the screen, the refreshes
    // between two of them that showed none (while frames kept coming: not
    // while the program waits for a key), and the times between them.
    std::uint64_t frames_presented_ = 0;
    std::uint64_t refreshes_missed_ = 0;
    std::uint64_t frames_counted_ = 0;  // frames_written when a frame last reached the screen
    std::int64_t frame_refresh_ = -1;   // the refresh that showed it; -1: no frame is expected
    SteadyClock::time_point frame_time_{};
    IntervalHistogram frame_intervals_;
};

// --- Opening and closing ---------------------------------------------------------------------

bool environment_has(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// SDL's video drivers that show a window on a screen, in SDL's order of
// preference: not the off-screen and dummy ones, and not Wayland where no
// Wayland socket can be found (it would only complain on standard error).
std::string visible_video_drivers() {
    std::string list;
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const bool wayland_reachable = environment_has("XDG_RUNTIME_DIR") || environment_has("WAYLAND_SOCKET") ||
                                   (wayland_display != nullptr && wayland_display[0] == '/');
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !wayland_reachable) continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

// Why no display could be opened, as far as the environment tells.
std::string missing_display() {
    const bool x11 = environment_has("DISPLAY");
    const bool wayland = environment_has("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string cause = "cannot connect to";
    if (x11) cause += std::string(" the X display ") + std::getenv("DISPLAY");
    if (x11 && wayland) cause += " or";
    if (wayland) cause += std::string(" the Wayland display ") + std::getenv("WAYLAND_DISPLAY");
    return cause;
}

// What draws for the current OpenGL context, as its driver names it ("" when
// there is none).
std::string current_gl_renderer() {
    if (SDL_GL_GetCurrentContext() == nullptr) return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string != nullptr ? get_string(GL_RENDERER) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// An OpenGL that the processor draws: Mesa's llvmpipe and softpipe (on a
// virtual display, or without a graphics driver), and the like.
bool drawn_by_processor(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* software : {"llvmpipe", "softpipe", "software", "swiftshader", "gdi generic"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

int render_driver_index(const char* wanted) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr && std::strcmp(info.name, wanted) == 0)
            return i;
    }
    return -1;
}

std::string Window::open() {
    [[maybe_unused]] const HostLibrarySetup setup;
    SDL_SetHint(SDL_HINT_APP_NAME, "Kalvorin");
    // Only a display someone can see: SDL would otherwise settle for its
    // off-screen driver when there is none. SDL_VIDEODRIVER still picks any.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, visible_video_drivers().c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        no_display = true;
        return "no display to open a window on (" + missing_display() + "); --headless runs without one";
    }
    video_driver_ = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "no";

    const PixelRect base = base_picture(graphics_width, graphics_height, options_.square_pixels);
    // By default as large as fits in four fifths of the desktop, in whole
    // steps; a --scale too large for the desktop's usable area, the largest
    // whole step that fits it.
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int fits = std::max(1, std::min(usable.w / base.w, usable.h / base.h));
    int scale = std::min(options_.scale, fits);
    if (scale <= 0) scale = std::max(1, std::min(usable.w * 4 / 5 / base.w, usable.h * 4 / 5 / base.h));
    std::uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Kalvorin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * base.w,
                               scale * base.h, flags);
    if (window_ == nullptr)
        return std::string("cannot open a window (") + SDL_GetError() + "); --headless runs without one";

    const std::uint32_t renderer_flags = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, renderer_flags);
    if (renderer_ == nullptr)
        return std::string("cannot draw in a window (") + SDL_GetError() + "); --headless runs without one";
    gl_renderer_ = current_gl_renderer();
    // An OpenGL drawn by the processor costs it four to eight times what
    // SDL's own software renderer costs drawing into the window system's
    // shared image (and each frame is mostly scaling). Unless a renderer
    // was asked for (SDL_RENDER_DRIVER), that one draws instead.
    const int software = render_driver_index("software");
    if (drawn_by_processor(gl_renderer_) && !environment_has("SDL_RENDER_DRIVER") && software >= 0) {
        SDL_DestroyRenderer(renderer_);
        gl_passed_over_ = true;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, software, renderer_flags);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, renderer_flags);
        if (renderer_ == nullptr)
            return std::string("cannot draw in a window (") + SDL_GetError() + "); --headless runs without one";
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    renderer_name_ = info.name != nullptr ? info.name : "unknown";
    software_path_ = renderer_name_ == "software";
    if (software_path_) {
        const std::uint32_t format = SDL_GetWindowPixelFormat(window_);
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) scaled_format_ = format;
    }

    // On a high-density screen the window's size is in points: a size asked
    // for with --scale is meant in real pixels.
    if (options_.scale > 0 && !options_.fullscreen) {
        int window_w = 0, window_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(window_, &window_w, &window_h);
        SDL_GetRendererOutputSize(renderer_, &pixels_w, &pixels_h);
        if (pixels_w > 0 && pixels_h > 0 && (pixels_w != window_w || pixels_h != window_h))
            SDL_SetWindowSize(window_, scale * base.w * window_w / pixels_w, scale * base.h * window_h / pixels_h);
    }

    // Never smaller than the picture at one to one (set once the renderer is
    // made: making it can make the window anew, without the setting).
    SDL_SetWindowMinimumSize(window_, base.w, base.h);

    if (options_.vsync) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        int hz = 60;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        // A tenth short of the display's period, so that a host that does
        // wait for its refresh is never made to miss one.
        min_present_interval_ = std::chrono::nanoseconds(900'000'000 / hz);
    }

    if (!create_textures())
        return std::string("cannot draw in a window (") + SDL_GetError() + "); --headless runs without one";
    SDL_StopTextInput();  // keys only: no input method
    return {};
}

bool Window::create_textures() {
    graphics_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          graphics_width, graphics_height);
    text_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, text_width, text_height);
    if (graphics_texture_ == nullptr || text_texture_ == nullptr) return false;
    // Every pixel is opaque: copied, never blended (a texture with an alpha
    // channel is blended by default, which costs a software renderer most of
    // its time).
    for (SDL_Texture* texture : {graphics_texture_, text_texture_}) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    graphics_current_ = false;
    text_screen_.invalidate();
    enlarged_current_ = false;
    return true;
}

void Window::destroy_textures() {
    for (SDL_Texture** texture : {&graphics_texture_, &text_texture_, &enlarged_, &scaled_}) {
        if (*texture != nullptr) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    enlarged_w_ = enlarged_h_ = 0;
    scaler_current_ = false;
}

void Window::show() {
    epoch_ = SteadyClock::now();
    last_present_ = epoch_;
    SDL_ShowWindow(window_);
    show_refresh();
}

void Window::close() {
    // The window goes; the libraries SDL loaded stay until the process ends
    // and the system unloads them (SDL_Quit would unload them first, and
    // what they still hold would look lost to a leak checker).
    destroy_textures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// --- Time --------------------------------------------------------------------------------------

std::int64_t Window::now() { return clock_.now(real_dots()); }

void Window::wait_until(std::int64_t deadline) {
    stale_ = true;
    if (clock_.pace() == EmulatedClock::Pace::host_refresh) {
        // The refresh ends when the host's display has shown it: the present
        // waits for the host's refresh.
        const std::int64_t refresh = refresh_index(deadline);
        if (refresh > refresh_index(clock_.time())) {
            clock_.reach(refresh * dots_per_refresh);
            show_refresh();
            handle_events();
        }
        clock_.reach(deadline);
        hold();
        return;
    }
    sleep_until(real_time_of(deadline), false);
    clock_.reach(deadline);
    clock_.now(real_dots());
    check_refresh();
    hold();
}

void Window::poll_input() {
    stale_ = true;
    handle_events();
    if (clock_.pace() == EmulatedClock::Pace::real_time) {
        clock_.now(real_dots());
        check_refresh();
    }
    hold();
}

void Window::await_key() {
    frame_refresh_ = -1;  // no frame is expected until a key comes
    // read_key is waiting: until a key comes, only the cursor's blink can
    // change the screen. What the program left there is shown at the next
    // refresh; after that the window wakes when the blink turns.
    const std::int64_t time = clock_.pace() == EmulatedClock::Pace::real_time ? clock_.now(real_dots()) : clock_.time();
    const std::int64_t wake = stale_ ? (refresh_index(time) + 1) * dots_per_refresh
                                     : (refresh_index(time) / blink_refreshes + 1) * blink_refreshes * dots_per_refresh;

    // On the real clock an emulated time is that real time; in --vsync pace
    // the emulated clock does not follow the real one by itself, and while
    // the program waits for a key it moves as the real clock does.
    const bool real_pace = clock_.pace() == EmulatedClock::Pace::real_time;
    const std::int64_t real_start = real_dots();
    sleep_until(real_time_of(real_pace ? wake : real_start + (wake - time)), true);

    const std::int64_t real = real_dots();
    if (real_pace) {
        if (real >= wake) clock_.reach(wake);
        clock_.now(real);
    } else {
        clock_.reach(time + (real - real_start));
    }
    check_refresh();
    hold();
}

void Window::hold() {
    if (!machine_held()) return;
    // The program's clock stands still: the time held is taken out of the
    // real clock it follows, so that it carries on from now.
    const auto held_from = SteadyClock::now();
    const std::int64_t held_refresh = shown_refresh_;
    frame_refresh_ = -1;  // for --stats: no frame is expected meanwhile
    SDL_SetWindowTitle(window_, "Kalvorin (paused)");
    while (machine_held()) {
        // The VGA still refreshes and shows its memory as it stands (a frame
        // written just before the hold included): the text cursor blinks on
        // the real clock.
        const std::int64_t since = dots_from_nanoseconds(
            std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - held_from).count());
        const std::int64_t refresh = held_refresh + since / dots_per_refresh;
        shown_refresh_ = refresh;
        if (update_picture() || redraw_ || drawn_ahead_) draw();
        const std::int64_t next_turn = (refresh / blink_refreshes + 1) * blink_refreshes;
        sleep_until(
            held_from + std::chrono::nanoseconds(nanoseconds_for_dots((next_turn - held_refresh) * dots_per_refresh)),
            true);
    }
    epoch_ += SteadyClock::now() - held_from;
    SDL_SetWindowTitle(window_, "Kalvorin");
}

void Window::sleep_until(SteadyClock::time_point deadline, bool until_event) {
    using namespace std::chrono_literals;
    for (;;) {
        const auto now = SteadyClock::now();
        if (now >= deadline) return;
        const auto remaining = deadline - now;
        if (remaining >= 1ms) {
            // SDL sleeps in whole milliseconds; the rest is slept below.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(ms, 1000))) != 0) {
                handle(event);
                handle_events();
                if (until_event) return;
            }
        } else {
            std::this_thread::sleep_until(deadline);
        }
    }
}

// --- Events --------------------------------------------------------------------------------------

void Window::handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    after_events();
}

void Window::after_events() {
    if (redraw_ && shown_refresh_ >= 0) draw();
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window, SIGINT or SIGTERM: the program ends as it does
        // on Ctrl-Break, the next time it reads a key (at once if it waits for one).
        ctrl_break();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: ctrl_break(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: redraw_ = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const KeyPress press = window_key_press(event.key.keysym.scancode, event.key.keysym.mod);
        const WindowKey key = translate_key_press(press);
        // While the machine is held, a keystroke ends the hold and goes
        // nowhere (a repeat only goes nowhere). The window's own keys and
        // Ctrl-Break work as ever.
        if (ends_hold(press, key) && (event.key.repeat == 0 ? keystroke_ends_hold() : machine_held())) break;
        switch (key.action) {
        case WindowKey::Action::type: type_key(key.word); break;
        case WindowKey::Action::pause:
            if (event.key.repeat == 0) press_pause();
            break;
        case WindowKey::Action::ctrl_break: ctrl_break(); break;
        case WindowKey::Action::toggle_fullscreen:
            if (event.key.repeat == 0) toggle_fullscreen();
            break;
        case WindowKey::Action::screenshot:
            if (event.key.repeat == 0) screenshot();
            break;
        case WindowKey::Action::none: break;
        }
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
        enlarged_current_ = false;
        redraw_ = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        destroy_textures();
        if (!create_textures()) output_failed(std::string("the window's textures were lost: ") + SDL_GetError());
        redraw_ = true;
        break;
    default: break;
    }
}

void Window::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
}

// --- The screen ------------------------------------------------------------------------------------

void Window::check_refresh() {
    if (refresh_index(clock_.time()) != shown_refresh_) show_refresh();
}

void Window::show_refresh() {
    shown_refresh_ = refresh_index(clock_.time());
    stale_ = false;
    ++refreshes_;
    const bool changed = update_picture();
    // Paced by the host, every refresh is presented; otherwise only a
    // changed picture (or a window that needs drawing).
    if (changed || redraw_ || clock_.pace() == EmulatedClock::Pace::host_refresh)
        draw();
    else if (drawn_ahead_)
        present_drawn(SteadyClock::now());
    if (options_.stats) count_frame(shown_refresh_);
}

void Window::count_frame(std::int64_t refresh) {
    if (machine.video_mode != mode_graphics) {
        frame_refresh_ = -1;
        frames_counted_ = machine.frames_written;
        return;
    }
    if (machine.frames_written == frames_counted_) return;
    // A new frame is on the screen (presented now, or unchanged from the last).
    const auto now = SteadyClock::now();
    ++frames_presented_;
    if (frame_refresh_ >= 0) {
        refreshes_missed_ += static_cast<std::uint64_t>(std::max<std::int64_t>(refresh - frame_refresh_ - 1, 0));
        frame_intervals_.add(now - frame_time_);
    }
    frames_counted_ = machine.frames_written;
    frame_refresh_ = refresh;
    frame_time_ = now;
}

bool Window::update_picture() {
    const bool graphics = machine.video_mode == mode_graphics;
    if (graphics != showing_graphics_) {
        showing_graphics_ = graphics;
        enlarged_current_ = false;
        redraw_ = true;
    }
    const auto start = SteadyClock::now();
    if (graphics) {
        // Only the band of rows that changed is converted and handed over,
        // unless the colours changed.
        const bool dac_changed = machine.dac_generation != shown_dac_generation_ &&
                                 std::memcmp(machine.dac.data(), shown_palette_.data(), sizeof(Palette)) != 0;
        RowBand band{0, graphics_height};
        int left = 0, right = graphics_width;  // the columns that changed, for the software path
        if (graphics_current_ && !dac_changed) {
            band = changed_rows(shown_memory_.data(), machine.display_memory.data());
            if (band.empty()) return false;
            if (software_path_) changed_columns(shown_memory_.data(), machine.display_memory.data(), band, left, right);
        }
        const std::size_t from = static_cast<std::size_t>(band.first) * graphics_width;
        const std::size_t to = static_cast<std::size_t>(band.end) * graphics_width;
        std::copy(machine.display_memory.begin() + static_cast<std::ptrdiff_t>(from),
                  machine.display_memory.begin() + static_cast<std::ptrdiff_t>(to),
                  shown_memory_.begin() + static_cast<std::ptrdiff_t>(from));
        if (dac_changed || !graphics_current_) {
            shown_palette_ = machine.dac;
            lookup_ = build_colour_lookup(shown_palette_);
        }
        shown_dac_generation_ = machine.dac_generation;
        if (software_path_) {
            // Converted into the window's own copy, which the scaling reads.
            convert_graphics_rows(shown_memory_.data(), band.first, band.end, lookup_,
                                  graphics_pixels_.data() + static_cast<std::size_t>(band.first) * graphics_width,
                                  graphics_width);
            convert_cost_.add(SteadyClock::now() - start);
            graphics_current_ = true;
            scale_later(PixelRect{left, band.first, right - left, band.end - band.first});
            return true;
        }
        const SDL_Rect rect{0, band.first, graphics_width, band.end - band.first};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(graphics_texture_, &rect, &pixels, &pitch) != 0) {
            graphics_current_ = false;  // all of it next time
            return false;
        }
        convert_graphics_rows(shown_memory_.data(), band.first, band.end, lookup_, static_cast<Rgb32*>(pixels),
                              static_cast<std::size_t>(pitch) / sizeof(Rgb32));
        const auto converted = SteadyClock::now();
        SDL_UnlockTexture(graphics_texture_);
        convert_cost_.add(converted - start);
        handover_cost_.add(SteadyClock::now() - converted);
        graphics_current_ = true;
    } else {
        const TextView view{machine.text.data(), machine.cursor_column, machine.cursor_row,
                            blink_phase_on(shown_refresh_)};
        const TextScreen::Rows rows = text_screen_.update(view, default_palette);
        if (rows.empty()) return false;
        const auto converted = SteadyClock::now();
        if (software_path_) {
            convert_cost_.add(converted - start);
            scale_later(
                PixelRect{0, rows.first * text_cell_height, text_width, (rows.end - rows.first) * text_cell_height});
            return true;
        }
        const SDL_Rect band{0, rows.first * text_cell_height, text_width, (rows.end - rows.first) * text_cell_height};
        SDL_UpdateTexture(text_texture_, &band, text_screen_.pixels() + static_cast<std::size_t>(band.y) * text_width,
                          text_width * static_cast<int>(sizeof(Rgb32)));
        convert_cost_.add(converted - start);
        handover_cost_.add(SteadyClock::now() - converted);
    }
    enlarged_current_ = false;
    return true;
}

void Window::draw(bool present) {
    const bool paced_by_host = clock_.pace() == EmulatedClock::Pace::host_refresh;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
        // Nothing to see: the window is drawn when it comes back. Paced by
        // the host, the refresh still takes its time.
        redraw_ = true;
        if (paced_by_host) {
            const auto earliest = last_present_ + min_present_interval_;
            if (SteadyClock::now() < earliest) std::this_thread::sleep_until(earliest);
            last_present_ = SteadyClock::now();
        }
        return;
    }
    const auto start = SteadyClock::now();
    int window_w = 0, window_h = 0;
    SDL_GetRendererOutputSize(renderer_, &window_w, &window_h);
    SDL_Texture* source = showing_graphics_ ? graphics_texture_ : text_texture_;
    const int source_w = showing_graphics_ ? graphics_width : text_width;
    const int source_h = showing_graphics_ ? graphics_height : text_height;
    const PictureLayout layout = layout_picture(window_w, window_h, source_w, source_h, options_.square_pixels,
                                                options_.integer_scale, max_texture_);
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.w, layout.picture.h};

    SDL_Texture* drawn = source;
    if (software_path_) {
        drawn = scaled_picture(layout, source_w, source_h);
    } else if (layout.smooth && targets_) {
        const int w = source_w * layout.prescale_x;
        const int h = source_h * layout.prescale_y;
        if (enlarged_ == nullptr || enlarged_w_ != w || enlarged_h_ != h) {
            if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
            enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            enlarged_w_ = w;
            enlarged_h_ = h;
            enlarged_current_ = false;
            if (enlarged_ != nullptr) {
                SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
                SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
            }
        }
        if (enlarged_ != nullptr) {
            if (!enlarged_current_ || enlarged_graphics_ != showing_graphics_) {
                SDL_SetRenderTarget(renderer_, enlarged_);
                SDL_RenderCopy(renderer_, source, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                enlarged_current_ = true;
                enlarged_graphics_ = showing_graphics_;
            }
            drawn = enlarged_;
        }
    }
    // Black where the picture is not: the bars on either side of it (a
    // software renderer would otherwise fill the whole window first). SDL's
    // software renderer draws into the window's own image, which keeps what
    // was drawn from one present to the next until the window changes
    // (resized, exposed: redraw_). There the bars are drawn only then, and
    // otherwise only the part of the picture that changed is copied.
    const PixelRect window_rect{0, 0, window_w, window_h};
    const bool window_changed =
        !software_path_ || redraw_ || !(bars_window_ == window_rect) || !(bars_picture_ == layout.picture);
    if (window_changed) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect bars[4] = {
            {0, 0, window_w, picture.y},
            {0, picture.y + picture.h, window_w, window_h - picture.y - picture.h},
            {0, picture.y, picture.x, picture.h},
            {picture.x + picture.w, picture.y, window_w - picture.x - picture.w, picture.h},
        };
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
        bars_window_ = window_rect;
        bars_picture_ = layout.picture;
    }
    if (software_path_ && !window_changed) {
        if (scaled_changed_.w > 0 && scaled_changed_.h > 0) {
            // On whole 16 bytes, where SDL copies with SSE.
            const int left = scaled_changed_.x & ~3;
            const int right = std::min((scaled_changed_.x + scaled_changed_.w + 3) & ~3, picture.w);
            const SDL_Rect from{left, scaled_changed_.y, right - left, scaled_changed_.h};
            const SDL_Rect to{picture.x + from.x, picture.y + from.y, from.w, from.h};
            SDL_RenderCopy(renderer_, drawn, &from, &to);
        }
    } else {
        SDL_RenderCopy(renderer_, drawn, nullptr, &picture);
    }
    scaled_changed_ = {};
    if (!present) {
        SDL_RenderFlush(renderer_);  // the copy is done now, not when presenting
        drawn_ahead_ = true;
        ahead_cost_.add(SteadyClock::now() - start);
        return;
    }
    present_drawn(start);
}

void Window::present_drawn(SteadyClock::time_point start) {
    const bool paced_by_host = clock_.pace() == EmulatedClock::Pace::host_refresh;
    if (paced_by_host) {
        // Should the host not wait for its display, do not outrun it.
        const auto earliest = last_present_ + min_present_interval_;
        if (SteadyClock::now() < earliest) std::this_thread::sleep_until(earliest);
        last_present_ = SteadyClock::now();
    }
    SDL_RenderPresent(renderer_);
    redraw_ = false;
    drawn_ahead_ = false;
    draw_cost_.add(SteadyClock::now() - start);
}

void Window::scale_later(PixelRect changed) { pending_ = unite(pending_, changed); }

SDL_Texture* Window::scaled_picture(const PictureLayout& layout, int source_w, int source_h) {
    const int w = layout.picture.w, h = layout.picture.h;
    if (scaled_ != nullptr && (scaler_.output_width() != w || scaler_.output_height() != h)) {
        SDL_DestroyTexture(scaled_);
        scaled_ = nullptr;
    }
    if (scaled_ == nullptr) {
        scaled_ = SDL_CreateTexture(renderer_, scaled_format_, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (scaled_ == nullptr) output_failed(std::string("the window's picture cannot be made: ") + SDL_GetError());
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        scaler_current_ = false;
    }
    if (!scaler_current_ || scaled_graphics_ != showing_graphics_ || scaler_.output_width() != w ||
        scaler_.output_height() != h) {
        scaler_.configure(source_w, source_h, layout);
        scaler_current_ = true;
        scaled_graphics_ = showing_graphics_;
        pending_ = PixelRect{0, 0, source_w, source_h};
    }
    if (pending_.w <= 0 || pending_.h <= 0) return scaled_;
    const auto start = SteadyClock::now();
    const Rgb32* source = showing_graphics_ ? graphics_pixels_.data() : text_screen_.pixels();
    const PixelRect area = scaler_.take(source, static_cast<std::size_t>(source_w), pending_);
    pending_ = {};
    if (area.w > 0 && area.h > 0) {
        const SDL_Rect rect{area.x, area.y, area.w, area.h};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(scaled_, &rect, &pixels, &pitch) != 0) {
            scaler_current_ = false;  // all of it next time
            return scaled_;
        }
        scaler_.write(area, static_cast<Rgb32*>(pixels), static_cast<std::size_t>(pitch) / sizeof(Rgb32));
        SDL_UnlockTexture(scaled_);
        scaled_changed_ = unite(scaled_changed_, area);
    }
    scale_cost_.add(SteadyClock::now() - start);
    return scaled_;
}

void Window::screenshot() {
    // What the screen shows, as the frame dumps are written: 8-bit indexed.
    std::string name;
    std::string reason = "no name free for a screenshot in this folder";
    for (int n = 1; n < 100000; ++n) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "kalvorin-%04d.png", n);
        const int fd = ::open(buffer, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            name = buffer;
            break;
        }
        if (errno != EEXIST) {
            reason = "cannot write '" + std::string(buffer) + "': " + std::strerror(errno);
            break;
        }
    }
    if (name.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n", reason.c_str());
        return;
    }
    std::string error;
    if (showing_graphics_) {
        error = write_indexed_png(name, shown_memory_.data(), graphics_width, graphics_height, shown_palette_);
    } else {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
        render_text_indices(text_screen_.shown(), indices.data());
        error = write_indexed_png(name, indices.data(), text_width, text_height, default_palette);
    }
    if (!error.empty()) {
        std::remove(name.c_str());
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
    } else {
        std::fprintf(stderr, "kalvorin: screenshot %s\n", name.c_str());
    }
}

// --- The program's outputs and its end ----------------------------------------------------------------

void Window::text_screen_waits() {
    if (!outputs.active()) return;
    const std::string error = outputs.text_screen(machine);
    if (!error.empty()) output_failed(error);
}

void Window::frame_written() {
    // The software path draws a frame as soon as the program has written it
    // (in the retrace, about 1.2 ms before the refresh that shows it), so that
    // the refresh has only to present it. That refresh still looks at the
    // screen first and draws again what changed meanwhile.
    if (software_path_ && clock_.pace() == EmulatedClock::Pace::real_time && machine.video_mode == mode_graphics &&
        (update_picture() || redraw_))
        draw(false);
    if (outputs.active()) {
        const std::string error =
            outputs.frame(machine.frames_written - 1, clock_.time(), machine.display_memory.data(), machine.dac);
        if (!error.empty()) output_failed(error);
    }
    type_script_keys();
}

void Window::output_failed(const std::string& error) {
    std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
    outputs.abort();
    close();
    std::exit(1);
}

void Window::end_program(int code) {
    std::fflush(stdout);
    if (outputs.active()) {
        const std::string error = outputs.finish();
        if (!error.empty()) output_failed(error);
    }
    if (options_.stats) print_stats();
    close();
    std::exit(code);
}

void Window::print_stats() const {
    const double wall = std::chrono::duration<double>(SteadyClock::now() - epoch_).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    const auto count = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    std::fprintf(stderr,
                 "kalvorin: %.2f s, %llu refreshes (%llu looked at), %llu frames written, %llu presented, "
                 "%llu refreshes missed; between frames %.3f ms median, %.3f ms 99th percentile "
                 "(%.3f-%.3f ms, %llu intervals)\n",
                 wall, count(static_cast<std::uint64_t>(refresh_index(clock_.time()) + 1)), count(refreshes_),
                 count(machine.frames_written), count(frames_presented_), count(refreshes_missed_),
                 frame_intervals_.percentile_ms(0.5), frame_intervals_.percentile_ms(0.99), frame_intervals_.min_ms(),
                 frame_intervals_.max_ms(), count(frame_intervals_.count()));
    char scaling[160];
    if (software_path_)
        std::snprintf(scaling, sizeof scaling,
                      "scaled by the window itself (software path) %.4f ms mean (%.4f max), %llu frames drawn "
                      "ahead of their refresh %.4f ms mean",
                      scale_cost_.mean_ms(), scale_cost_.max_ms(), count(ahead_cost_.count), ahead_cost_.mean_ms());
    else
        std::snprintf(scaling, sizeof scaling, "handed to SDL, which scales, %.4f ms mean (%.4f max)",
                      handover_cost_.mean_ms(), handover_cost_.max_ms());
    std::fprintf(stderr,
                 "kalvorin: %llu pictures updated: pixels %.4f ms mean (%.4f max), %s; %llu presents %.4f ms mean "
                 "(%.4f max); CPU %.2f s user + %.2f s system = %.1f%% (%s video, %s renderer%s%s%s)\n",
                 count(convert_cost_.count), convert_cost_.mean_ms(), convert_cost_.max_ms(), scaling,
                 count(draw_cost_.count), draw_cost_.mean_ms(), draw_cost_.max_ms(), seconds(usage.ru_utime),
                 seconds(usage.ru_stime), wall > 0 ? 100.0 * cpu / wall : 0.0, video_driver_.c_str(),
                 renderer_name_.c_str(),
                 gl_renderer_.empty() ? ""
                 : gl_passed_over_    ? ", in place of OpenGL on "
                                      : " on ",
                 gl_renderer_.c_str(), gl_passed_over_ ? ", which the processor draws" : "");
}

}  // namespace

int run_window(const Options& options, NoDisplayFallback no_display) {
    Window window(options);
    if (const std::string error = window.open(); !error.empty()) {
        if (window.no_display && no_display != nullptr) return no_display(options);
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
        return 1;
    }
    if (const std::string error = window.outputs.open(options.dump_frames, options.dump_text, options.record);
        !error.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
        return 1;
    }
    power_on(window, options.heap_bytes);
    window.type_script_keys();
    window.show();
    kalvorin::run_demo();
    window.end_program(0);
}

}  // namespace kalvorin::front_ends
