/*
 * Simulates a unit as register words in memory, reached by quadlet, block and AV/C transfers. A
 * transfer waits out the set latency, takes mMutex, asks Begin whether a script, a restart or a
 * disabled capability answers in its place, then moves its data and records itself in the trace. A
 * write that makes the unit restart reports so through Effect, and Finish calls onRestart once the
 * lock is released. Saved settings and the firmware version live in files in the state folder. The
 * setters change the same words directly, without the rules that bus writes go through.
 */
#include "platform/sim/SimUnit.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/sim/SimBootLoader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform::sim {

using namespace UnitRegisters;

namespace {

constexpr uint32_t kProtocolWord = 0x00020001;
constexpr uint32_t kTestRegisterValue = 0x00C0FFEE;
constexpr uint32_t kSyncStatusShift = 8;
// The sync status is the second byte of the clock source word: a status of 0x05 is stored as
// 0x0500.
constexpr uint32_t kSyncStatusMask = 0xFF00;
// Coefficient n sits at byte address 4 * n, so id 5 is read and written at address 20.
constexpr uint32_t kCoeffSpaceBytes = 4 * kCoeffCount;
constexpr const char* kDefaultNameXL = "Deck XL";
constexpr const char* kDefaultNameSL = "Deck SL";

// Registers the unit keeps in flash when asked to save; the rest is live state or write-only.
bool IsSavedSetting(uint32_t id)
{
    // Both saving and loading ask this, so a settings file that lists one of these ids cannot set
    // it. Ids past the table are refused as well, which makes this the bounds check for LoadState.
    switch (id) {
    case COEFF_VOLUME_KNOB:
    case COEFF_TEST:
    case COEFF_SAVE:
    case COEFF_DIGIPS:
    case COEFF_STANDALONE:
    case COEFF_OPENED:
        return false;
    default:
        return id < kCoeffCount;
    }
}

std::string HexWord(uint32_t value)
{
    char text[9] = {};
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

bool ParseHex(std::string_view text, uint32_t* value)
{
    // Digits are read up to the first other character, so "0001000a\n" gives 0x1000a. Text without
    // a leading digit, or a number over 32 bits, fails and leaves *value as it was.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
    return ec == std::errc() && end != text.data();
}

bool WriteStateFile(const std::filesystem::path& path, const std::string& content)
{
    // The folder is made first, as it may not exist before the first save.
    return platform::MakeDirs(path.parent_path().string()) &&
           platform::WriteFileAtomically(path.string(), content) == 0;
}

bool ReadFile(const std::filesystem::path& path, std::string* content)
{
    std::ifstream in(path, std::ios::binary);
    // Failing to open is the one failure reported; an empty file gives an empty text and true.
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *content = text.str();
    return true;
}

SimTransfer NewTransfer(TransferKind kind, uint16_t addressHi = 0, uint32_t addressLo = 0, uint32_t value = 0)
{
    SimTransfer transfer;
    transfer.kind = kind;
    transfer.addressHi = addressHi;
    transfer.addressLo = addressLo;
    transfer.value = value;
    // Stamped when the transfer starts to be served, after the latency has been waited out; the
    // caller fills in the result and data later.
    transfer.timeUs = platform::GetClock().NowUs();
    return transfer;
}

} // namespace

SimUnit::SimUnit() : SimUnit(Config{}) {}

SimUnit::SimUnit(const Config& config) : mConfig(config), mCoefficients(kCoeffCount, 0)
{
    // The order matters from here on: the GUID needs the company id, and the default state folder
    // needs the GUID.
    if (mConfig.companyId == 0)
        mConfig.companyId = kCompanyID;
    mGuid = UnitRegisters::MakeUnitGuid(mConfig.serial, mConfig.xl ? kModelFieldXL : kModelFieldSL, mConfig.companyId);
    if (mConfig.stateDir.empty())
        mConfig.stateDir = UnitStateDir(mGuid);
    // No state folder (no home folder): the unit's state lives in memory only.
    if (mConfig.stateDir.empty())
        mConfig.persistent = false;
    if (mConfig.name.empty())
        mConfig.name = mConfig.xl ? kDefaultNameXL : kDefaultNameSL;

    // These are the values of a unit that has saved nothing yet. LoadState runs after them so that
    // saved settings, the name among them, replace them.
    mCoefficients[COEFF_SAMPLE_RATE] = static_cast<uint32_t>(mConfig.rateCode);
    mCoefficients[COEFF_OUTPUT_LINK] = kLinkWordUnlinked;
    mCoefficients[COEFF_TEST] = kTestRegisterValue;
    mCoefficients[COEFF_CLOCK_SOURCE] = ClockSourceValue(kSyncInternal);
    mCoefficients[COEFF_DIGIPS] = kStatusRunningLocked | kStatusWriteOK;
    const PackedName name = PackName(mConfig.name);
    std::copy(name.begin(), name.end(), mCoefficients.begin() + COEFF_NAME);
    LoadState();
    // Comes after LoadState, which may have replaced the configured firmware version that goes
    // into the block.
    BuildBootInfo();
}

SimUnit::~SimUnit() = default;

uint64_t SimUnit::Guid() const
{
    return mGuid;
}

uint32_t SimUnit::NodeId() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.nodeId;
}

