/*
 * Keeps a scripted set of audio devices in memory and reports their changes to listeners
 * asynchronously. A change is made under the audio's mMutex, queued in mChanges by Tell, and the
 * audio is posted to the shared NotificationThread, which calls Dispatch to work the queue off in
 * order. Getters and setters answer from the same Device records, after any fault set for them.
 * Rate handlers and rate sources run with mMutex released, so they may call back in. The
 * destructor waits until the thread has finished with the audio.
 */
#include "sim/SimAudio.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <unistd.h>

namespace platform::sim {

// Calls the listeners of every SimAudio in the process. Worlds are made and dropped by the thousand in
// tests and fuzzing, and a thread each cost more than the rest of a world. Never destroyed, so an audio
// that outlives static destruction still has it; a forked child gets a thread of its own.
class NotificationThread {
public:
    static NotificationThread& Get()
    {
        static std::mutex made;
        static NotificationThread* thread = nullptr;
        // Two threads making their first audio together must end up with one thread between them.
        std::lock_guard<std::mutex> lock(made);
        // Fork copies this object but not its thread. With a parent of pid 500 and a child of 501,
        // the child finds mPid 500 and starts its own.
        if (!thread || thread->mPid != ::getpid())
            thread = new NotificationThread;   // a parent's object is left behind: its thread is not ours
        return *thread;
    }

    // `audio` has changes to dispatch; it stays alive until its Dispatch clears mScheduled.
    void Post(SimAudio* audio)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(audio);
        }
        mPosted.notify_one();
    }
    std::thread::id Id() const { return mId; }

private:
    NotificationThread()
    {
        std::thread thread([this] { Run(); });
        // The id is read before detach, since a detached std::thread object reports an empty id.
        // The queue is ready by now because members are built before the constructor's body runs.
        mId = thread.get_id();
        thread.detach();
    }
    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mPosted.wait(lock, [this] { return !mQueue.empty(); });
            SimAudio* audio = mQueue.front();
            mQueue.pop_front();
            // The queue's lock is dropped during the dispatch. Tell calls Post while holding the
            // audio's mMutex, so taking the two locks in the opposite order here could deadlock.
            // Once Dispatch returns, the audio may already be destroyed and must not be touched.
            lock.unlock();
            audio->Dispatch();
            lock.lock();
        }
    }

    const pid_t mPid = ::getpid();
    std::thread::id mId;
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<SimAudio*> mQueue;
};

SimAudio::SimAudio()
{
    NotificationThread::Get();
}

SimAudio::~SimAudio()
{
    // An audio must not be destroyed from one of its own listeners: mScheduled stays set until
    // Dispatch ends, so the wait would never finish.
    std::unique_lock<std::mutex> lock(mMutex);
    // From here Tell posts nothing more, and Dispatch stops after the change it is handling.
    mStopping = true;
    // Changes not yet told are dropped; the thread must be done with this audio before it goes.
    mChanged.wait(lock, [this] { return !mScheduled; });
}

AudioDeviceID SimAudio::AddDevice(const DeviceSpec& spec)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const AudioDeviceID id = mNextID++;
    mDevices[id].spec = spec;
    mOrder.push_back(id);
    // Device 0 stands for the device list itself. Real ids count up from 0x100, so they don't meet
    // it.
    Tell(0, kAudioPropertyDevices);
    return id;
}

AudioDeviceID SimAudio::ReplaceDevice(AudioDeviceID old, const DeviceSpec& spec)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto place = std::find(mOrder.begin(), mOrder.end(), old);
    if (place == mOrder.end())
        return old;
    // The old device's handlers and faults go with it. Replacing 0x100 in {0x100, 0x101} gives
    // {0x102, 0x101}: the position stays, the id is new.
    mDevices.erase(old);
    const AudioDeviceID id = mNextID++;
    mDevices[id].spec = spec;
    *place = id;
    Tell(0, kAudioPropertyDevices);
    return id;
}

void SimAudio::RemoveDevice(AudioDeviceID device)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // An unknown id changes nothing, so no listener is told.
    if (mDevices.erase(device) == 0)
        return;
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), device), mOrder.end());
    Tell(0, kAudioPropertyDevices);
}

