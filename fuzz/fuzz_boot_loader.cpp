// The updater's conversation with the boot loader: the simulated unit answers, with the input choosing
// its quirks (block sizes it offers, silence, stale echoes, refusals) and passing, rewriting or failing
// each transfer on the way (any response record, any block size, any boot-information word), and the
// drivers refusing rights, missing, or failing to unload or load. Block data never reaches beyond the
// data window (some images are longer than it) or past the block size the unit reported, progress never
// runs back, a failed unload or refused rights stop the update before the unit is touched, and every
// driver the updater took down is loaded again at the end. Whatever the unit's quirks, the requests
// the updater sends and the result it gives follow from the answers it was handed, step by step as
// the protocol has them: the blocks in order and whole, nothing taken for an answer that is none, and
// after a failure only what the protocol sends then.
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "tests/support/ByteSource.h"
#include "tests/support/ScratchFolder.h"
#include "updater/BootLoaderRecords.h"
#include "updater/CLog.h"
#include "updater/MacDownloader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace sim = platform::sim;

namespace {

constexpr size_t kMaxPayload = 4096;   // past the header; with a block size of 1 still quick
// An image longer than the data window, so a block size past the window would show in the blocks sent;
// only with a block size offered this large, so as not to send it in thousands of blocks.
constexpr uint32_t kLongImageBlockSize = 1024;
constexpr uint8_t kBeginCommand = 4;   // the start request, whose answer carries the block size

uint32_t Le32(const uint8_t* bytes)
{
    return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
}

// A block size as a boot loader might offer it: the usual sizes, the edges of the window, or any word.
uint32_t BlockSize(fuzzing::ByteSource& in)
{
    const uint8_t pick = in.Byte();
    switch (pick % 6) {
    case 0:
        return 0;
    case 1:
        return 1 + in.Byte();
    case 2:
        return sim::kSimDefaultMaxBlockSize;
    case 3:
        return bootloader::kRequestDataWindow + (pick & 0x40 ? 1 : 0);
    default:
        return in.Word();
    }
}

// One transfer as the updater saw it: `ok` when it succeeded and moved every byte asked for.
struct Transfer {
    enum Kind { Request, Data, Response, BootInfo } kind = Request;
    bool ok = false;
    IOReturn result = kIOReturnSuccess;
    // A request's, or a response's echo.
    uint16_t sequence = 0;
    uint8_t command = 0;
    uint8_t operandCount = 0;
    uint32_t operands[3] = {};
    // A response's result and status.
    uint32_t a = 0;
    int32_t b = 0;
    // A boot-information block's.
    bool signature = false;
    uint32_t bootLoaderWord = 0;
    // The data of a block.
    std::vector<uint8_t> data;
};

// What the updater wrote is its own whatever came of it; what it read counts only when the read did.
Transfer Seen(Transfer::Kind kind, IOReturn result, uint32_t moved, uint32_t asked, const uint8_t* bytes)
{
    Transfer seen;
    seen.kind = kind;
    seen.result = result;
    seen.ok = result == kIOReturnSuccess && moved == asked;
    const bool written = kind == Transfer::Request || kind == Transfer::Data;
    if (!seen.ok && !written)
        return seen;
    switch (kind) {
    case Transfer::Request:
    case Transfer::Response:
        seen.sequence = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
        seen.command = bytes[6];
        seen.operandCount = bytes[7];
        for (int i = 0; i < 3; ++i)
            seen.operands[i] = Le32(bytes + 8 + 4 * i);
        seen.a = Le32(bytes + 8);
        seen.b = static_cast<int32_t>(Le32(bytes + 12));
        break;
    case Transfer::BootInfo:
        seen.signature = std::memcmp(bytes, "bridgeCo", 8) == 0;
        seen.bootLoaderWord = Le32(bytes + 12);
        break;
    case Transfer::Data:
        seen.data.assign(bytes, bytes + asked);
        break;
    }
    return seen;
}

// What the updater sees of the unit, between it and the simulated boot loader; also the checks on
// what the updater sends.
class Meddler final : public platform::FireWireDevice {
public:
    // `meddled` is set once the unit's answers are no longer its own.
    Meddler(std::unique_ptr<platform::FireWireDevice> device, fuzzing::ByteSource& in, bool& meddled,
            std::vector<Transfer>& seen)
        : mDevice(std::move(device)), mIn(in), mMeddled(meddled), mSeen(seen)
    {
    }

