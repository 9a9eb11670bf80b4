// The request to restart the computer after a firmware update.
#pragma once
#include <atomic>
#include <cstddef>

namespace platform {

class Restart {
public:
    virtual ~Restart() = default;
    // Asks the system to restart; returns at once with 0, or an error number when the request
    // could not be sent. Nothing waits for the restart itself.
    virtual int Request() = 0;
};

// The restart of the simulated world: a simulated unit needs no restart of the machine, so the
// request is only counted and reported on standard error. Thread-safe.
class SimRestart final : public Restart {
public:
    int Request() override;
    size_t Requests() const { return mRequests.load(); }

private:
    std::atomic<size_t> mRequests{0};
};

// The process's restart: a SimRestart unless a backend was installed. Not owned.
Restart& GetRestart();
// Installs `restart` (nullptr restores the simulation); returns the previous one (nullptr for it).
Restart* SetRestart(Restart* restart);

class ScopedRestart {
public:
    explicit ScopedRestart(Restart& restart) : mPrevious(SetRestart(&restart)) {}
    ~ScopedRestart() { SetRestart(mPrevious); }
    ScopedRestart(const ScopedRestart&) = delete;
    ScopedRestart& operator=(const ScopedRestart&) = delete;

private:
    Restart* mPrevious;
};

} // namespace platform