void SimUnit::SetNodeId(uint32_t nodeId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.nodeId = nodeId;
}

bool SimUnit::IsXL() const
{
    return mConfig.xl;
}

int SimUnit::RateCode() const
{
    return static_cast<int>(Coefficient(COEFF_SAMPLE_RATE));
}

int SimUnit::RateHz() const
{
    return CodeToRate(RateCode());
}

uint32_t SimUnit::CompanyId() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.companyId;
}

void SimUnit::SetCompanyId(uint32_t companyId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A company id has 24 bits, so 0x12345678 is kept as 0x345678. The GUID was made in the
    // constructor and does not follow; the AV/C header check does.
    mConfig.companyId = companyId & 0xFFFFFF;
}

const std::string& SimUnit::StateDir() const
{
    // A reference can be handed out without the lock because the folder is not changed after
    // construction.
    return mConfig.stateDir;
}

void SimUnit::LoadState()
{
    if (!mConfig.persistent)
        return;
    const std::filesystem::path dir(mConfig.stateDir);
    std::string text;
    if (ReadFile(dir / kSettingsFile, &text)) {
        std::istringstream lines(text);
        std::string line;
        // A line holds a decimal id, a blank and a hexadecimal value: "12 0000ac44" sets
        // coefficient 12 to 44100. A line that does not fit is skipped and the rest still count.
        while (std::getline(lines, line)) {
            const size_t blank = line.find(' ');
            if (blank == std::string::npos)
                continue;
            uint32_t id = 0;
            uint32_t value = 0;
            auto [end, ec] = std::from_chars(line.data(), line.data() + blank, id);
            // The id must run right up to the blank, so "12x 5" is refused. IsSavedSetting keeps
            // the index inside the table before it is used.
            if (ec != std::errc() || end != line.data() + blank
                || !ParseHex(std::string_view(line).substr(blank + 1), &value) || !IsSavedSetting(id))
                continue;
            mCoefficients[id] = value;
        }
    }
    ReadFirmwareVersionFile();
}

void SimUnit::ReadFirmwareVersionFile()
{
    std::string text;
    uint32_t version = 0;
    // Without a readable version file the configured version stays.
    if (mConfig.persistent && ReadFile(std::filesystem::path(mConfig.stateDir) / kFirmwareVersionFile, &text)
        && ParseHex(text, &version))
        mConfig.firmwareVersion = version;
}

void SimUnit::SaveSettings()
{
    if (!mConfig.persistent)
        return;
    std::string text;
    // Zero values are written too, so the file is a full snapshot and a setting turned back to 0
    // overrides a nonzero default on loading.
    for (uint32_t id = 0; id < kCoeffCount; ++id)
        if (IsSavedSetting(id))
            text += std::to_string(id) + " " + HexWord(mCoefficients[id]) + "\n";
    WriteStateFile(std::filesystem::path(mConfig.stateDir) / kSettingsFile, text);
}

void SimUnit::SaveFirmwareVersion()
{
    if (mConfig.persistent)
        WriteFirmwareVersionFile(mConfig.stateDir, mConfig.firmwareVersion);
}