    IOReturn Open() override { return mDevice->Open(); }
    void Close() override { mDevice->Close(); }
    uint32_t GetBusGeneration() const override { return mDevice->GetBusGeneration(); }

    IOReturn Read(const platform::FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                  uint32_t generation) override
    {
        if (address.addressHi != bootloader::kAddressHi)
            __builtin_trap();
        const uint32_t asked = size;
        IOReturn result = ReadThrough(address, buffer, size, failOnReset, generation);
        if (address.addressLo == bootloader::kResponseAddress && asked == bootloader::kRecordSize)
            mSeen.push_back(Seen(Transfer::Response, result, size, asked, static_cast<const uint8_t*>(buffer)));
        else if (address.addressLo == bootloader::kBootInfoAddress && asked == bootloader::kBootInfoSize)
            mSeen.push_back(Seen(Transfer::BootInfo, result, size, asked, static_cast<const uint8_t*>(buffer)));
        else
            __builtin_trap();
        return result;
    }

    IOReturn ReadThrough(const platform::FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                         uint32_t generation)
    {
        const uint8_t choice = Choose();
        if (choice == kFault)
            return Fault(size);
        IOReturn result = mDevice->Read(address, buffer, size, failOnReset, generation);
        auto* bytes = static_cast<uint8_t*>(buffer);
        if (result == kIOReturnSuccess && choice == kRewrite && size > 0) {
            mMeddled = true;
            const uint8_t how = mIn.Byte();
            if (address.addressLo == bootloader::kResponseAddress && size >= 16 && how < 128) {
                // The echo stays, so the updater takes the answer; its numbers are the input's.
                bootloader::WriteLe32(bytes + 8, how & 1 ? BlockSize(mIn) : mIn.Word());
                bootloader::WriteLe32(bytes + 12, mIn.Word());
            } else {
                bytes[mIn.Byte() % size] = mIn.Byte();
            }
        }
        if (result == kIOReturnSuccess && address.addressLo == bootloader::kResponseAddress && size >= 12 &&
            mRequest && bytes[4] == (mRequest->sequence & 0xFF) && bytes[5] == (mRequest->sequence >> 8) &&
            bytes[6] == mRequest->command && mRequest->command == kBeginCommand)
            mReported = Le32(bytes + 8);
        return result;
    }

    IOReturn Write(const platform::FireWireAddress& address, const void* buffer, uint32_t& size,
                   bool failOnReset, uint32_t generation) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (address.addressHi != bootloader::kAddressHi)
            __builtin_trap();
        if (address.addressLo == bootloader::kRequestDataAddress) {
            // Block data stays inside the window, and within the block size the unit last offered.
            if (size > bootloader::kRequestDataWindow || size == 0 || !mReported || size > *mReported)
                __builtin_trap();
        } else if (address.addressLo != bootloader::kRequestAddress || size != bootloader::kRecordSize) {
            __builtin_trap();
        }
        const uint32_t asked = size;
        const IOReturn result = WriteThrough(address, buffer, size, failOnReset, generation);
        mSeen.push_back(Seen(address.addressLo == bootloader::kRequestAddress ? Transfer::Request : Transfer::Data,
                             result, size, asked, bytes));
        return result;
    }

    IOReturn WriteThrough(const platform::FireWireAddress& address, const void* buffer, uint32_t& size,
                          bool failOnReset, uint32_t generation)
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        const uint8_t choice = Choose();
        if (choice == kFault)
            return Fault(size);
        const IOReturn result = mDevice->Write(address, buffer, size, failOnReset, generation);
        if (result == kIOReturnSuccess && address.addressLo == bootloader::kRequestAddress)
            mRequest = Sent{static_cast<uint16_t>(bytes[4] | bytes[5] << 8), bytes[6]};
        return result;
    }

