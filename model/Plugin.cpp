/*
 * Builds one parameter object per table record and sends each indexed write down one path: find
 * the object, store the value, then tell the observers. The index is the shared key of records,
 * objects and notifications, which holds because the table and the count are fixed at
 * construction. Removing an observer only blanks its entries, and the end of the outermost
 * notification sweeps them out. Audio is copied through and events are ignored.
 */
#include "model/Plugin.h"

#include <algorithm>
#include <cstring>

namespace {

// The first character lands in the top byte whatever the host byte order, so "qdmx" gives
// 0x71646D78. Going through unsigned char keeps a character above 127 from sign-extending into the
// other bytes.
constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kVendorCode = FourCharCode("ORVL");
constexpr uint32_t kProductCode = FourCharCode("qdmx");
constexpr uint32_t kVersion = 1u << 16;

} // namespace

// A null table or a negative count becomes a count of 0, so the index checks reject everything and
// the table is not read.
Plugin::Plugin(const ParameterDef* defs, int count) : mDefs(defs), mCount(defs && count > 0 ? count : 0)
{
    mParams.reserve(static_cast<size_t>(mCount));
    for (int i = 0; i < mCount; ++i)
        mParams.push_back(std::make_unique<Parameter>(defs[i]));
}

Plugin::~Plugin()
{
    // In index order, whatever order the container would choose.
    for (auto& parameter : mParams)
        parameter.reset();
}

uint32_t Plugin::GetVendorCode()
{
    return kVendorCode;
}

uint32_t Plugin::GetProductCode()
{
    return kProductCode;
}

uint32_t Plugin::GetVersion()
{
    return kVersion;
}

void Plugin::ProcessEvents(void*, int) {}

void Plugin::Process(float** inputs, int inputStride, int channels, int frames, float** outputs, int outputStride)
{
    // Widened before multiplying, so a large frame number times the stride cannot overflow int.
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            outputs[c][static_cast<ptrdiff_t>(k) * outputStride] = inputs[c][static_cast<ptrdiff_t>(k) * inputStride];
}

void Plugin::SetHost(PPluginInterface* host)
{
    mHost = host;
}

PPluginInterface* Plugin::GetHost()
{
    return mHost;
}

void Plugin::SetParameter(int index, float normalised)
{
    Parameter* parameter = GetParameterObject(index);
    if (!parameter)
        return;
    // Stored before the notification, so an observer that reads the parameter back gets the new
    // value.
    parameter->SetNormalized(normalised);
    ParameterChanged(index, false);
}

float Plugin::GetParameter(int index)
{
    const Parameter* parameter = GetParameterObject(index);
    return parameter ? parameter->GetNormalized() : 0.0f;
}

void Plugin::SetParameterReal(int index, float real)
{
    Parameter* parameter = GetParameterObject(index);
    if (!parameter)
        return;
    parameter->SetValue(real);
    ParameterChanged(index, false);
}

float Plugin::GetParameterReal(int index)
{
    Parameter* parameter = GetParameterObject(index);
    return parameter ? parameter->GetValue() : 0.0f;
}

Parameter* Plugin::GetParameterObject(int index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return mParams[static_cast<size_t>(index)].get();
}

void Plugin::GetParameterName(int index, char* buffer, int length) const
{
    if (index < 0 || index >= mCount || !buffer || length <= 0)
        return;
    const char* name = mDefs[index].name;
    // One byte is kept for the NUL: "Delay" with length 4 becomes "Del", and length 1 gives an
    // empty string.
    const size_t copied = std::min(strnlen(name, sizeof mDefs[index].name), static_cast<size_t>(length) - 1);
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
}

void Plugin::AddObserver(ParameterObserver* observer)
{
    mObservers.push_back(observer);
}

void Plugin::RemoveObserver(ParameterObserver* observer)
{
    // Blanked in place, since erasing here would shift entries under a running notification.
    std::replace(mObservers.begin(), mObservers.end(), observer, static_cast<ParameterObserver*>(nullptr));
}

void Plugin::ParameterChanged(int index, bool notifyHost)
{
    if (notifyHost && mHost)
        mHost->ParameterChanged(index);
    NotifyObservers(index);
}

void Plugin::NotifyObservers(int index)
{
    ++mNotifyDepth;
    // Observers added meanwhile lie beyond `count` and hear only later changes; entries are read
    // afresh because the list may have grown (and moved) during a call.
    const size_t count = mObservers.size();
    for (size_t k = 0; k < count; ++k) {
        if (ParameterObserver* observer = mObservers[k])
            observer->ParameterChanged(index);
    }
    // A write made by an observer nests: depth goes 1, 2, back to 1 without erasing, and the outer
    // loop's `count` stays valid until depth reaches 0.
    if (--mNotifyDepth <= 0)
        std::erase(mObservers, nullptr);
}

void Plugin::NotifyAll()
{
    for (int i = 0; i < mCount; ++i)
        ParameterChanged(i, false);
}
