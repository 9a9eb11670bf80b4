#include "platform/linux/PipeWireRateHold.h"

#include <charconv>

namespace platform::linux_backend {

namespace {

constexpr const char* kIntType = "Spa:Int";

// The value is what counts: another writer may give the same number with another type or none.
bool SameValue(const MetadataValue& a, const MetadataValue& b)
{
    return a.present == b.present && a.value == b.value;
}

} // namespace

PipeWireRateHold::PipeWireRateHold(PipeWireRate& pipewire) : mPipeWire(pipewire) {}

PipeWireRateHold::~PipeWireRateHold()
{
    ReleaseAll();
}

int PipeWireRateHold::Force(int card, uint32_t hz)
{
    std::lock_guard lock(mMutex);
    MetadataValue now;
    if (const int result = mPipeWire.ReadForcedRate(&now); result != 0)
        return result;
    char digits[16] = {};
    std::to_chars(digits, digits + sizeof digits - 1, hz);
    const MetadataValue ours{true, digits, kIntType};
    // While we hold the rate, or owe its restore, the value there is ours, unless another program wrote
    // since (or an owed restore landed after all): then that value is the one to give back.
    const bool stillOurs = IsOurs(now);
    const int result = mPipeWire.WriteForcedRate(ours);
    // No answer in time says nothing of the write itself: the daemon may have taken it. Hold it as
    // possibly ours; PutBack leaves the daemon alone if it never took it.
    const bool maybeWritten = result == 0 || result == PipeWireSettings::kNoAnswer;
    if (!maybeWritten)
        return result;
    if (!stillOurs)
        mEarlier = now;
    // Of what we wrote before, the daemon can still hold only the value it showed, and not even that
    // once it has answered this write.
    mOurs.clear();
    if (stillOurs && result != 0)
        mOurs.push_back(now);
    if (!IsOurs(ours))
        mOurs.push_back(ours);
    mCards.insert(card);
    return result;
}

bool PipeWireRateHold::Release(int card)
{
    std::lock_guard lock(mMutex);
    if (mCards.erase(card) == 0 || !mCards.empty())
        return false;
    return PutBack();
}

void PipeWireRateHold::ReleaseAll()
{
    std::lock_guard lock(mMutex);
    if (mOurs.empty())
        return;
    mCards.clear();
    PutBack();
}

bool PipeWireRateHold::Holds(int card) const
{
    std::lock_guard lock(mMutex);
    return mCards.count(card) != 0;
}

bool PipeWireRateHold::PutBack()
{
    // The metadata offers no compare-and-set: a value written between this read and the write below
    // is overwritten. The window is two short connections long.
    // Without an answer the daemon may still hold ours: mOurs stays, and the restore is owed.
    MetadataValue now;
    if (mPipeWire.ReadForcedRate(&now) != 0)
        return false;
    // Another program's value, or the earlier one back already: nothing is owed.
    if (!IsOurs(now)) {
        mOurs.clear();
        return false;
    }
    mOurs.assign(1, now);   // the only one of ours the daemon can still hold
    if (mPipeWire.WriteForcedRate(mEarlier) != 0)
        return false;
    mOurs.clear();
    return true;
}

bool PipeWireRateHold::IsOurs(const MetadataValue& now) const
{
    for (const MetadataValue& ours : mOurs) {
        if (SameValue(now, ours))
            return true;
    }
    return false;
}

} // namespace platform::linux_backend
