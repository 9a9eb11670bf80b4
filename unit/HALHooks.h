// What the unit manager asks of the application: a status text for the window titles and a modal notice.
#pragma once
#include <string>

class HALHooks {
public:
    virtual ~HALHooks() = default;

    // Replaces the status text that the windows show in their titles. The text is 8-bit: unit names
    // come from the unit byte for byte.
    virtual void SetStatusText(const std::string& /*text*/) {}

    // Shows a modal notice with the caption and one OK button, and returns once it is dismissed.
    // A modal loop may run the heartbeat, and so call back into the unit manager, before it returns.
    virtual void ShowNotice(const std::string& /*message*/, const std::string& /*caption*/) {}
};
