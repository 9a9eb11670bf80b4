// The graph rate forced for the unit's cards, held while they need it: the value it replaced goes back
// when the last card lets go, unless another program has written a value of its own meanwhile.
#pragma once
#include "platform/linux/PipeWireRate.h"

#include <cstdint>
#include <mutex>
#include <set>

namespace platform::linux_backend {

class PipeWireRateHold {
public:
    explicit PipeWireRateHold(PipeWireRate& pipewire);   // not owned
    // Lets go of every card.
    ~PipeWireRateHold();
    PipeWireRateHold(const PipeWireRateHold&) = delete;
    PipeWireRateHold& operator=(const PipeWireRateHold&) = delete;

    // Forces the graph to `hz` for ALSA card `card`; 0 or the daemon's error number.
    int Force(int card, uint32_t hz);
    // True when the card's letting go put the earlier value back.
    bool Release(int card);
    void ReleaseAll();
    bool Holds(int card) const;

private:
    bool PutBack();   // mMutex held

    PipeWireRate& mPipeWire;
    mutable std::mutex mMutex;
    std::set<int> mCards;
    MetadataValue mOurs;      // what we wrote
    MetadataValue mEarlier;   // what it replaced
};

} // namespace platform::linux_backend
