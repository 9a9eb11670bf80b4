// A simulated Corvane Deck unit seen from the bus: its registers, boot-information block and faults.
#pragma once
#include "platform/IOReturn.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Registers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sim {

class SimUnit;

enum class TransferKind { Open, QuadletRead, QuadletWrite, BlockRead, BlockWrite, AVC };

// One transfer as the unit saw it, for tests to assert on.
struct SimTransfer {
    TransferKind kind = TransferKind::Open;
    uint16_t addressHi = 0;
    uint32_t addressLo = 0;
    uint32_t value = 0;              // quadlets: the host-order number (as read, or as written)
    std::vector<uint8_t> data;       // block write: the bytes; block read: the bytes returned; AV/C: the command
    std::vector<uint8_t> response;   // AV/C: the response as stored for the caller
    IOReturn result = kIOReturnSuccess;
    uint64_t timeUs = 0;             // platform::GetClock() when the transfer arrived
};

// A region of the unit's address space served by another piece of the simulation (the boot loader's
// mailbox). Called with the unit locked; it may call the unit's own accessors.
class SimAddressSpace {
public:
    virtual ~SimAddressSpace() = default;
    virtual bool Claims(uint16_t addressHi, uint32_t addressLo, uint32_t length) const = 0;
    virtual IOReturn Read(SimUnit& unit, uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length) = 0;
    virtual IOReturn Write(SimUnit& unit, uint16_t addressHi, uint32_t addressLo, const uint8_t* data,
                           uint32_t length) = 0;
};

class SimUnit {
public:
    static constexpr uint16_t kDefaultSerial = 0x0A2F;
    static constexpr uint32_t kDefaultNodeId = 0xFFC1;
    static constexpr uint32_t kDefaultFirmwareVersion = 0x01040118;   // 1.4.280
    static constexpr uint64_t kDefaultRestartUs = 2'000'000;
    static constexpr int kAlways = -1;                                 // Script count: every transfer
    static constexpr const char* kFirmwareVersionFile = "firmware-version";
    static constexpr const char* kSettingsFile = "settings";

    struct Config {
        uint16_t serial = kDefaultSerial;
        bool xl = true;
        uint32_t nodeId = kDefaultNodeId;
        int rateCode = 1;                                  // 44.1 kHz
        uint32_t firmwareVersion = kDefaultFirmwareVersion; // unless the state folder holds one
        std::string name;                                  // empty: "Deck XL" or "Deck SL"
        uint32_t companyId = 0;                            // 0: UnitIdentity::kCompanyId
        // Where the non-volatile state lives; empty: UnitStateDir(GUID), and none (not persistent) when
        // there is no state folder.
        std::string stateDir;
        bool persistent = true;                            // false: nothing is read or written
        // Whether Trace() keeps the transfers. Off, the unit keeps none: a program runs against it for
        // hours, and only tests read the trace.
        bool trace = false;
    };

    // The default unit: a Deck XL at 44.1 kHz.
    SimUnit();
    explicit SimUnit(const Config& config);
    virtual ~SimUnit();
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    uint64_t Guid() const;
    uint32_t NodeId() const;
    void SetNodeId(uint32_t nodeId);    // a bus reset may number the unit anew
    bool IsXL() const;                  // model field 3; otherwise the SL model (6)
    int RateCode() const;               // coefficient 84, 1..7
    int RateHz() const;                 // 0 for code 7
    uint32_t CompanyId() const;
    void SetCompanyId(uint32_t companyId);   // the ID that AV/C commands must carry
    const std::string& StateDir() const;

    // Called (on the thread that made the transfer, with the unit unlocked) when a change of rate
    // band, AC3 passthrough or the reduced AVC model makes the unit restart: the world takes its
    // engine down and publishes it again under a new entry.
    std::function<void(SimUnit&)> onRestart;

