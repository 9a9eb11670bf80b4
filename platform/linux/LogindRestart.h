// The restart request on Linux: logind's Reboot, with interactive authorisation.
#pragma once
#include "platform/Restart.h"

typedef struct _GDBusConnection GDBusConnection;

namespace platform::linux_backend {

class LogindRestart final : public Restart {
public:
    // Takes its own reference to `bus`; a null bus refuses every request.
    explicit LogindRestart(GDBusConnection* bus);
    ~LogindRestart() override;
    LogindRestart(const LogindRestart&) = delete;
    LogindRestart& operator=(const LogindRestart&) = delete;

    // Waits for logind's answer, which includes the user's answer to a password dialog. A refusal
    // returns kRestartRefused and says why on standard error.
    int Request() override;

    static constexpr int kRestartRefused = -1;

private:
    GDBusConnection* mBus = nullptr;
};

} // namespace platform::linux_backend
