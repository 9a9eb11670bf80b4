// What the window tests share: whether a display is there, pumping events until a condition holds, and
// a hook that answers modal dialogs instead of a user.
#pragma once

#include <wx/modalhook.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CorvaneControlApp;

namespace gui_test {

// Run with this switch, the test program holds the single-instance lock where the panel takes it from the
// environment, and prints kLockHeld, until its standard input closes.
constexpr const char* kHoldLockSwitch = "--hold-instance-lock";
constexpr const char* kLockHeld = "lock held";

// Run with this switch, a path and a folder, the test program talks to the panel's socket as a careless or
// hostile client would: a wrong topic, malformed messages, then the path (a message over the protocol's
// limits ends the connection, so none is sent here). It prints one mark for each:
// 'x' connection refused, 'c' connected, then per message '1' taken, '0' refused, '-' no answer.
constexpr const char* kSendToPanelSwitch = "--send-to-panel";
int SendToPanel(const char* path, const char* folder);

// False when the toolkit could not start (no display): window tests skip.
bool HasDisplay();
CorvaneControlApp& App();

// Dispatches events and runs idle passes until `done` holds or `limitMs` of real time has passed.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000);
// Dispatches what is pending and runs one idle pass.
void PumpOnce();
// The screen's pixel as 0xRRGGBB, as the X server holds it (the toolkit's screen copy can lag behind);
// 0xFFFFFFFF when it cannot be read.
uint32_t ScreenPixel(int x, int y);

// A window manager on the test's display (openbox, started here unless one runs already), so windows can
// be minimised and restored as on a desktop; stopped when the object goes.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const;

private:
    int mPid = 0;
};

// Answers every modal dialog with `answer` and records its title and message, for as long as it lives.
class DialogRecorder : public wxModalDialogHook {
public:
    struct Shown {
        std::string title;
        std::string message;
    };

    explicit DialogRecorder(int answer);
    ~DialogRecorder() override;

    const std::vector<Shown>& Dialogs() const { return mShown; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int mAnswer;
    std::vector<Shown> mShown;
};

} // namespace gui_test
