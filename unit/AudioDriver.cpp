#include "unit/AudioDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

using namespace platform;

namespace {

constexpr AudioPropertyCode kDeviceProperties[] = {kAudioPropertyNominalSampleRate, kAudioPropertyRunningSomewhere,
                                                   kAudioPropertyUID};
constexpr size_t kGUIDTextSize = 256;

// One property's value as read from the device, ready to be stored in a record.
struct PropertyValue {
    AudioPropertyCode property = 0;
    int32_t rate = 0;
    uint32_t running = 0;
    char uid[kAudioDeviceUIDSize] = {};
};

// A rate that does not fit the record (not finite, out of range) counts as unreadable.
bool TruncateRate(double hz, int32_t* rate)
{
    if (!std::isfinite(hz) || hz <= static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 ||
        hz >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0)
        return false;
    *rate = static_cast<int32_t>(hz);
    return true;
}

// ASCII that fits the record with its terminator; anything else cannot be converted.
bool CopyUID(const std::string& text, char (&uid)[kAudioDeviceUIDSize])
{
    if (text.size() >= kAudioDeviceUIDSize)
        return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F || c == '\0')
            return false;
    }
    std::memcpy(uid, text.data(), text.size());
    uid[text.size()] = '\0';
    return true;
}

bool ReadProperty(AudioDevices& devices, AudioDeviceID device, AudioPropertyCode property, PropertyValue* value)
{
    value->property = property;
    if (property == kAudioPropertyNominalSampleRate) {
        double hz = 0.0;
        return devices.GetNominalSampleRate(device, &hz) == kAudioStatusOK && TruncateRate(hz, &value->rate);
    }
    if (property == kAudioPropertyRunningSomewhere)
        return devices.GetRunningSomewhere(device, &value->running) == kAudioStatusOK;
    if (property == kAudioPropertyUID) {
        std::string text;
        return devices.GetUID(device, &text) == kAudioStatusOK && CopyUID(text, value->uid);
    }
    return false;
}

void ApplyProperty(const PropertyValue& value, AudioDeviceRecord* record)
{
    if (value.property == kAudioPropertyNominalSampleRate)
        record->mRate = value.rate;
    else if (value.property == kAudioPropertyRunningSomewhere)
        record->mRunning = value.running;
    else if (value.property == kAudioPropertyUID)
        std::memcpy(record->mUID, value.uid, sizeof record->mUID);
}

AudioDeviceRecord* FindRecord(std::vector<AudioDeviceRecord>& records, AudioDeviceID device)
{
    for (auto& record : records) {
        if (record.mDeviceID == device)
            return &record;
    }
    return nullptr;
}

} // namespace

// Two locks, taken in this order when both are needed:
// - mRescanMutex serialises whole rescans. Listener removal happens under it alone, so a device
//   listener waiting for mUpdateMutex can finish while its removal waits for it.
// - mUpdateMutex serialises every write (a rebuild, a listener's update, a refresh), so an update for a
//   device that a rebuild has just listed waits for the new list instead of being lost on the old one.
// - mRecordsMutex guards mDevices, mCurrent and mRatesSet; it is held only for copies and swaps, never
//   while calling the audio devices, and never while a listener runs.
struct AudioDriver::Impl {
    explicit Impl(AudioDevices& devices) : mAudio(devices) {}

    void Rescan();
    void Update(AudioDeviceID device, AudioPropertyCode property);   // mUpdateMutex held
    void RefreshRates();
    std::vector<AudioDeviceID> ListedDevices() const;
    void RemoveDeviceListeners(const std::vector<AudioDeviceID>& devices);

    AudioDevices& mAudio;
    std::mutex mRescanMutex;
    std::mutex mUpdateMutex;
    mutable std::mutex mRecordsMutex;
    int32_t mCurrent = -1;
    std::vector<AudioDeviceRecord> mDevices;
    // Every device given a rate since the last Close, listed or not by now: a device gone with its
    // unit still lets go of what its rate forced.
    std::vector<AudioDeviceID> mRatesSet;
};

std::vector<AudioDeviceID> AudioDriver::Impl::ListedDevices() const
{
    std::lock_guard<std::mutex> lock(mRecordsMutex);
    std::vector<AudioDeviceID> ids;
    ids.reserve(mDevices.size());
    for (const auto& record : mDevices)
        ids.push_back(record.mDeviceID);
    return ids;
}

void AudioDriver::Impl::RemoveDeviceListeners(const std::vector<AudioDeviceID>& devices)
{
    for (AudioDeviceID device : devices) {
        for (AudioPropertyCode property : kDeviceProperties)
            mAudio.RemoveDeviceListener(device, property, &AudioDriver::DevicePropertyListener, this);
    }
}

void AudioDriver::Impl::Rescan()
{
    std::lock_guard<std::mutex> rescan(mRescanMutex);
    RemoveDeviceListeners(ListedDevices());

    std::lock_guard<std::mutex> update(mUpdateMutex);
    std::vector<AudioDeviceRecord> records;
    int32_t current = -1;
    std::vector<AudioDeviceID> ids;
    if (mAudio.GetDeviceList(&ids) == kAudioStatusOK) {
        for (AudioDeviceID device : ids) {
            std::string name;
            if (mAudio.GetName(device, &name) != kAudioStatusOK)
                continue;
            AudioDeviceRecord& record = records.emplace_back();
            record.mDeviceID = device;
            bool allAdded = true;
            for (AudioPropertyCode property : kDeviceProperties) {
                const bool added = mAudio.AddDeviceListener(device, property, &AudioDriver::DevicePropertyListener,
                                                            this) == kAudioStatusOK;
                // The record gets the value also when the listener could not be added.
                PropertyValue value;
                if (ReadProperty(mAudio, device, property, &value))
                    ApplyProperty(value, &record);
                if (!added) {
                    allAdded = false;
                    break;
                }
            }
            if (allAdded)
                current = static_cast<int32_t>(records.size() - 1);
        }
    }

    std::lock_guard<std::mutex> lock(mRecordsMutex);
    mDevices.swap(records);
    mCurrent = current;
}

