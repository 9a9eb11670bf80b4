// The graph rate forced for the unit's cards, held while they need it: the value it replaced goes back
// when the last card lets go, unless another program has written a value of its own meanwhile. A
// restore that got no answer stays owed until a later force or the end.
#pragma once
#include "platform/linux/PipeWireRate.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace platform::linux_backend {

class PipeWireRateHold {
public:
    explicit PipeWireRateHold(PipeWireRate& pipewire);   // not owned
    // Lets go as ReleaseAll does: at quit, and on SIGTERM, through the audio devices ending.
    ~PipeWireRateHold();
    PipeWireRateHold(const PipeWireRateHold&) = delete;
    PipeWireRateHold& operator=(const PipeWireRateHold&) = delete;

    // Forces the graph to `hz` for ALSA card `card`; 0 or the daemon's error number. A write the daemon
    // answered too late (PipeWireSettings::kNoAnswer) may still have landed: the card holds it all the
    // same, so that letting go puts the earlier value back wherever the daemon took ours.
    int Force(int card, uint32_t hz);
    // True when the card's letting go put the earlier value back. When the daemon did not answer the
    // restore, the daemon may still hold our value: the restore is owed. The next force then counts
    // our values there as ours and keeps the earlier value, and the end tries the restore again.
    bool Release(int card);
    // Lets go of every card; a restore still owed is tried again.
    void ReleaseAll();
    bool Holds(int card) const;

private:
    bool PutBack();                                // mMutex held; unanswered, the restore stays owed
    bool IsOurs(const MetadataValue& now) const;   // mMutex held

    PipeWireRate& mPipeWire;
    mutable std::mutex mMutex;
    std::set<int> mCards;
    // What we wrote that the daemon may hold: the last value it took or showed us, and every value
    // written after it whose answer came too late to tell. Empty once nothing is held and no restore
    // is owed.
    std::vector<MetadataValue> mOurs;
    MetadataValue mEarlier;   // what our first force replaced
};

} // namespace platform::linux_backend