void SimUnit::BuildBootInfo()
{
    std::fill(std::begin(mBootInfo), std::end(mBootInfo), 0u);
    const auto* signature = reinterpret_cast<const uint8_t*>(kBootInfoSignature.data());
    // The words are kept as numbers and ReadBytes stores them little-endian, so loading the
    // signature the same way gives its characters back in their order.
    mBootInfo[0] = LoadLE32(signature);
    mBootInfo[1] = LoadLE32(signature + 4);
    mBootInfo[kBootInfoProtocolWord] = kProtocolWord;
    mBootInfo[kBootInfoBootLoaderWord] = 0;
    mBootInfo[kBootInfoModelIdWord] = mConfig.xl ? kModelIdXL : kModelIdSL;
    mBootInfo[kBootInfoVersionWord] = mConfig.firmwareVersion;
}

void SimUnit::Pace() const
{
    uint64_t latency = 0;
    {
        // The lock is held just to read the latency; sleeping under it would block other callers
        // for that long.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        latency = mLatencyUs;
    }
    if (latency > 0)
        platform::GetClock().SleepUs(latency);
}

IOReturn SimUnit::Begin(TransferKind kind, uint16_t addressHi, uint32_t addressLo)
{
    // Called with mMutex held. The first script that fits decides, ahead of the restart and
    // capability checks, so a script with a success result lets a transfer through even during a
    // restart.
    for (auto& script : mScripts) {
        if (script.kind != kind || script.remaining == 0)
            continue;
        if (!script.anyAddress && (script.addressHi != addressHi || script.addressLo != addressLo))
            continue;
        // A count of 2 answers two transfers, then stays in the list at 0 and is passed over. A
        // negative count is not reduced and goes on answering.
        if (script.remaining > 0)
            --script.remaining;
        return script.result;
    }
    if (platform::GetClock().NowUs() < mRestartUntilUs)
        return mRestartAnswer;
    // A kind without an entry works.
    auto capability = mCapabilities.find(kind);
    if (capability != mCapabilities.end() && !capability->second)
        return kIOReturnError;
    return kIOReturnSuccess;
}

void SimUnit::Record(SimTransfer transfer)
{
    // The trace grows until ClearTrace empties it.
    if (mConfig.trace)
        mTrace.push_back(std::move(transfer));
}

void SimUnit::Finish(Effect effect)
{
    // Callers release mMutex first, so the callback may wait for another thread that uses this
    // unit.
    if (effect == Effect::Restart && onRestart)
        onRestart(*this);
}

