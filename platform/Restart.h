// The request to restart the computer after a firmware update.
#pragma once
#include "platform/ServiceSlot.h"

namespace platform {

class Restart {
public:
    virtual ~Restart() = default;
    // Asks the system to restart; returns at once with 0, or an error number when the request
    // could not be sent. Nothing waits for the restart itself.
    virtual int Request() = 0;
};

// The process's restart; asking before one is installed stops the program (platform/ServiceSlot.h). Not owned.
Restart& GetRestart();
// Installs `restart` (nullptr: none); returns the previous one or nullptr.
Restart* SetRestart(Restart* restart);

using ScopedRestart = ScopedService<Restart, SetRestart>;

} // namespace platform
