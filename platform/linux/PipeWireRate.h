// The graph rate of a PipeWire daemon, set through its "settings" metadata (clock.force-rate).
#pragma once
#include <cstdint>

namespace platform::linux_backend {

class PipeWireRate {
public:
    virtual ~PipeWireRate() = default;
    // Whether a PipeWire daemon answers and offers its settings.
    virtual bool Available() = 0;
    // Asks the daemon to run its graph, and so the cards it drives, at `hz`; 0 or an error number.
    virtual int ForceRate(uint32_t hz) = 0;
};

// The user's PipeWire daemon, reached through libpipewire; each call connects, acts and disconnects.
class PipeWireSettings final : public PipeWireRate {
public:
    bool Available() override;
    int ForceRate(uint32_t hz) override;

    static constexpr int kNoDaemon = -1;
    static constexpr int kNoSettings = -2;
};

} // namespace platform::linux_backend
