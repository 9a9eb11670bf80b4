// A simulated Corvane Deck unit seen from the bus: its registers, boot-information block and faults.
#pragma once
#include <cstdint>
#include <functional>

namespace platform::sim {

class SimUnit {
public:
    virtual ~SimUnit() = default;

    uint64_t Guid() const;
    uint32_t NodeId() const;
    bool IsXL() const;        // model field 3; otherwise the SL model (6)
    int RateCode() const;     // coefficient 84, 1..7

    // Called (on the thread that made the transfer) when a change of rate band makes the unit
    // restart: the world takes its engine down and publishes it again under a new entry.
    std::function<void(SimUnit&)> onRestart;
};

} // namespace platform::sim
