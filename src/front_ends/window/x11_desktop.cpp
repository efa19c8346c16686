#include "front_ends/window/x11_desktop.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>
#endif

namespace kalvorin::front_ends {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

// The window's X display and X window, when SDL's X11 driver shows it.
std::optional<X11Window> x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// While one lives, an X error (a window that is gone) is noted instead of
// ending the process.
class CaughtErrors {
public:
    explicit CaughtErrors(Display* display) : display_(display) {
        XSync(display_, False);
        caught_ = false;
        previous_ = XSetErrorHandler(catch_error);
    }
    ~CaughtErrors() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    CaughtErrors(const CaughtErrors&) = delete;
    CaughtErrors& operator=(const CaughtErrors&) = delete;

    // Whether a request so far failed.
    bool caught() {
        XSync(display_, False);
        return caught_;
    }

private:
    static int catch_error(Display*, XErrorEvent*) {
        caught_ = true;
        return 0;
    }
    static inline bool caught_ = false;
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// A property's 32-bit items (windows, atoms): empty when the window has no
// such property, or one of another type.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actual_type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        if (actual_type == type && format == 32) items.assign(longs, longs + count);
        XFree(data);
    }
    return items;
}

}  // namespace

bool window_manager_does_full_screen(SDL_Window* window) {
    const std::optional<X11Window> x11 = x11_window(window);
    if (!x11) return true;
    Display* display = x11->display;
    CaughtErrors errors(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, x11->window, &attributes) == 0) return false;
    const Window root = attributes.root;
    // A window manager that has gone leaves its window named on the root:
    // only a window that still exists and names itself counts.
    const std::vector<unsigned long> check = property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1) return false;
    const std::vector<unsigned long> itself = property(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (errors.caught() || itself.size() != 1 || itself[0] != check[0]) return false;
    const std::vector<unsigned long> supported = property(display, root, "_NET_SUPPORTED", XA_ATOM);
    const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    return std::find(supported.begin(), supported.end(), full_screen) != supported.end();
}

std::optional<PixelRect> x11_geometry(SDL_Window* window) {
    const std::optional<X11Window> x11 = x11_window(window);
    if (!x11) return std::nullopt;
    Display* display = x11->display;
    CaughtErrors errors(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, x11->window, &attributes) == 0) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, x11->window, attributes.root, 0, 0, &x, &y, &child);
    if (errors.caught()) return std::nullopt;
    return PixelRect{x, y, attributes.width, attributes.height};
}

#else

bool window_manager_does_full_screen(SDL_Window*) { return true; }
std::optional<PixelRect> x11_geometry(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace kalvorin::front_ends
