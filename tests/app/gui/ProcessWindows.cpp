// Kept apart from the tests: Xlib's macros clash with the test framework's names.
#include "ProcessWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <utility>

namespace gui_test {

namespace {

constexpr long kRecheckMs = 100;

// A window property of 8- or 32-bit items, as the bytes the server holds; empty when it is missing.
std::string Property(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &items, &after,
                           &data) == Success &&
        data && actualType == type) {
        // Xlib hands 32-bit items over as longs.
        const size_t size = format == 32 ? items * sizeof(long) : items * static_cast<size_t>(format / 8);
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    if (data)
        XFree(data);
    return bytes;
}

// Without a window manager the toolkit's top-level windows are the root's own children, and they carry
// the process id and the UTF-8 title as the window manager hints say (_NET_WM_PID, _NET_WM_NAME).
struct Shown {
    Window window;
    std::string title;
};

std::optional<Shown> Shows(Display* display, pid_t pid, const std::function<bool(const std::string&)>& matches)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Shown> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const std::string owner = Property(display, children[i], pidAtom, XA_CARDINAL);
        if (owner.size() < sizeof(long) || *reinterpret_cast<const long*>(owner.data()) != pid)
            continue;
        if (std::string title = Property(display, children[i], nameAtom, utf8); matches(title))
            found = Shown{children[i], std::move(title)};
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool WaitForProcessWindow(pid_t pid, const std::string& title, int limitMs)
{
    return WaitForProcessWindowTitle(
               pid, [&](const std::string& shown) { return title.empty() || shown == title; }, limitMs)
        .has_value();
}

std::optional<std::string> WaitForProcessWindowTitle(pid_t pid, const std::function<bool(const std::string&)>& matches,
                                                     int limitMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    // Every window mapped or renamed below the root wakes the wait, so it looks again only then.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | PropertyChangeMask);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::optional<Shown> found;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        found = Shows(display, pid, matches);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (found || left.count() <= 0)
            break;
        // A title set after the map is a change on the window itself, which the root does not hear of:
        // look again at least every so often.
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(std::min<long>(left.count(), kRecheckMs)));
    }
    XCloseDisplay(display);
    if (!found)
        return std::nullopt;
    return std::move(found->title);
}

std::optional<ScreenRect> ProcessWindowRect(pid_t pid, const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<ScreenRect> rect;
    if (const std::optional<Shown> shown =
            Shows(display, pid, [&](const std::string& name) { return name == title; })) {
        XWindowAttributes attributes;
        Window child = 0;
        int x = 0;
        int y = 0;
        if (XGetWindowAttributes(display, shown->window, &attributes) &&
            XTranslateCoordinates(display, shown->window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            rect = ScreenRect{x, y, attributes.width, attributes.height};
    }
    XCloseDisplay(display);
    return rect;
}

} // namespace gui_test