private:
    static constexpr uint8_t kPass = 0;
    static constexpr uint8_t kRewrite = 1;
    static constexpr uint8_t kFault = 2;

    struct Sent {
        uint16_t sequence;
        uint8_t command;
    };

    uint8_t Choose()
    {
        if (mIn.Empty())
            return kPass;
        const uint8_t pick = mIn.Byte();
        return pick < 160 ? kPass : pick < 208 ? kRewrite : kFault;
    }
    // A failed transfer, or one said to succeed that moved fewer bytes.
    IOReturn Fault(uint32_t& size)
    {
        mMeddled = true;
        static constexpr IOReturn kCodes[] = {kIOReturnTimeout, kIOReturnBusy, kIOReturnError,
                                              kIOReturnDeviceRemoved, kIOReturnBusGeneration};
        const uint8_t pick = mIn.Byte();
        if (pick < 40) {
            size = size > 0 ? mIn.Byte() % size : 0;
            return kIOReturnSuccess;
        }
        size = 0;
        return kCodes[pick % 5];
    }

    std::unique_ptr<platform::FireWireDevice> mDevice;
    fuzzing::ByteSource& mIn;
    bool& mMeddled;
    std::vector<Transfer>& mSeen;
    std::optional<Sent> mRequest;          // the last request the unit took
    std::optional<uint32_t> mReported;     // the block size in the last answer to a start request
};

class MeddledBus final : public platform::FireWireDevices {
public:
    MeddledBus(sim::SimFireWireDevices& bus, fuzzing::ByteSource& in) : mBus(bus), mIn(in) {}

    bool Meddled() const { return mMeddled; }
    // Every transfer of the unit's devices, as the updater saw it.
    std::vector<Transfer>& Transfers() { return mSeen; }

    std::vector<platform::FireWireService> Match(uint32_t vendorId) override { return mBus.Match(vendorId); }
    IOReturn CreateDeviceInterface(const platform::FireWireService& service,
                                   std::unique_ptr<platform::FireWireDevice>& device) override
    {
        std::unique_ptr<platform::FireWireDevice> real;
        const IOReturn result = mBus.CreateDeviceInterface(service, real);
        if (result != kIOReturnSuccess || !real)
            return result;
        device = std::make_unique<Meddler>(std::move(real), mIn, mMeddled, mSeen);
        return kIOReturnSuccess;
    }

private:
    sim::SimFireWireDevices& mBus;
    fuzzing::ByteSource& mIn;
    bool mMeddled = false;
    std::vector<Transfer> mSeen;
};

// The download as the protocol has it, replayed over the transfers the updater made: each step must
// take the transfers its answers call for and no others, and the result is the one its steps' outcomes
// give. Traps at the first transfer out of place.
class ProtocolCheck {
public:
    ProtocolCheck(const std::vector<Transfer>& seen, const std::vector<uint8_t>& image) : mSeen(seen), mImage(image)
    {
        // Every good read of the boot-information block starts the numbering at 1 again; the block read
        // when the unit was opened was one.
        uint16_t next = 1;
        for (const Transfer& transfer : mSeen) {
            if (transfer.kind == Transfer::BootInfo && transfer.ok && transfer.signature)
                next = 1;
            if (transfer.kind == Transfer::Request) {
                if (transfer.sequence != next)
                    __builtin_trap();
                ++next;
            }
        }
    }

    // The result the download must give.
    SWDownloadError Result()
    {
        if (!Reset(kHalt))
            return Done(kSWDownloadStartFailed);
        uint32_t blockSize = 0;
        if (!Begin(1, &blockSize) || !Begin(3, &blockSize) || blockSize == 0 ||
            blockSize > bootloader::kRequestDataWindow) {
            Restore();
            return Done(kSWDownloadStartFailed);
        }
        uint32_t sent = 0;
        for (uint32_t block = 0; sent < mImage.size(); ++block) {
            const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(mImage.size()) - sent, blockSize);
            if (!SendBlock(block, sent, length)) {
                // Only the end request follows, whatever it gives.
                End();
                return Done(kSWDownloadBlockFailed);
            }
            sent += length;
        }
        if (!End()) {
            Restore();
            return Done(kSWDownloadEndFailed);
        }
        if (!Reset(kStartApplication))
            return Done(kSWDownloadStartFailed);
        return Done(kSWDownloadSuccess);
    }