void AudioDriver::Impl::Update(AudioDeviceID device, AudioPropertyCode property)
{
    PropertyValue value;
    if (!ReadProperty(mAudio, device, property, &value))
        return;
    std::lock_guard<std::mutex> lock(mRecordsMutex);
    if (AudioDeviceRecord* record = FindRecord(mDevices, device))
        ApplyProperty(value, record);
}

void AudioDriver::Impl::RefreshRates()
{
    std::lock_guard<std::mutex> update(mUpdateMutex);
    for (AudioDeviceID device : ListedDevices())
        Update(device, kAudioPropertyNominalSampleRate);
}

AudioDriver::AudioDriver() : mImpl(std::make_unique<Impl>(GetAudioDevices()))
{
    mImpl->mAudio.AddHardwareListener(kAudioPropertyDevices, &AudioDriver::HardwarePropertyListener, mImpl.get());
    RescanDevices();
}

AudioDriver::~AudioDriver()
{
    // Once the hardware listener is removed no rescan runs or starts; removing the device listeners
    // then waits for any of them that is running, so the implementation outlives every callback.
    mImpl->mAudio.RemoveHardwareListener(kAudioPropertyDevices, &AudioDriver::HardwarePropertyListener,
                                         mImpl.get());
    std::lock_guard<std::mutex> rescan(mImpl->mRescanMutex);
    mImpl->RemoveDeviceListeners(mImpl->ListedDevices());
}

void AudioDriver::RescanDevices()
{
    mImpl->Rescan();
}

bool AudioDriver::Open(uint64_t guid)
{
    char text[kGUIDTextSize] = {};
    const auto result = std::to_chars(text, text + sizeof text - 1, static_cast<int64_t>(guid));
    const std::string_view needle(text, static_cast<size_t>(result.ptr - text));

    std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
    for (size_t i = 0; i < mImpl->mDevices.size(); ++i) {
        if (std::string_view(mImpl->mDevices[i].mUID).find(needle) != std::string_view::npos) {
            mImpl->mCurrent = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

int AudioDriver::GetSampleRate()
{
    if (CurrentIndex() < 0)
        return 0;
    mImpl->RefreshRates();
    std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
    // A rescan between the test and the refresh may have taken the current device away.
    const int32_t current = mImpl->mCurrent;
    if (current < 0 || static_cast<size_t>(current) >= mImpl->mDevices.size())
        return 0;
    return mImpl->mDevices[static_cast<size_t>(current)].mRate;
}

int AudioDriver::SetSampleRate(int hz)
{
    int result = kSetRateOK;
    for (AudioDeviceID device : mImpl->ListedDevices()) {
        {
            std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
            if (std::find(mImpl->mRatesSet.begin(), mImpl->mRatesSet.end(), device) == mImpl->mRatesSet.end())
                mImpl->mRatesSet.push_back(device);
        }
        const AudioStatus status = mImpl->mAudio.SetNominalSampleRate(device, static_cast<double>(hz));
        if (status != kAudioStatusOK && result == kSetRateOK)
            result = status == kAudioErrorUnsupportedFormat ? kSetRateUnsupported : kSetRateFailed;
    }
    mImpl->RefreshRates();
    return result;
}

void AudioDriver::Close()
{
    std::vector<AudioDeviceID> devices;
    {
        std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
        devices.swap(mImpl->mRatesSet);
    }
    for (AudioDeviceID device : devices)
        mImpl->mAudio.ReleaseNominalSampleRate(device);
}

bool AudioDriver::IsRunningSomewhere()
{
    std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
    const int32_t current = mImpl->mCurrent;
    if (current < 0 || static_cast<size_t>(current) >= mImpl->mDevices.size())
        return false;
    return mImpl->mDevices[static_cast<size_t>(current)].mRunning != 0;
}

std::vector<AudioDeviceRecord> AudioDriver::Devices() const
{
    std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
    return mImpl->mDevices;
}

int32_t AudioDriver::CurrentIndex() const
{
    std::lock_guard<std::mutex> lock(mImpl->mRecordsMutex);
    const int32_t current = mImpl->mCurrent;
    if (current < 0 || static_cast<size_t>(current) >= mImpl->mDevices.size())
        return -1;
    return current;
}

int AudioDriver::HardwarePropertyListener(AudioPropertyCode property, void* clientData)
{
    if (property == kAudioPropertyDevices)
        static_cast<Impl*>(clientData)->Rescan();
    return 0;
}

int AudioDriver::DevicePropertyListener(AudioDeviceID device, uint32_t, bool, AudioPropertyCode property,
                                        void* clientData)
{
    Impl* impl = static_cast<Impl*>(clientData);
    std::lock_guard<std::mutex> update(impl->mUpdateMutex);
    impl->Update(device, property);
    return 0;
}
