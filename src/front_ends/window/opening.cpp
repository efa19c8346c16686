#include "front_ends/window/opening.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "front_ends/run/run_stats.h"

#if KALVORIN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

#if KALVORIN_LEAK_CHECKER
HostLibrarySetup::HostLibrarySetup() { __lsan_disable(); }
HostLibrarySetup::~HostLibrarySetup() { __lsan_enable(); }
#else
HostLibrarySetup::HostLibrarySetup() = default;
HostLibrarySetup::~HostLibrarySetup() = default;
#endif

int start_scale(PixelRect usable, int scale, PixelRect base) {
    const int fits = std::max(1, std::min(usable.w / base.w, usable.h / base.h));
    int chosen = std::min(scale, fits);
    if (chosen <= 0) chosen = std::max(1, std::min(usable.w * 4 / 5 / base.w, usable.h * 4 / 5 / base.h));
    return chosen;
}

std::string visible_video_drivers(const std::vector<std::string>& drivers, bool wayland_reachable) {
    std::string list;
    for (const std::string& name : drivers) {
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !wayland_reachable) continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

bool environment_has(const char* name) { return set(std::getenv(name)); }

}  // namespace

std::string missing_display(const char* display, const char* wayland_display) {
    const bool x11 = set(display);
    const bool wayland = set(wayland_display);
    if (!x11 && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string cause = "cannot connect to";
    if (x11) cause += std::string(" the X display ") + display;
    if (x11 && wayland) cause += " or";
    if (wayland) cause += std::string(" the Wayland display ") + wayland_display;
    return cause;
}

namespace {

// SDL's video drivers, in its order of preference.
std::vector<std::string> video_drivers() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) names.emplace_back(SDL_GetVideoDriver(i));
    return names;
}

// Whether a Wayland compositor's socket can be found at all.
bool wayland_reachable() {
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    return environment_has("XDG_RUNTIME_DIR") || environment_has("WAYLAND_SOCKET") ||
           (wayland_display != nullptr && wayland_display[0] == '/');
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

// The renderer: SDL's pick, unless that is an OpenGL the processor draws.
// Such an OpenGL costs the processor four to eight times what SDL's own
// software renderer costs drawing into the window system's shared image (and
// each frame is mostly scaling). Unless a renderer was asked for
// (SDL_RENDER_DRIVER), that one draws instead.
std::string make_renderer(OpenWindow& opened, std::uint32_t flags) {
    opened.renderer = SDL_CreateRenderer(opened.window, -1, flags);
    if (opened.renderer == nullptr) return cannot_draw();
    opened.gl_renderer = current_gl_renderer();
    const int software = render_driver_index("software");
    if (drawn_by_processor(opened.gl_renderer) && !environment_has("SDL_RENDER_DRIVER") && software >= 0) {
        SDL_DestroyRenderer(opened.renderer);
        opened.gl_passed_over = true;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        opened.renderer = SDL_CreateRenderer(opened.window, software, flags);
        if (opened.renderer == nullptr) opened.renderer = SDL_CreateRenderer(opened.window, -1, flags);
        if (opened.renderer == nullptr) return cannot_draw();
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(opened.renderer, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        opened.max_texture = std::min(info.max_texture_width, info.max_texture_height);
    opened.targets = SDL_RenderTargetSupported(opened.renderer) == SDL_TRUE;
    opened.renderer_name = info.name != nullptr ? info.name : "unknown";
    opened.software = opened.renderer_name == "software";
    if (opened.software) {
        const std::uint32_t format = SDL_GetWindowPixelFormat(opened.window);
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) opened.window_format = format;
    }
    return {};
}

}  // namespace

std::string cannot_draw() {
    return std::string("cannot draw in a window (") + SDL_GetError() + "); --headless runs without one";
}

Opening open_window(const Options& options) {
    Opening opening;
    OpenWindow& opened = opening.window;
    SDL_SetHint(SDL_HINT_APP_NAME, "Kalvorin");
    // Only a display someone can see: SDL would otherwise settle for its
    // off-screen driver when there is none. SDL_VIDEODRIVER still picks any.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, visible_video_drivers(video_drivers(), wayland_reachable()).c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        opening.no_display = true;
        opening.no_display_reason = "no display to open a window on (" +
                                    missing_display(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")) + ")";
        opening.error = opening.no_display_reason + "; --headless runs without one";
        return opening;
    }
    opened.video_driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "no";

    const PixelRect base = base_picture(graphics_width, graphics_height, options.square_pixels);
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = start_scale(PixelRect{usable.x, usable.y, usable.w, usable.h}, options.scale, base);
    // Opened as a window: --fullscreen puts it in full screen before it is
    // shown (full_screen.h), and Alt+Enter brings it back at this size.
    const std::uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    opened.window = SDL_CreateWindow("Kalvorin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * base.w,
                                     scale * base.h, flags);
    if (opened.window == nullptr) {
        opening.error = std::string("cannot open a window (") + SDL_GetError() + "); --headless runs without one";
        return opening;
    }
    if (std::string error = make_renderer(opened, options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0); !error.empty()) {
        opening.error = std::move(error);
        return opening;
    }

    // On a high-density screen the window's size is in points: a size asked
    // for with --scale is meant in real pixels.
    if (options.scale > 0) {
        int window_w = 0, window_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(opened.window, &window_w, &window_h);
        SDL_GetRendererOutputSize(opened.renderer, &pixels_w, &pixels_h);
        if (pixels_w > 0 && pixels_h > 0 && (pixels_w != window_w || pixels_h != window_h))
            SDL_SetWindowSize(opened.window, scale * base.w * window_w / pixels_w,
                              scale * base.h * window_h / pixels_h);
    }

    // Never smaller than the picture at one to one (set once the renderer is
    // made: making it can make the window anew, without the setting).
    SDL_SetWindowMinimumSize(opened.window, base.w, base.h);

    if (options.vsync) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(opened.window);
        int hz = 60;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        // A tenth short of the display's period, so that a host that does
        // wait for its refresh is never made to miss one.
        opened.min_present_interval_ns = 900'000'000 / hz;
    }
    SDL_StopTextInput();  // keys only: no input method
    return opening;
}

std::string OpenWindow::description() const {
    std::string text = video_driver + " video, " + renderer_name + " renderer";
    if (!gl_renderer.empty()) text += (gl_passed_over ? ", in place of OpenGL on " : " on ") + gl_renderer;
    if (gl_passed_over) text += ", which the processor draws";
    return text;
}

void OpenWindow::close() {
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
}

}  // namespace kalvorin::front_ends