private:
    static constexpr uint32_t kHalt = 1;
    static constexpr uint32_t kStartApplication = 0;
    static constexpr int kPolls = 20;   // boot-information reads after a reset, and each step's answers read

    // The next transfer, which must be of `kind`.
    const Transfer& Next(Transfer::Kind kind)
    {
        if (mAt >= mSeen.size() || mSeen[mAt].kind != kind)
            __builtin_trap();
        return mSeen[mAt++];
    }
    // The next transfer is a request with `command` and `count` operands, the first of them these.
    const Transfer& Request(uint8_t command, uint8_t count, std::initializer_list<uint32_t> first)
    {
        const Transfer& request = Next(Transfer::Request);
        if (request.command != command || request.operandCount != count ||
            !std::equal(first.begin(), first.end(), request.operands))
            __builtin_trap();
        return request;
    }
    bool Answers(const Transfer& response, const Transfer& request) const
    {
        return response.ok && response.sequence == request.sequence && response.command == request.command;
    }
    // Up to 20 reads of `kind`; `outcome` says of each whether it ends the step, and how (none: read
    // again). False after the 20th.
    template <typename Outcome>
    bool Poll(Transfer::Kind kind, Outcome outcome)
    {
        for (int read = 0; read < kPolls; ++read) {
            if (const std::optional<bool> ended = outcome(Next(kind)))
                return *ended;
        }
        return false;
    }

    // Reset: the block read until a read is good, then the boot loader running or not.
    bool Reset(uint32_t type)
    {
        if (!Request(2, 1, {type}).ok)
            return false;
        return Poll(Transfer::BootInfo, [type](const Transfer& info) -> std::optional<bool> {
            if (info.ok && info.signature)
                return (info.bootLoaderWord != 0) == (type == kHalt);
            return std::nullopt;
        });
    }
    // A start request: its answer read at once, then again while it is none; a failed read ends it.
    bool Begin(uint32_t selector, uint32_t* blockSize)
    {
        const Transfer& request = Request(4, 10, {selector == 1 ? 0u : 1u});
        return request.ok && Poll(Transfer::Response, [&](const Transfer& response) -> std::optional<bool> {
                   if (!response.ok)
                       return false;
                   if (!Answers(response, request))
                       return std::nullopt;
                   *blockSize = response.a;
                   return true;
               });
    }
    // A block: its data, the request (tried again while the unit is busy, up to 20 times), then the
    // answer, which must carry the block's number; a busy read is one of the 20.
    bool SendBlock(uint32_t block, uint32_t offset, uint32_t length)
    {
        const Transfer& data = Next(Transfer::Data);
        if (data.data.size() != length || !std::equal(data.data.begin(), data.data.end(), mImage.begin() + offset))
            __builtin_trap();
        if (!data.ok)
            return false;
        const Transfer* request = nullptr;
        for (int attempt = 1; !request || !request->ok; ++attempt) {
            request = &Request(5, 3, {block, offset, length});
            if (!request->ok && (request->result != kIOReturnBusy || attempt == kPolls))
                return false;
        }
        return Poll(Transfer::Response, [&](const Transfer& response) -> std::optional<bool> {
            if (!response.ok && response.result != kIOReturnBusy)
                return false;
            if (!Answers(response, *request))
                return std::nullopt;
            return response.a == block;
        });
    }
    // The end request: failed reads and other answers passed over; a negative status is the unit's
    // refusal of the image.
    bool End()
    {
        const Transfer& request = Request(6, 0, {});
        return request.ok && Poll(Transfer::Response, [&](const Transfer& response) -> std::optional<bool> {
                   if (!Answers(response, request))
                       return std::nullopt;
                   return response.b >= 0;
               });
    }
    void Restore() { Request(0x11, 1, {0}); }
    // Nothing may follow the last step.
    SWDownloadError Done(SWDownloadError result)
    {
        if (mAt != mSeen.size())
            __builtin_trap();
        return result;
    }

    const std::vector<Transfer>& mSeen;
    const std::vector<uint8_t>& mImage;
    size_t mAt = 0;
};