// The edit runs with mMutex held and may call Tell, but not a public method that locks, as the
// mutex is not recursive. An unknown device is silently skipped.
template <typename Edit>
void SimAudio::EditDevice(AudioDeviceID device, Edit edit)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (Device* found = Find(device))
        edit(*found);
}

template <typename Read>
AudioStatus SimAudio::ReadDevice(AudioDeviceID device, Read read)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Device* found = Find(device);
    return found ? read(*found) : kAudioErrorNoSuchDevice;
}

// Listeners are told even when the rate is the same, and neither the accepted rates nor the rate
// handler is consulted.
void SimAudio::ChangeRate(AudioDeviceID device, double hz)
{
    EditDevice(device, [&](Device& found) {
        found.spec.rate = hz;
        Tell(device, kAudioPropertyNominalSampleRate);
    });
}

void SimAudio::ChangeRunning(AudioDeviceID device, uint32_t running)
{
    EditDevice(device, [&](Device& found) {
        found.spec.running = running;
        Tell(device, kAudioPropertyRunningSomewhere);
    });
}

void SimAudio::SetRateHandler(AudioDeviceID device, RateHandler handler)
{
    EditDevice(device, [&](Device& found) { found.rateHandler = std::move(handler); });
}

void SimAudio::SetRateSource(AudioDeviceID device, std::function<double()> source)
{
    EditDevice(device, [&](Device& found) { found.rateSource = std::move(source); });
}

void SimAudio::FailDeviceList(AudioStatus status)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDeviceListFault = status;
}

void SimAudio::FailName(AudioDeviceID device, AudioStatus status)
{
    EditDevice(device, [&](Device& found) { found.nameFault = status; });
}

void SimAudio::FailAddListener(AudioDeviceID device, AudioPropertyCode property, AudioStatus status)
{
    EditDevice(device, [&](Device& found) { found.addListenerFaults[property] = status; });
}

void SimAudio::FailSetRate(AudioDeviceID device, AudioStatus status)
{
    EditDevice(device, [&](Device& found) { found.setRateFault = status; });
}

std::vector<std::pair<AudioDeviceID, double>> SimAudio::SetRateRequests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSetRateRequests;
}

size_t SimAudio::DeviceListenerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mListeners.DeviceCount();
}

size_t SimAudio::HardwareListenerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mListeners.HardwareCount();
}

void SimAudio::Flush()
{
    if (OnNotificationThread())
        return;
    // Dispatch takes a change off the queue before its listeners run, so an empty queue alone
    // doesn't mean they have finished.
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mChanges.empty() && !mDispatching; });
}

bool SimAudio::OnNotificationThread() const
{
    return std::this_thread::get_id() == NotificationThread::Get().Id();
}

AudioStatus SimAudio::GetDeviceList(std::vector<AudioDeviceID>* devices)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDeviceListFault != kAudioStatusOK)
        return mDeviceListFault;
    *devices = mOrder;
    return kAudioStatusOK;
}

AudioStatus SimAudio::GetName(AudioDeviceID device, std::string* name)
{
    return ReadDevice(device, [&](const Device& found) {
        if (found.nameFault != kAudioStatusOK)
            return found.nameFault;
        *name = found.spec.name;
        return kAudioStatusOK;
    });
}

AudioStatus SimAudio::GetUID(AudioDeviceID device, std::string* uid)
{
    return ReadDevice(device, [&](const Device& found) {
        *uid = found.spec.uid;
        return kAudioStatusOK;
    });
}

AudioStatus SimAudio::GetNominalSampleRate(AudioDeviceID device, double* hz)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Device* found = Find(device);
    if (!found)
        return kAudioErrorNoSuchDevice;
    // The source is copied because the device may be removed or edited once the lock is released.
    // It takes precedence over the stored rate.
    if (const std::function<double()> source = found->rateSource) {
        lock.unlock();
        *hz = source();
        return kAudioStatusOK;
    }
    *hz = found->spec.rate;
    return kAudioStatusOK;
}

