// The graph rate of a PipeWire daemon, set through its "settings" metadata (clock.force-rate), and
// whether the daemon drives a given ALSA card.
#pragma once
#include <cstdint>
#include <string>

namespace platform::linux_backend {

// One key of a metadata object as the daemon holds it: its text and type, or no entry at all.
struct MetadataValue {
    bool present = false;
    std::string value;
    std::string type;   // empty: none given

    bool operator==(const MetadataValue&) const = default;
};

class PipeWireRate {
public:
    virtual ~PipeWireRate() = default;
    // Whether the daemon has a node on ALSA card `card`, running or suspended, so that the card runs
    // at the daemon's graph rate whenever it plays. False without a daemon.
    virtual bool DrivesCard(int card) = 0;
    // clock.force-rate as the daemon holds it now; 0 or an error number.
    virtual int ReadForcedRate(MetadataValue* value) = 0;
    // Sets clock.force-rate, or removes it for a value that is not present; 0 or an error number. An
    // answer that did not come in time (kNoAnswer) leaves open whether the daemon took the value.
    virtual int WriteForcedRate(const MetadataValue& value) = 0;
};

// The user's PipeWire daemon, reached through libpipewire from one context that the process keeps for
// its life, on a thread of its own. Each call connects, acts and disconnects there, gives up on a daemon
// that does not answer within kAnswerMs, and waits for that thread only a bounded time. Thread-safe.
class PipeWireSettings final : public PipeWireRate {
public:
    bool DrivesCard(int card) override;
    int ReadForcedRate(MetadataValue* value) override;
    int WriteForcedRate(const MetadataValue& value) override;

    static constexpr int kNoDaemon = -1;
    static constexpr int kNoSettings = -2;
    static constexpr int kNoAnswer = -3;
    static constexpr int kAnswerMs = 2000;
};

} // namespace platform::linux_backend