struct Progress {
    uint64_t sent = 0;
    uint64_t size = 0;
};

void OnProgress(void* context, unsigned long stage, unsigned long value)
{
    auto* progress = static_cast<Progress*>(context);
    if (stage > 4)
        __builtin_trap();
    // Bytes sent only grow, and never past the image.
    if (stage == 2) {
        if (value < progress->sent || value > progress->size)
            __builtin_trap();
        progress->sent = value;
    }
}

// The unit's quirks, from one byte of flags and the words after it; true for none. `blockSize` receives
// the size offered from the second start request on, the one the blocks go out in.
bool SetQuirks(fuzzing::ByteSource& in, sim::SimBootLoader& unit, uint32_t* blockSize)
{
    const uint8_t flags = in.Byte();
    const uint32_t first = BlockSize(in);
    *blockSize = BlockSize(in);
    unit.SetMaxBlockSizes({first, *blockSize});
    if (flags & 0x01)
        unit.SetResponseLatencyUs(in.Byte() % 8, static_cast<uint64_t>(in.Byte()) * 50'000);
    if (flags & 0x02)
        unit.SetHaltFails(true);
    if (flags & 0x04)
        unit.SetStartFails(true);
    if (flags & 0x08)
        unit.SetSilent(in.Byte() % 8, true);
    if (flags & 0x10)
        unit.SetStaleEcho(in.Byte() % 8, true);
    if (flags & 0x20)
        unit.SetMisnumberedBlock(in.Byte());
    if (flags & 0x40)
        unit.SetRejectImage(true);
    if (flags & 0x80)
        unit.SetResetUnavailableUs(static_cast<uint64_t>(in.Byte()) * 100'000);
    return flags == 0;
}

// What the input scripts of the drivers: the rights answer, drivers missing, one unload and one load
// that fail.
struct DriverScript {
    platform::AdminRights rights = platform::AdminRights::Granted;
    bool installed[platform::kFireWireAudioDriverCount] = {true, true};
    std::optional<platform::FireWireAudioDriver> failedUnload;
    std::optional<platform::FireWireAudioDriver> failedLoad;
};

platform::FireWireAudioDriver DriverOf(bool mlan)
{
    return mlan ? platform::FireWireAudioDriver::MLanAudio : platform::FireWireAudioDriver::FireWireAudio;
}

bool Installed(const DriverScript& script, platform::FireWireAudioDriver driver)
{
    return script.installed[static_cast<size_t>(driver)];
}

// One byte of flags, and a byte for each failure's result.
DriverScript ScriptDrivers(fuzzing::ByteSource& in, sim::SimDriverControl& drivers)
{
    using platform::DriverResult;
    DriverScript script;
    const uint8_t flags = in.Byte();
    static constexpr platform::AdminRights kRights[] = {platform::AdminRights::Granted, platform::AdminRights::Granted,
                                                        platform::AdminRights::Refused,
                                                        platform::AdminRights::Unavailable};
    script.rights = kRights[flags & 3];
    drivers.SetRightsAnswer(script.rights);
    for (bool mlan : {false, true}) {
        if (flags & (mlan ? 0x08 : 0x04)) {
            script.installed[static_cast<size_t>(DriverOf(mlan))] = false;
            drivers.SetInstalled(DriverOf(mlan), false);
        }
    }
    // NotLoaded from an unload is no failure: the driver was not there to take down.
    static constexpr DriverResult kUnloadResults[] = {DriverResult::Failed, DriverResult::NoRights,
                                                      DriverResult::NotStarted, DriverResult::NotLoaded};
    static constexpr DriverResult kLoadResults[] = {DriverResult::Failed, DriverResult::NoRights,
                                                    DriverResult::NotStarted};
    if (flags & 0x10) {
        const DriverResult result = kUnloadResults[in.Byte() % std::size(kUnloadResults)];
        drivers.FailUnload(DriverOf(flags & 0x20), result);
        if (result != DriverResult::NotLoaded)
            script.failedUnload = DriverOf(flags & 0x20);
    }
    if (flags & 0x40) {
        script.failedLoad = DriverOf(flags & 0x80);
        drivers.FailLoad(*script.failedLoad, kLoadResults[in.Byte() % std::size(kLoadResults)]);
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    fuzzing::ByteSource in(data, size);
    CLog::log.Clear();

    // A fresh unit each time: the firmware version an update stores must not carry over.
    const std::string state = fuzzing::ScratchFolder("boot-loader") + "/unit";
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    // Bit 0 picks the model; bit 1 has the drivers scripted.
    const uint8_t first = in.Byte();
    const bool sl = first & 1;
    sim::SimFireWireDevices bus;
    const std::shared_ptr<sim::SimBootLoader> unit =
        bus.AddUnit(sim::MakeUnitGuid(sl ? UnitIdentity::kModelFieldSL : UnitIdentity::kModelFieldXL, 0x0042), state);
    unit->SetTraceEnabled(false);
    uint32_t blockSize = 0;
    const bool plainUnit = SetQuirks(in, *unit, &blockSize);
    const uint32_t version = in.Word();
    const uint32_t sizeWord = in.Word();
    size_t payload = sizeWord % (kMaxPayload + 1);
    if ((sizeWord & 0x80000000u) && blockSize >= kLongImageBlockSize)
        payload += bootloader::kRequestDataWindow;
    std::vector<uint8_t> image = sim::MakeSimFirmwareImage(sl ? UnitIdentity::kModelIdSL : UnitIdentity::kModelIdXL,
                                                           version, firmware::kHeaderSize + payload);
    const std::vector<uint8_t> storedBefore = unit->FirmwareStore();

    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers(drivers);
    const DriverScript script = first & 2 ? ScriptDrivers(in, drivers) : DriverScript{};
    MeddledBus meddled(bus, in);
    platform::ScopedFireWireDevices useBus(meddled);
    {
        MacDownloader downloader;
        Progress progress{0, image.size()};
        downloader.mProgressCallback = &OnProgress;
        downloader.mProgressContext = &progress;
        unsigned long version = 0;
        const SWDownloadError opened = downloader.OpenAndAuthorize();
        // Without rights nothing is unloaded; drivers that would not go keep the unit from the update.
        const bool stopped = script.rights != platform::AdminRights::Granted ||
                             (script.failedUnload && Installed(script, *script.failedUnload));
        if (stopped && opened != kSWDownloadNoRights)
            __builtin_trap();
        if (script.rights != platform::AdminRights::Granted) {
            for (const sim::SimDriverControl::Call& call : drivers.Calls()) {
                if (call.kind == sim::SimDriverControl::Call::Unload)
                    __builtin_trap();
            }
        }
        if (opened == kSWDownloadSuccess &&
            downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &version) == kSWDownloadSuccess) {
            meddled.Transfers().clear();
            const SWDownloadError result = downloader.DownloadBCDOver1394();
            if (result != ProtocolCheck(meddled.Transfers(), image).Result())
                __builtin_trap();
            // A unit that answers every request as it should, with a block size that fits, takes the image.
            if (plainUnit && !meddled.Meddled() &&
                (result != kSWDownloadSuccess) != (blockSize == 0 || blockSize > bootloader::kRequestDataWindow))
                __builtin_trap();
            // Whatever its quirks, a unit whose answers were its own holds the image it said it took.
            if (result == kSWDownloadSuccess && !meddled.Meddled() && unit->FirmwareStore() != image)
                __builtin_trap();
            if (result == kSWDownloadSuccess && progress.sent != image.size())
                __builtin_trap();
        }
        if (opened != kSWDownloadSuccess && unit->FirmwareStore() != storedBefore)
            __builtin_trap();
    }
    // Whatever happened, the drivers the updater unloaded are back, but for one whose load was made to fail.
    for (bool mlan : {false, true}) {
        const platform::FireWireAudioDriver driver = DriverOf(mlan);
        if (Installed(script, driver) && script.failedLoad != driver && !drivers.IsLoaded(driver))
            __builtin_trap();
    }
    CLog::log.Clear();
    return 0;
}