AudioStatus SimAudio::SetNominalSampleRate(AudioDeviceID device, double hz)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Recorded before any check, so refused requests and unknown devices are listed too.
    mSetRateRequests.emplace_back(device, hz);
    Device* found = Find(device);
    if (!found)
        return kAudioErrorNoSuchDevice;
    if (found->setRateFault != kAudioStatusOK)
        return found->setRateFault;
    const auto& rates = found->spec.rates;
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(hz > 0.0) || (!rates.empty() && std::find(rates.begin(), rates.end(), hz) == rates.end()))
        return kAudioErrorUnsupportedFormat;
    if (RateHandler handler = found->rateHandler) {
        // The handler may call back into the world, which may change this device.
        lock.unlock();
        const AudioStatus status = handler(hz);
        if (status != kAudioStatusOK)
            return status;
        lock.lock();
        // The earlier pointer may dangle after the unlocked call, so the device is looked up
        // again.
        found = Find(device);
        if (!found)
            return kAudioErrorNoSuchDevice;
    }
    // If the handler already changed the rate to 48000 through ChangeRate, a request for 48000
    // doesn't notify a second time.
    if (found->spec.rate != hz) {
        found->spec.rate = hz;
        Tell(device, kAudioPropertyNominalSampleRate);
    }
    return kAudioStatusOK;
}

AudioStatus SimAudio::GetRunningSomewhere(AudioDeviceID device, uint32_t* running)
{
    return ReadDevice(device, [&](const Device& found) {
        *running = found.spec.running;
        return kAudioStatusOK;
    });
}

AudioStatus SimAudio::AddHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                          void* clientData)
{
    return AddListener(AudioListener{0, property, proc, nullptr, clientData});
}

AudioStatus SimAudio::RemoveHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                             void* clientData)
{
    return RemoveListener(AudioListener{0, property, proc, nullptr, clientData});
}

AudioStatus SimAudio::AddDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                        AudioDeviceListenerProc proc, void* clientData)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Device* found = Find(device);
        if (!found)
            return kAudioErrorNoSuchDevice;
        const auto fault = found->addListenerFaults.find(property);
        // A cleared fault stays in the map as kAudioStatusOK, so finding an entry is not enough to
        // fail.
        if (fault != found->addListenerFaults.end() && fault->second != kAudioStatusOK)
            return fault->second;
    }
    return AddListener(AudioListener{device, property, nullptr, proc, clientData});
}

AudioStatus SimAudio::RemoveDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                           AudioDeviceListenerProc proc, void* clientData)
{
    return RemoveListener(AudioListener{device, property, nullptr, proc, clientData});
}

AudioStatus SimAudio::AddListener(const AudioListener& listener)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mListeners.Add(listener);
    return kAudioStatusOK;
}

AudioStatus SimAudio::RemoveListener(const AudioListener& listener)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mListeners.Remove(lock, mChanged, listener, OnNotificationThread());
}

// The pointer holds while mMutex is held; adding other devices doesn't move map entries, but
// erasing this one ends it.
SimAudio::Device* SimAudio::Find(AudioDeviceID device)
{
    const auto found = mDevices.find(device);
    return found == mDevices.end() ? nullptr : &found->second;
}

void SimAudio::Tell(AudioDeviceID device, AudioPropertyCode property)
{
    mChanges.push_back(AudioChange{device, property});
    // An audio is queued at most once: three changes before a dispatch make one Post and three
    // entries in mChanges.
    if (!mScheduled && !mStopping) {
        mScheduled = true;
        NotificationThread::Get().Post(this);
    }
}

void SimAudio::Dispatch()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopping && !mChanges.empty()) {
        const AudioChange change = mChanges.front();
        mChanges.pop_front();
        mDispatching = true;
        mListeners.Tell(lock, mChanged, change);
        mDispatching = false;
        mChanged.notify_all();
    }
    mChanges.clear();
    // Cleared under the same lock that saw the queue empty, so a later Tell posts again and no
    // change is stranded.
    mScheduled = false;
    // Notified with the lock held: the destructor may free this audio as soon as it gets the lock.
    mChanged.notify_all();
}

} // namespace platform::sim
