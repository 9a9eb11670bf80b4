// The unit manager: chooses the current unit, opens it with an agreed sample rate, closes it on errors,
// waits for it to come back, carries its settings and tells its observers. One per process; main thread only.
#pragma once
#include "unit/CoeffValue.h"
#include "unit/DeviceList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioDriver;
class CorvanePlugin;
class HALHooks;
class MixMatrix;
class kvAVC;

class CorvaneHAL final : public DeviceList::Listener {
public:
    // Told of what happened to the current unit, with one of the kNotify codes.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void Notify(int code) = 0;
    };

    static constexpr int kNotifyChanged = 0;   // the unit's state or the sample rate changed
    static constexpr int kNotifyOpened = 2;
    static constexpr int kNotifyClosed = 3;

    static constexpr uint64_t kNoUnitChosen = 0x33EE0604;
    static constexpr int kFailed = -1;
    static constexpr int kOpenNotAllowed = -2;

    // How long a unit that switches its AVC model may take before the user is asked to power-cycle it.
    static constexpr uint64_t kReconnectWaitUs = 40'000'000;
    static constexpr const char* kReconnectMessage = "Please switch off your Corvane Deck and turn it back on again";
    static constexpr const char* kReconnectCaption = "CorvaneControl Deck";

    static constexpr size_t kUnitNameBytes = 17;      // 16 characters and the terminating 0
    static constexpr size_t kDisplayNameBytes = 25;   // name, " (", up to five digits, ")" and the 0

    // Makes the one unit manager and starts discovery; units already present are reported before it
    // returns, so the first of them is chosen. Always true.
    static bool Create();
    // Ends the program with a failed assertion when there is none.
    static CorvaneHAL* Instance();
    // Closes the unit, ends discovery and deletes the unit manager; nothing without one.
    static void Destroy();

    ~CorvaneHAL() override;
    CorvaneHAL(const CorvaneHAL&) = delete;
    CorvaneHAL& operator=(const CorvaneHAL&) = delete;

    void SetPlugin(CorvanePlugin* plugin) { mPlugin = plugin; }   // not owned
    void SetHooks(HALHooks* hooks) { mHooks = hooks; }            // not owned; null: texts go nowhere

    void AddObserver(Observer* observer);      // not owned; added once
    void RemoveObserver(Observer* observer);
    void NotifyObservers(int code);

    // 0 when open (also when it already was), kOpenNotAllowed, kFailed, or the error of the test or clock read.
    int Open(uint64_t guid);
    // Code kNotifyClosed when it was open.
    void Close();
    // Switches units: closes, allows opening and opens `guid`; true when that open answered 0.
    bool Reopen(uint64_t guid);
    // The heartbeat's reconnection attempt: the chosen unit, else unit 0.
    bool OpenCurrentOrFirst();
    bool IsOpen() const { return mOpen; }

    int GetDeviceCount() const;
    uint64_t GetDeviceGUID(int index) const;
    // The current unit's mixer engine, or null.
    MixMatrix* GetCurrentMixer() const;
    bool IsModelXL() const;
    void UpdateAllMixers();

    static int RateToCode(int hz);
    // Hz. While open, follows the driver's rate: a change resets every mixer and sends kNotifyChanged.
    int GetSampleRate();
    bool IsAudioRunning();

    // Discovery's reports (DeviceList::Listener).
    void OnDeviceAdded(uint64_t guid) override;
    void OnDeviceRemoved(uint64_t guid) override;

    // Transfers that close the unit manager on any error; the heartbeat reopens.
    bool SetValues(CoeffValue* values, uint32_t count);
    bool SetValue(CoeffValue value);
    // 0, the transfer's error, or kFailed when closed.
    int GetValues(CoeffValue* values, uint32_t count);
    int GetValue(CoeffValue& value);

    // Every change of rate closes; one across bands also waits for the unit to come back.
    bool SetSampleRate(int hz);
    bool SampleRateChangeWouldSwitchBands(int code);

    bool SetSyncSource(int code);
    int GetSyncSource();
    // Bits 8-15 of the clock register, or -1.
    int GetSyncStatus();
    bool IsLocked();

    void SetAC3Passthrough(bool on);
    bool GetAC3Passthrough() const { return mAC3; }
    // On turns the ADAT inputs off.
    void SetReducedAVCModel(bool on);
    void SetTrackMode(bool tracking);
    bool SetHardwareMonitoring(bool on);
    bool GetHardwareMonitoring();
    bool SetDim(bool on);
    bool SetMute(bool on);

    // Any listed unit, open or not; `size` at least kUnitNameBytes. The name is 8-bit, NUL-terminated.
    bool GetUnitName(uint64_t guid, char* name, size_t size);
    // "name (0042)"; `size` at least kDisplayNameBytes.
    bool GetUnitDisplayName(uint64_t guid, char* name, size_t size);
    // The first 16 bytes of `text` go to the unit.
    bool SetUnitName(const char* text);
    // Asks the unit to keep its current settings; a failure is only logged.
    void SaveToCnE();
    // The current unit's 26-word boot-information block, or null.
    const uint32_t* GetBCDInfo();
    bool GetFirmwareVersion(uint32_t* build, uint32_t* major, uint32_t* minor);

    void ShowReadyStatus();
    void StartReconnectWait();

    // Read directly by the application and its windows.
    uint64_t mGUID = kNoUnitChosen;
    bool mReducedAVCModel = false;
    bool mTrackMode = false;
    bool mPhantom1to4 = false;
    bool mPhantom5to8 = false;

private:
    CorvaneHAL() = default;

    void OnOpened();
    void CheckReconnectTimeout();
    bool ReconnectTimerRunning() const;
    void SetStatusText(const std::string& text);
    // Closes if open and forgets the command layer: discovery is about to delete, or has deleted, it.
    void DropCommandLayer();
    void ResetAllMixers();
    // The wrappers' common path: kFailed when closed; an error closes the unit manager.
    int TransferOrClose(const char* name, int (kvAVC::*transfer)(CoeffValue*, uint32_t), CoeffValue* values,
                        uint32_t count);
    // One-pair transfers straight through the command layer; they never close.
    int ReadDirect(uint32_t id, uint32_t* value);
    int WriteDirect(uint32_t id, uint32_t value);
    // The rates of the open sequence: unit's rate (0 when unknown) and the target it settles on.
    int ReadUnitRate();
    void ChooseTargetRate(int driverRate, int unitRate);
    bool StatusAllowsOpen();

    int mSyncSource = -1;
    std::unique_ptr<DeviceList> mDeviceList;
    kvAVC* mAVC = nullptr;   // not owned: the unit's record owns it; always the command layer of mGUID
    std::unique_ptr<AudioDriver> mAudioDriver;
    CorvanePlugin* mPlugin = nullptr;   // not owned
    HALHooks* mHooks = nullptr;         // not owned
    std::vector<Observer*> mObservers;  // not owned
    bool mOpen = false;
    bool mMayOpen = true;
    float mSampleRate = 0.0f;
    float mTargetRate = 0.0f;           // 0: none yet; survives from one open to the next
    bool mAC3 = false;
    uint64_t mReconnectDeadlineUs = 0;  // 0: the stopwatch is not running
    bool mWaitingForUnit = false;
    bool mShowingNotice = false;
    uint32_t mStatus = 0;
};
