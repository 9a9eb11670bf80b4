// The simulated world's restart of the computer.
#pragma once
#include "platform/Restart.h"

#include <atomic>
#include <cstddef>

namespace platform::sim {

// A simulated unit needs no restart of the machine, so the
// request is only counted and reported on standard error. Thread-safe.
class SimRestart final : public Restart {
public:
    int Request() override;
    size_t Requests() const { return mRequests.load(); }

private:
    std::atomic<size_t> mRequests{0};
};

} // namespace platform::sim
