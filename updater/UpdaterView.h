// What the updater's controller needs of its window: a status text, a progress bar and two buttons.
#pragma once
#include <string>

class UpdaterView {
public:
    virtual ~UpdaterView() = default;

    // Shows the text at once, redrawn before the call returns.
    virtual void SetStatusText(const std::string& text) = 0;
    // A second line beside the status, for a passing notice; empty clears it.
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void ShowProgressBar(bool shown) = 0;
    // A running bar that shows activity but no amount.
    virtual void SetProgressIndeterminate() = 0;
    // A bar that shows `value` between `minimum` and `maximum`.
    virtual void SetProgressDeterminate(double minimum, double maximum) = 0;
    virtual void SetProgressValue(double value) = 0;
    virtual void EnableQuitButton(bool enabled) = 0;
    virtual void EnableUpdateButton(bool enabled) = 0;
    // Asks the window to close, as the quit button does; the last window closed ends the program.
    virtual void CloseWindow() = 0;
};