IOReturn SimUnit::Open()
{
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::Open);
    transfer.result = Begin(TransferKind::Open, 0, 0);
    const IOReturn result = transfer.result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::ReadQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t* value)
{
    // A null pointer is refused at once, without latency, script or trace entry.
    if (!value)
        return kIOReturnError;
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::QuadletRead, addressHi, addressLo);
    IOReturn result = Begin(TransferKind::QuadletRead, addressHi, addressLo);
    // Tested after Begin, so a misaligned read still uses up a matching script and shows in the
    // trace.
    if (result == kIOReturnSuccess && addressLo % 4 != 0)
        result = kIOReturnError;
    uint8_t bytes[4] = {};
    if (result == kIOReturnSuccess)
        result = ReadBytes(addressHi, addressLo, bytes, sizeof bytes);
    // The four bytes are taken as big-endian. Coefficients come back as stored, while boot info is
    // laid out little-endian, so a version of 0x00010203 reads as 0x03020100. On failure *value is
    // left alone.
    if (result == kIOReturnSuccess) {
        *value = LoadBE32(bytes);
        transfer.value = *value;
    }
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::WriteQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t value)
{
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        // The inner block ends the lock before Finish runs the callback.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::QuadletWrite, addressHi, addressLo, value);
        result = Begin(TransferKind::QuadletWrite, addressHi, addressLo);
        if (result == kIOReturnSuccess && addressLo % 4 != 0)
            result = kIOReturnError;
        uint8_t bytes[4] = {};
        StoreBE32(bytes, value);
        if (result == kIOReturnSuccess)
            result = WriteBytes(addressHi, addressLo, bytes, sizeof bytes, effect);
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

IOReturn SimUnit::ReadBlock(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length)
{
    if (!data && length > 0)
        return kIOReturnError;
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::BlockRead, addressHi, addressLo);
    // The bytes go through a buffer of their own, so the caller's memory stays untouched when the
    // read is refused part way.
    std::vector<uint8_t> bytes(length);
    IOReturn result = Begin(TransferKind::BlockRead, addressHi, addressLo);
    if (result == kIOReturnSuccess)
        result = ReadBytes(addressHi, addressLo, bytes.data(), length);
    if (result == kIOReturnSuccess) {
        std::copy(bytes.begin(), bytes.end(), data);
        transfer.data = std::move(bytes);
    }
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::WriteBlock(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length)
{
    if (!data && length > 0)
        return kIOReturnError;
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::BlockWrite, addressHi, addressLo);
        // Copied before the outcome is known, so a refused write shows its data in the trace too.
        transfer.data.assign(data, data + length);
        result = Begin(TransferKind::BlockWrite, addressHi, addressLo);
        if (result == kIOReturnSuccess)
            result = WriteBytes(addressHi, addressLo, data, length, effect);
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

IOReturn SimUnit::ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength)
{
    if (!command || !response || !responseLength)
        return kIOReturnError;
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::AVC);
        transfer.data.assign(command, command + length);
        result = Begin(TransferKind::AVC, 0, 0);
        if (result == kIOReturnSuccess) {
            // The unit answers every frame; one it does not understand comes back NOT IMPLEMENTED.
            std::vector<uint8_t> answer(command, command + length);
            // The length test comes first because the other tests index into the header. The
            // company id is compared as three bytes, the highest first: 0x123456 must appear as
            // 0x12, 0x34, 0x56.
            const bool ours = length >= kAVCHeaderBytes && command[1] == kAVCSubunitUnit
                && command[2] == kAVCOpcodeVendorDependent && command[3] == ((mConfig.companyId >> 16) & 0xFF)
                && command[4] == ((mConfig.companyId >> 8) & 0xFF) && command[5] == (mConfig.companyId & 0xFF)
                && command[6] == kAVCCoeffListCommand
                && (command[0] == kAVCControl || command[0] == kAVCStatus);
            if (!ours) {
                if (!answer.empty())
                    answer[0] = kAVCNotImplemented;
            } else {
                const uint32_t pairs = command[kAVCCountOffset];
                // The frame must be exactly as long as its pair count calls for, which keeps the
                // loops below inside it.
                bool valid = length == AVCFrameBytes(pairs);
                // Ids are checked before the first write, so a rejected frame changes nothing.
                for (uint32_t i = 0; valid && i < pairs; ++i)
                    valid = LoadBE32(command + kAVCHeaderBytes + kPairBytes * i) < kCoeffCount;
                if (!valid) {
                    answer[0] = kAVCRejected;
                } else if (command[0] == kAVCControl) {
                    for (uint32_t i = 0; i < pairs; ++i) {
                        const uint8_t* pair = command + kAVCHeaderBytes + kPairBytes * i;
                        // The effect is set and not cleared, so a later harmless pair cannot hide
                        // an earlier restart.
                        if (WriteCoefficient(LoadBE32(pair), LoadBE32(pair + 4)) == Effect::Restart)
                            effect = Effect::Restart;
                    }
                    answer[0] = kAVCAccepted;
                } else {
                    for (uint32_t i = 0; i < pairs; ++i) {
                        uint8_t* pair = answer.data() + kAVCHeaderBytes + kPairBytes * i;
                        // The answer began as a copy of the command, so the ids are in place and
                        // the values alone are filled in.
                        StoreBE32(pair + 4, ReadCoefficient(LoadBE32(pair)));
                    }
                    answer[0] = kAVCStable;
                }
            }
            // *responseLength holds the buffer's capacity on entry and the stored bytes on return.
            // A 20-byte answer with a limit of 8 gives 8 bytes; when Begin refuses the frame,
            // neither the buffer nor the length is touched.
            uint32_t stored = std::min<uint32_t>(*responseLength, static_cast<uint32_t>(answer.size()));
            if (mAVCResponseLimit > 0)
                stored = std::min(stored, mAVCResponseLimit);
            std::copy(answer.begin(), answer.begin() + stored, response);
            *responseLength = stored;
            transfer.response.assign(answer.begin(), answer.begin() + stored);
        }
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

