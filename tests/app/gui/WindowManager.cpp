// Kept apart from the tests: Xlib's macros clash with the test framework's names.
#include "GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gui_test {

namespace {

// An EWMH window manager names its check window on the root window once it manages the screen.
bool ManagerAnswers()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success) {
            found = type == XA_WINDOW && count == 1;
            if (data)
                XFree(data);
        }
    }
    XCloseDisplay(display);
    return found;
}

// Whether the manager takes a window mapped now in hand: it puts WM_STATE on every window it manages.
// Openbox names its check window as soon as it owns the screen, before it has read its settings and
// manages windows; a window mapped in that span is never managed, so it cannot be minimised.
bool ManagesANewWindow(int limitMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    const Atom state = XInternAtom(display, "WM_STATE", False);
    const bool managed = PumpUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool found = XGetWindowProperty(display, probe, state, 0, 2, False, AnyPropertyType, &type, &format,
                                                  &count, &after, &data) == Success &&
                               count > 0;
            if (data)
                XFree(data);
            return found;
        },
        limitMs);
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
}

} // namespace

WindowManager::WindowManager()
{
    if (ManagerAnswers())
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {program, noSession, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0)
        mPid = pid;
    posix_spawn_file_actions_destroy(&actions);
    if (mPid <= 0 || !PumpUntil(ManagerAnswers, 20000))
        return;
    // A probe mapped too early is lost with the manager's start; the next one is taken in hand.
    for (int probe = 0; probe < 40 && !ManagesANewWindow(500); ++probe) {
    }
}

WindowManager::~WindowManager()
{
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    ::waitpid(mPid, nullptr, 0);
}

bool WindowManager::Running() const
{
    return ManagerAnswers();
}

} // namespace gui_test
