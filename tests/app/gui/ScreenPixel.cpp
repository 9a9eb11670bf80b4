// Kept apart from the tests: Xlib's macros clash with the test framework's names.
#include "GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui_test {

uint32_t ScreenPixel(int x, int y)
{
    // A connection of our own, so the answer does not come from the toolkit's queue.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0xFFFFFFFF;
    uint32_t rgb = 0xFFFFFFFF;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap)) {
        rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

} // namespace gui_test