SimAddressSpace* SimUnit::SpaceFor(uint16_t addressHi, uint32_t addressLo, uint32_t length) const
{
    // Spaces are asked in the order they were added, and ahead of the built-in registers, so one
    // can take over addresses that the unit would otherwise answer.
    for (const auto& space : mSpaces)
        if (space->Claims(addressHi, addressLo, length))
            return space.get();
    return nullptr;
}

IOReturn SimUnit::ReadBytes(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length)
{
    if (SimAddressSpace* space = SpaceFor(addressHi, addressLo, length))
        return space->Read(*this, addressHi, addressLo, data, length);
    // Summed in 64 bits so that the end cannot wrap: 0xFFFFFFFC plus 8 gives 0x100000004, which
    // fails the range tests, where 32 bits would give 4 and pass.
    const uint64_t end = static_cast<uint64_t>(addressLo) + length;
    if (addressHi == kCoeffAddressHi && end <= kCoeffSpaceBytes) {
        if (addressLo % 4 != 0 || length % 4 != 0)
            return kIOReturnError;
        for (uint32_t i = 0; i < length / 4; ++i)
            StoreBE32(data + 4 * i, ReadCoefficient(addressLo / 4 + i));
        return kIOReturnSuccess;
    }
    if (addressHi == kBootInfoAddressHi && addressLo >= kBootInfoAddressLo
        && end <= static_cast<uint64_t>(kBootInfoAddressLo) + kBootInfoBytes) {
        // The whole block is laid out first, so a read may start at any byte and have any length
        // within it, unlike the coefficients, which go by whole words.
        uint8_t block[kBootInfoBytes];
        for (uint32_t i = 0; i < kBootInfoWords; ++i)
            StoreLE32(block + 4 * i, mBootInfo[i]);
        std::copy(block + (addressLo - kBootInfoAddressLo), block + (addressLo - kBootInfoAddressLo) + length, data);
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

IOReturn SimUnit::WriteBytes(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length,
                             Effect& effect)
{
    if (SimAddressSpace* space = SpaceFor(addressHi, addressLo, length))
        return space->Write(*this, addressHi, addressLo, data, length);
    // The caller's effect is raised to Restart when a word asks for it and is not lowered again by
    // later words.
    auto apply = [&](uint32_t id, uint32_t value) {
        if (WriteCoefficient(id, value) == Effect::Restart)
            effect = Effect::Restart;
    };
    if (addressHi == kBlockListAddressHi && addressLo == kBlockListAddressLo) {
        if (length % kPairBytes != 0)
            return kIOReturnError;
        // A first pass checks the ids, so a list with one bad id is refused before any coefficient
        // has changed.
        for (uint32_t i = 0; i < length; i += kPairBytes)
            if (LoadBE32(data + i) >= kCoeffCount)
                return kIOReturnError;
        for (uint32_t i = 0; i < length; i += kPairBytes)
            apply(LoadBE32(data + i), LoadBE32(data + i + 4));
        return kIOReturnSuccess;
    }
    const uint64_t end = static_cast<uint64_t>(addressLo) + length;
    if (addressHi == kCoeffAddressHi && end <= kCoeffSpaceBytes) {
        if (addressLo % 4 != 0 || length % 4 != 0)
            return kIOReturnError;
        for (uint32_t i = 0; i < length / 4; ++i)
            apply(addressLo / 4 + i, LoadBE32(data + 4 * i));
        return kIOReturnSuccess;
    }
    // Boot info ends up here too: it can be read, but a bus write to it fails unless an added
    // space claims the address.
    return kIOReturnError;
}

uint32_t SimUnit::ReadCoefficient(uint32_t id) const
{
    return id < kCoeffCount ? mCoefficients[id] : 0;
}

SimUnit::Effect SimUnit::WriteCoefficient(uint32_t id, uint32_t value)
{
    // Called with mMutex held. Values the unit does not take are dropped without an error, so the
    // transfer that carried them still succeeds.
    if (id >= kCoeffCount)
        return Effect::None;
    uint32_t& stored = mCoefficients[id];
    switch (id) {
    case COEFF_VOLUME_KNOB:
    case COEFF_TEST:
    case COEFF_DIGIPS:
        return Effect::None;   // read-only
    case COEFF_SAMPLE_RATE: {
        const int code = static_cast<int>(value);
        // The cast turns values from 0x80000000 up into negative codes, which the lower bound
        // refuses.
        if (code < 1 || code > kOtherRateCode)
            return Effect::None;
        // Compared before the store, because stored refers to the table itself and would already
        // hold the new code. A change within one band takes effect without a restart.
        const bool otherBand = RateBand(code) != RateBand(static_cast<int>(stored));
        stored = value;
        if (!otherBand)
            return Effect::None;
        StartRestart();
        return Effect::Restart;
    }
    case COEFF_CLOCK_SOURCE:
        // Just the source comes from the written word; the sync status is the unit's own report
        // and is carried over.
        stored = (stored & kSyncStatusMask) | ClockSourceValue(static_cast<int>(value));
        return Effect::None;
    case COEFF_AC3:
    case COEFF_REDUCED_AVC_MODEL: {
        // Both switch the unit's AVC model, which makes it restart.
        const bool wasOn = id == COEFF_AC3 ? stored == 1 : stored != 0;
        // The two count as on by different tests. Writing 2 over 1 turns COEFF_AC3 off and
        // restarts the unit, but leaves COEFF_REDUCED_AVC_MODEL on with no restart.
        const bool on = id == COEFF_AC3 ? value == 1 : value != 0;
        stored = value;
        if (wasOn == on)
            return Effect::None;
        StartRestart();
        return Effect::Restart;
    }
    case COEFF_SAVE:
        // Writing 0 is the request to save; other values do nothing, and the word itself is not
        // stored. The save is counted even when the unit keeps no files.
        if (value == 0) {
            SaveSettings();
            ++mSaves;
        }
        return Effect::None;
    case COEFF_STANDALONE:
        // The guard value clears the standalone bit in the status word. Nothing is stored under
        // this id, whatever is written.
        if (value == kStandaloneGuardValue)
            SetStatusBits(kStatusStandalone, false);
        return Effect::None;
    default:
        stored = value;
        return Effect::None;
    }
}

void SimUnit::StartRestart()
{
    // Until this time Begin gives mRestartAnswer to transfers that no script answers. At 1000000
    // with a duration of 500000 the unit is back at 1500000; another restart in between counts
    // anew from its own start.
    mRestartUntilUs = platform::GetClock().NowUs() + mRestartDurationUs;
    ++mRestarts;
    // A restart boots whatever firmware the boot loader last stored.
    ReadFirmwareVersionFile();
    // Copied after the file was read, so a newly stored version shows in boot info from the
    // restart on.
    mBootInfo[kBootInfoVersionWord] = mConfig.firmwareVersion;
}

void SimUnit::Restart()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        StartRestart();
    }
    // Reached with the lock released, as after a bus write, so onRestart sees the same conditions
    // either way.
    Finish(Effect::Restart);
}

