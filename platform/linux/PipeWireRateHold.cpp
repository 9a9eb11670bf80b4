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
    // While we hold the rate the value there is ours, unless another program wrote since: then its
    // value is the one to give back.
    const bool heldStill = !mCards.empty() && IsOurs(now);
    const int result = mPipeWire.WriteForcedRate(ours);
    // No answer in time says nothing of the write itself: the daemon may have taken it. Hold it as
    // possibly ours; PutBack leaves the daemon alone if it never took it.
    const bool maybeWritten = result == 0 || result == PipeWireSettings::kNoAnswer;
    if (!maybeWritten)
        return result;
    if (!heldStill) {
        mEarlier = now;
        mOurs.clear();
    } else if (result == 0) {
        mOurs.clear();
    }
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
    if (mCards.empty())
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
    MetadataValue now;
    if (mPipeWire.ReadForcedRate(&now) != 0 || !IsOurs(now))
        return false;
    return mPipeWire.WriteForcedRate(mEarlier) == 0;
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
