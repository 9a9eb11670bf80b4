// What another process shows on the X display, read from the X server as a user's eyes would.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace gui_test {

// Waits at most `limitMs` until process `pid` has a mapped top-level window whose title is `title`
// (any title when empty). False when it has none by then, or there is no display.
bool WaitForProcessWindow(pid_t pid, const std::string& title, int limitMs);
// As WaitForProcessWindow, for a title that `matches` takes; the title found, or nothing.
std::optional<std::string> WaitForProcessWindowTitle(pid_t pid, const std::function<bool(const std::string&)>& matches,
                                                     int limitMs);

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Where process `pid`'s mapped top-level window titled `title` lies on the screen, now; nothing when it
// shows none or there is no display.
std::optional<ScreenRect> ProcessWindowRect(pid_t pid, const std::string& title);

} // namespace gui_test