bool SimUnit::IsRestarting() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return platform::GetClock().NowUs() < mRestartUntilUs;
}

int SimUnit::Restarts() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mRestarts;
}

void SimUnit::SetRestartDurationUs(uint64_t us)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Used from the next restart on; one under way keeps the end it was given.
    mRestartDurationUs = us;
}

void SimUnit::SetRestartAnswer(IOReturn result)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mRestartAnswer = result;
}

uint32_t SimUnit::Coefficient(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return ReadCoefficient(id);
}

void SimUnit::SetCoefficient(uint32_t id, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Stores the word as it is: read-only ids can be set this way, values are not checked and no
    // restart follows.
    if (id < kCoeffCount)
        mCoefficients[id] = value;
}

void SimUnit::TurnKnob(uint8_t position)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& knob = mCoefficients[COEFF_VOLUME_KNOB];
    // The bits outside the knob mask are kept.
    knob = (knob & ~kKnobMask) | position;
}

void SimUnit::Toggle(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Any nonzero value counts as on and becomes 0. The id is not checked, so callers must pass
    // one inside the table.
    mCoefficients[id] = mCoefficients[id] != 0 ? 0 : 1;
}

void SimUnit::PressDim()
{
    Toggle(COEFF_DIM);
}

void SimUnit::PressMute()
{
    Toggle(COEFF_MUTE);
}

bool SimUnit::Dim() const
{
    return Coefficient(COEFF_DIM) != 0;
}

bool SimUnit::Mute() const
{
    return Coefficient(COEFF_MUTE) != 0;
}