    // The transfers, as the bus delivers them. `value` of the quadlets is the host-order number.
    IOReturn Open();
    IOReturn ReadQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t* value);
    IOReturn WriteQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t value);
    IOReturn ReadBlock(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length);
    IOReturn WriteBlock(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length);
    // *responseLength: the buffer's size in, the stored length out.
    IOReturn ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength);

    // Registers without the bus: no trace, no faults, no side effects (restart, save).
    uint32_t Coefficient(uint32_t id) const;
    void SetCoefficient(uint32_t id, uint32_t value);

    // The front panel.
    void TurnKnob(uint8_t position);
    void PressDim();                    // toggles
    void PressMute();                   // toggles
    bool Dim() const;
    bool Mute() const;

    // The state the unit reports in COEFF_DIGIPS and COEFF_CLOCK_SOURCE.
    void SetRunningLocked(bool on);
    void SetWriteOK(bool on);
    void SetStandalone(bool on);
    bool IsStandalone() const;
    // field: the 2-bit lock field of the input (1 is locked).
    void SetLockField(UnitRegisters::LockInput input, uint32_t field);
    void SetSyncStatus(uint8_t status);

    std::string Name() const;           // coefficients 94-97 up to the first 0 byte
    uint32_t FirmwareVersion() const;
    // Also persists it, as the boot loader does after a download.
    void SetFirmwareVersion(uint32_t version);
    uint32_t BootInfoWord(uint32_t index) const;
    void SetBootInfoWord(uint32_t index, uint32_t value);
    int Saves() const;                  // save requests served

    // Restart as after a band change: onRestart is called, and for RestartDurationUs of virtual
    // time every transfer answers the restart answer (kIOReturnDeviceRemoved unless set).
    void Restart();
    bool IsRestarting() const;
    int Restarts() const;
    void SetRestartDurationUs(uint64_t us);
    void SetRestartAnswer(IOReturn result);

    // Faults. A disabled kind answers kIOReturnError. A script answers `result` without any effect
    // for the next `count` matching transfers (kAlways: every one); the first matching script wins.
    void SetCapability(TransferKind kind, bool works);
    void Script(TransferKind kind, IOReturn result, int count = 1);
    void Script(TransferKind kind, uint16_t addressHi, uint32_t addressLo, IOReturn result, int count = 1);
    void ClearScripts();
    // Each transfer first advances platform::GetClock() by this much (SleepUs), outside the lock.
    void SetLatencyUs(uint64_t us);
    // AV/C responses are cut to this many bytes (0: no limit).
    void SetAVCResponseLimit(uint32_t bytes);

    void AddAddressSpace(std::shared_ptr<SimAddressSpace> space);

    // Empty unless tracing is on (Config::trace or SetTracing); turning it off keeps what was recorded.
    std::vector<SimTransfer> Trace() const;
    void ClearTrace();
    void SetTracing(bool on);
    bool IsTracing() const;

private:
    struct ScriptEntry {
        TransferKind kind;
        bool anyAddress;
        uint16_t addressHi;
        uint32_t addressLo;
        IOReturn result;
        int remaining;
    };
    enum class Effect { None, Restart };

    void LoadState();
    void ReadFirmwareVersionFile();
    void Toggle(uint32_t id);
    void SaveSettings();
    void SaveFirmwareVersion();
    void BuildBootInfo();
    static SimTransfer NewTransfer(TransferKind kind, uint16_t addressHi = 0, uint32_t addressLo = 0, uint32_t value = 0);
    IOReturn Begin(TransferKind kind, uint16_t addressHi, uint32_t addressLo);
    void Record(SimTransfer transfer);
    uint32_t ReadCoefficient(uint32_t id) const;
    Effect WriteCoefficient(uint32_t id, uint32_t value);
    IOReturn ReadBytes(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length);
    IOReturn WriteBytes(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length, Effect& effect);
    SimAddressSpace* SpaceFor(uint16_t addressHi, uint32_t addressLo, uint32_t length) const;
    void SetStatusBits(uint32_t mask, bool on);
    void StartRestart();
    void Finish(Effect effect);
    void Pace() const;

    mutable std::recursive_mutex mMutex;
    Config mConfig;
    uint64_t mGuid = 0;
    std::vector<uint32_t> mCoefficients;
    uint32_t mBootInfo[bootloader::kBootInfoWords] = {};
    int mSaves = 0;
    int mRestarts = 0;
    uint64_t mRestartUntilUs = 0;
    uint64_t mRestartDurationUs = kDefaultRestartUs;
    IOReturn mRestartAnswer = kIOReturnDeviceRemoved;
    std::map<TransferKind, bool> mCapabilities;
    std::vector<ScriptEntry> mScripts;
    uint64_t mLatencyUs = 0;
    uint32_t mAVCResponseLimit = 0;
    std::vector<std::shared_ptr<SimAddressSpace>> mSpaces;
    std::vector<SimTransfer> mTrace;
};

} // namespace platform::sim
