// The simulated unit's boot loader as the bus sees it: boot-information block, mailbox and firmware store.
#pragma once
#include "platform/FireWireDevice.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/FirmwareImageLayout.h"
#include "protocol/Identity.h"
#include "sim/SimFireWireDevices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

class SimUnit;

constexpr uint32_t kSimProtocolWord = 0x00020001;
// Version a unit reports until an update stores another one: 1.4 build 0x0118.
constexpr uint32_t kSimDefaultFirmwareVersion = 0x01040118;
// Largest block the simulated boot loader offers for each start request.
constexpr uint32_t kSimDefaultMaxBlockSize = 0x4000;
// How long the unit is off the bus after a reset (shorter than the updater's first wait).
constexpr uint64_t kSimDefaultResetUs = 1'500'000;

// Our own convention for start operands 1-3, words that are opaque to the updater: the simulated boot
// loader accepts an image only when they agree with what it received.
constexpr size_t kSimImageModelOffset = firmware::kSimulatorModelOffset;      // model id of the unit
constexpr size_t kSimImageLengthOffset = firmware::kStartOperandOffsets[1];    // the whole image's length
constexpr size_t kSimImageChecksumOffset = firmware::kStartOperandOffsets[2];  // FNV-1a after the header

// A GUID of the family: company ID, 0x01, model field and serial number.
uint64_t MakeUnitGuid(uint32_t modelField, uint16_t serial);
// StateDir() + "/sim/unit-<16 lowercase hex digits>/"; empty when there is no state folder.
std::string UnitStateDir(uint64_t guid);
// The file "firmware-version" in `dir`: 8 lowercase hex digits and a newline. `fallback` when absent
// or malformed, or `dir` is empty.
uint32_t ReadFirmwareVersionFile(const std::string& dir, uint32_t fallback);
// Writes it safely (temporary file and rename), creating `dir`; true on success.
bool WriteFirmwareVersionFile(const std::string& dir, uint32_t version);

uint32_t SimImageChecksum(const uint8_t* data, size_t size);
// A valid image of `size` bytes (at least the header) for `modelId` at `version`, header version 1,
// with a deterministic payload and the simulator's mark. Sizes below the header are raised to it.
std::vector<uint8_t> MakeSimFirmwareImage(uint32_t modelId, uint32_t version, size_t size);
// Writes such an image to `path` safely; 0 on success, else an errno value.
int WriteSimFirmwareImage(const std::string& path, uint32_t modelId, uint32_t version, size_t size);

// One transfer as the unit saw it. `bytes` holds what moved, for mailbox records and the block only.
struct SimBootTransfer {
    enum Kind { Read, Write } kind = Read;
    uint64_t timeUs = 0;
    uint32_t addressLo = 0;
    uint32_t length = 0;
    IOReturn result = kIOReturnSuccess;
    std::vector<uint8_t> bytes;
};

class SimBootLoader {
public:
    // Reads the firmware version from `stateDir` (UnitStateDir(guid) when empty).
    explicit SimBootLoader(uint64_t guid, std::string stateDir = {});
    // The boot loader of `unit`: it starts from the unit's firmware version, and an image it accepts
    // becomes the unit's version, kept where the unit keeps its state (nowhere for a unit that keeps none).
    explicit SimBootLoader(std::shared_ptr<SimUnit> unit);

    // Transfers from the device interface. Thread-safe.
    IOReturn Read(const FireWireAddress& address, void* buffer, uint32_t& size);
    IOReturn Write(const FireWireAddress& address, const void* buffer, uint32_t& size);

    uint64_t Guid() const { return mGuid; }
    uint32_t ModelId() const;
    uint32_t FirmwareVersion() const;
    bool InBootLoader() const;
    std::array<uint8_t, bootloader::kBootInfoSize> BootInfoBlock() const;
    // The image the last accepted update stored (empty before one).
    std::vector<uint8_t> FirmwareStore() const;
    const std::string& StateDir() const { return mStateDir; }

    std::vector<SimBootTransfer> Trace() const;
    void ClearTrace();
    void SetTraceEnabled(bool enabled);

    // Faults and timing. `fault` is asked before every transfer; a non-zero answer fails that
    // transfer with it, and the unit does nothing with it.
    void SetFault(std::function<IOReturn(const SimBootTransfer&)> fault);
    void SetModelId(uint32_t modelId);
    // Block sizes offered by successive start requests; the last one repeats.
    void SetMaxBlockSizes(std::vector<uint32_t> sizes);
    // The response to `command` appears this long after its request.
    void SetResponseLatencyUs(uint8_t command, uint64_t us);
    void SetResetUnavailableUs(uint64_t us);
    void SetHaltFails(bool fails);            // reset type 1 leaves the firmware running
    void SetStartFails(bool fails);           // reset type 0 leaves the boot loader running
    void SetSilent(uint8_t command, bool silent);  // requests with this command are never answered
    void SetStaleEcho(uint8_t command, bool stale);  // answers echo the previous sequence number
    void SetMisnumberedBlock(std::optional<uint32_t> block);  // answer this block with another number
    void SetRejectImage(bool reject);

private:
    enum class UpdateState { Idle, Started, Receiving };

    struct Response {
        std::array<uint8_t, bootloader::kRecordSize> record{};
        uint64_t readyAtUs = 0;
    };

    std::array<uint8_t, bootloader::kBootInfoSize> BootInfoLocked() const;
    uint32_t VersionLocked() const;
    IOReturn ReadLocked(uint32_t addressLo, uint8_t* buffer, uint32_t size) const;
    IOReturn WriteLocked(uint32_t addressLo, const uint8_t* buffer, uint32_t size);
    void HandleRequest(const uint8_t* record);
    void Answer(uint16_t sequence, uint8_t command, uint32_t a, int32_t b);
    void Restart(bool intoBootLoader);
    bool Unavailable() const;
    void CommitResponse();
    bool ImageAcceptable() const;
    void Record(SimBootTransfer transfer);

    const uint64_t mGuid;
    const std::string mStateDir;
    const std::shared_ptr<SimUnit> mUnit;   // null for a boot loader of its own

    mutable std::mutex mMutex;
    uint32_t mModelId = UnitIdentity::kModelIdXL;
    uint32_t mVersion = kSimDefaultFirmwareVersion;   // a bound loader's is its unit's
    bool mInBootLoader = false;
    uint64_t mUnavailableUntilUs = 0;
    UpdateState mUpdate = UpdateState::Idle;
    std::vector<uint8_t> mReceived;
    std::array<uint32_t, 10> mBeginOperands{};
    std::vector<uint8_t> mFirmware;
    std::array<uint8_t, bootloader::kRequestDataWindow> mData{};
    uint32_t mDataLength = 0;
    std::array<uint8_t, bootloader::kRecordSize> mResponse{};
    std::optional<Response> mPending;
    uint32_t mBeginCount = 0;

    bool mTraceEnabled = true;
    std::vector<SimBootTransfer> mTrace;
    std::function<IOReturn(const SimBootTransfer&)> mFault;
    std::vector<uint32_t> mMaxBlockSizes{kSimDefaultMaxBlockSize};
    std::map<uint8_t, uint64_t> mLatencyUs;
    uint64_t mResetUs = kSimDefaultResetUs;
    bool mHaltFails = false;
    bool mStartFails = false;
    std::map<uint8_t, bool> mSilent;
    std::map<uint8_t, bool> mStaleEcho;
    std::optional<uint32_t> mMisnumberedBlock;
    bool mRejectImage = false;
};

} // namespace platform::sim