void SimUnit::SetStatusBits(uint32_t mask, bool on)
{
    // WriteCoefficient calls this with mMutex already held by the same thread, which works because
    // the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& status = mCoefficients[COEFF_DIGIPS];
    status = on ? (status | mask) : (status & ~mask);
}

void SimUnit::SetRunningLocked(bool on)
{
    SetStatusBits(kStatusRunningLocked, on);
}

void SimUnit::SetWriteOK(bool on)
{
    SetStatusBits(kStatusWriteOK, on);
}

void SimUnit::SetStandalone(bool on)
{
    SetStatusBits(kStatusStandalone, on);
}

bool SimUnit::IsStandalone() const
{
    return UnitRegisters::IsStandalone(Coefficient(COEFF_DIGIPS));
}

void SimUnit::SetLockField(LockInput input, uint32_t field)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int shift = LockShift(input);
    uint32_t& status = mCoefficients[COEFF_DIGIPS];
    // The new field is cut to its width before the shift, so excess bits cannot spill into a
    // neighbouring input's field.
    status = (status & ~(kLockFieldMask << shift)) | ((field & kLockFieldMask) << shift);
}

void SimUnit::SetSyncStatus(uint8_t status)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& clock = mCoefficients[COEFF_CLOCK_SOURCE];
    // The source bits stay as they are, the mirror of what a bus write to this word does.
    clock = (clock & ~kSyncStatusMask) | (static_cast<uint32_t>(status) << kSyncStatusShift);
}

std::string SimUnit::Name() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    PackedName words{};
    // The name is read back from the coefficients, so it follows a rename over the bus or from the
    // settings file, unlike mConfig.name.
    std::copy(mCoefficients.begin() + COEFF_NAME, mCoefficients.begin() + COEFF_NAME + COEFF_NAME_COUNT,
              words.begin());
    return UnpackName(words).data();
}

uint32_t SimUnit::FirmwareVersion() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // This is the version in the boot info, which can differ from the one on file until the next
    // restart reads that in.
    return mBootInfo[kBootInfoVersionWord];
}

void SimUnit::SetFirmwareVersion(uint32_t version)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.firmwareVersion = version;
    mBootInfo[kBootInfoVersionWord] = version;
    // Saved as well, because a restart reads the version file again and would otherwise bring the
    // old version back.
    SaveFirmwareVersion();
}

uint32_t SimUnit::BootInfoWord(uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return index < kBootInfoWords ? mBootInfo[index] : 0;
}

void SimUnit::SetBootInfoWord(uint32_t index, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // An index past the block is ignored. A version word set here lasts until the next restart,
    // which writes it again.
    if (index < kBootInfoWords)
        mBootInfo[index] = value;
}

int SimUnit::Saves() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mSaves;
}

void SimUnit::SetCapability(TransferKind kind, bool works)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Consulted by Begin after the scripts and the restart check, so a scripted answer still wins
    // for a kind that is switched off.
    mCapabilities[kind] = works;
}

void SimUnit::Script(TransferKind kind, IOReturn result, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The flag makes the entry fit any address, so the two zeros are not compared. Entries are
    // tried in the order they were added.
    mScripts.push_back(ScriptEntry{kind, true, 0, 0, result, count});
}

void SimUnit::Script(TransferKind kind, uint16_t addressHi, uint32_t addressLo, IOReturn result, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mScripts.push_back(ScriptEntry{kind, false, addressHi, addressLo, result, count});
}

void SimUnit::ClearScripts()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mScripts.clear();
}

void SimUnit::SetLatencyUs(uint64_t us)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mLatencyUs = us;
}

void SimUnit::SetAVCResponseLimit(uint32_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A limit of 0 means none; the caller's buffer size still applies.
    mAVCResponseLimit = bytes;
}

void SimUnit::AddAddressSpace(std::shared_ptr<SimAddressSpace> space)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (space)
        mSpaces.push_back(std::move(space));
}

std::vector<SimTransfer> SimUnit::Trace() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A copy, so the caller can go through it while transfers go on adding to the original.
    return mTrace;
}

void SimUnit::ClearTrace()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTrace.clear();
}

void SimUnit::SetTracing(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Turning tracing off stops new entries and keeps those already recorded.
    mConfig.trace = on;
}

bool SimUnit::IsTracing() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.trace;
}

} // namespace platform::sim
