/*
 * Loads a firmware image into a unit over FireWire by talking to its boot loader through fixed
 * request, data and response addresses. OpenAndAuthorize gets rights, unloads the audio drivers,
 * opens the unit and reads its boot-information block; OpenBcdFile stores the image.
 * DownloadBCDOver1394 then halts the unit in the boot loader, sends two start requests, the blocks
 * and the end request, and restarts the application. Each request is stamped with the protocol
 * word and a running sequence number, by which its response is recognised. Close releases the unit
 * before the drivers are loaded again.
 */
#include "updater/MacDownloader.h"

#include "platform/Clock.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "updater/CLog.h"
#include "updater/FirmwareImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using platform::DriverResult;
using platform::FireWireAudioDriver;

namespace {

constexpr const char* kResetSignature = "IOReturn MacDownloader::Reset(BCOFWDL_RESET_TYPE)";
constexpr const char* kBeginSignature = "IOReturn MacDownloader::BeginUpdate(unsigned int)";
constexpr const char* kSendBlockSignature = "IOReturn MacDownloader::SendBlock(UInt32, UInt32, void*, UInt32)";
constexpr const char* kEndSignature = "IOReturn MacDownloader::EndUpdate()";
constexpr const char* kDownloadSignature = "virtual SWDownloadError MacDownloader::DownloadBCDOver1394()";
constexpr const char* kUnloadSignature = "bool MacDownloader::UnloadFirewireLibrary()";
constexpr const char* kReloadSignature = "bool MacDownloader::ReloadFirewireLibrary()";

// Waits, in milliseconds, and polling counts of the boot loader.
constexpr uint64_t kResetSettleMs = 2000;
// With the retry wait below, this allows about 10 seconds of waiting after the settle time, plus
// the reads themselves.
constexpr int kBootInfoReads = 20;
constexpr uint64_t kBootInfoRetryMs = 500;
constexpr int kStartPolls = 20;
constexpr uint64_t kStartPollMs = 500;
constexpr int kBlockWriteTries = 20;
constexpr uint64_t kBusyRetryMs = 100;
constexpr int kBlockPolls = 20;
constexpr uint64_t kBlockPollMs = 1;
constexpr uint64_t kEndSettleMs = 4000;
constexpr int kEndPolls = 20;
constexpr uint64_t kEndPollMs = 500;
constexpr uint64_t kRestoreSettleMs = 2000;

// Waits around the device and the drivers.
constexpr uint64_t kOpenSettleMs = 1000;
constexpr uint64_t kCloseSettleMs = 1000;
constexpr uint64_t kReloadSettleMs = 1000;
constexpr uint64_t kLoadSettleMs = 2000;

// Unloaded in this order; the wait after each lets the system let go of the unit.
struct UnloadStep {
    FireWireAudioDriver driver;
    uint64_t settleMs;
};
constexpr UnloadStep kUnloadSteps[] = {
    {FireWireAudioDriver::MLanAudio, 2000},
    {FireWireAudioDriver::FireWireAudio, 1000},
};

// Every boot-loader register shares the node and the high address part, so only the low part
// varies.
constexpr platform::FireWireAddress At(uint32_t addressLo)
{
    return {bootloader::kNodeId, bootloader::kAddressHi, addressLo};
}

unsigned Hex(IOReturn result)
{
    return static_cast<unsigned>(result);
}

size_t DriverIndex(FireWireAudioDriver driver)
{
    // The enumerator's value is used as the index into mUnloaded, so it must stay below that
    // array's size.
    return static_cast<size_t>(driver);
}

} // namespace

// The match is by vendor only; is_corvane then narrows the found services to units by their GUID.
uint32_t IOServiceMatchingCorvane()
{
    return UnitIdentity::kVendorId;
}

bool is_corvane(const platform::FireWireService* service)
{
    // A service without a GUID is refused before the GUID is read.
    return service && service->guid && UnitIdentity::IsUnitGuid(*service->guid);
}

MacDownloader::~MacDownloader()
{
    // Close also loads the drivers again, so destroying the downloader does not leave them
    // unloaded without an attempt to restore them.
    Close();
}

SWDownloadError MacDownloader::OpenAndAuthorize()
{
    // Rights come first, because UnloadFirewireLibrary fails without them while the drivers are
    // loaded.
    if (!AuthorizeUser() || !UnloadFirewireLibrary())
        return kSWDownloadNoRights;
    // No clean-up is needed here: when opening the unit fails, Open has already run Close.
    if (!Open())
        return kSWDownloadOpenFailed;
    // The unit is open at this point, so a failed boot-information read has to release it and
    // bring the drivers back.
    if (!ConnectToLast1394Device()) {
        Close();
        return kSWDownloadNoBootInfo;
    }
    return kSWDownloadSuccess;
}

SWDownloadError MacDownloader::OpenBcdFile(const void* data, long length, unsigned long* version)
{
    if (version)
        *version = 0;
    if (length < 0)
        return kSWDownloadBadImage;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t size = static_cast<size_t>(length);
    const firmware::Verdict verdict = firmware::Check(bytes, size);
    // These two verdicts leave the version at 0; for a file that is too short there may be no
    // version word to read.
    if (verdict == firmware::Verdict::TooShort || verdict == firmware::Verdict::TooLong)
        return kSWDownloadBadImage;
    // The version is handed out before the signature test, even for a file that is then refused.
    if (version)
        *version = firmware::HeaderWord(bytes, firmware::kVersionOffset);
    if (verdict != firmware::Verdict::Valid)
        return kSWDownloadBadImage;
    // The image is copied, so the caller's buffer may go once this returns. Only an image with the
    // Valid verdict gets this far.
    mImage.assign(bytes, bytes + size);
    mImageSize = static_cast<uint32_t>(size);
    return kSWDownloadSuccess;
}

int MacDownloader::CountCorvanes()
{
    return static_cast<int>(UnitGuids().size());
}

uint32_t MacDownloader::GetConnectedModelID()
{
    const std::vector<uint64_t> guids = UnitGuids();
    // With no unit or several there is no single model to name, so the answer is 0.
    return guids.size() == 1 ? UnitIdentity::ModelIdForGuid(guids.front()) : 0;
}

std::vector<uint64_t> MacDownloader::UnitGuids() const
{
    std::vector<uint64_t> guids;
    for (const platform::FireWireService& service : platform::GetFireWireDevices().Match(IOServiceMatchingCorvane())) {
        if (is_corvane(&service))
            guids.push_back(*service.guid);
    }
    return guids;
}

bool MacDownloader::CloseAndDeAuthorize()
{
    Close();
    return true;
}

uint32_t MacDownloader::GetHardwareModelID()
{
    // Comes from the last block that GetHardwareBCDInfo accepted, not from a new read, so the unit
    // has to have been opened and its block read first.
    return bootloader::ReadLe32(&mBootInfo[bootloader::kModelIdOffset]);
}

uint32_t MacDownloader::GetDeviceSoftwareVersion()
{
    return bootloader::ReadLe32(&mBootInfo[bootloader::kFirmwareVersionOffset]);
}

bool MacDownloader::AuthorizeUser()
{
    // Rights once granted are kept for the life of this object; after a refusal the next call asks
    // again.
    if (mAuth)
        return true;
    const platform::AdminRights answer = platform::GetDriverControl().RequestAdminRights();
    mAuth = answer == platform::AdminRights::Granted;
    if (answer == platform::AdminRights::Unavailable)
        CLog::log.LogMessage("bool MacDownloader::AuthorizeUser() : administrator rights cannot be asked for\n");
    else if (!mAuth)
        CLog::log.LogMessage("bool MacDownloader::AuthorizeUser() : administrator rights refused\n");
    return mAuth;
}

bool MacDownloader::UnloadFirewireLibrary()
{
    // Makes repeated calls harmless: OpenAndAuthorize unloads the drivers, and Open then calls
    // this again.
    if (!mDriversLoaded)
        return true;
    if (!mAuth)
        return false;
    platform::DriverControl& drivers = platform::GetDriverControl();
    for (const UnloadStep& step : kUnloadSteps) {
        // A driver that is not installed is not marked in mUnloaded, so the reload leaves it alone
        // too.
        if (!drivers.DriverInstalled(step.driver))
            continue;
        const DriverResult result = drivers.UnloadDriver(step.driver);
        // The wait comes before the result is looked at, so it also follows an attempt that
        // failed.
        Sleep(step.settleMs);
        if (result == DriverResult::Done) {
            mUnloaded[DriverIndex(step.driver)] = true;
        } else if (result != DriverResult::NotLoaded) {
            // NotLoaded is no failure, but it is not marked either: a driver that was not running
            // before is not started afterwards.
            CLog::log.LogMessage("%s : unloading the %s failed (%s)\n", kUnloadSignature,
                                 platform::DriverName(step.driver), platform::DriverResultName(result));
            // Half-unloaded drivers would leave the unit to nobody: put back what went.
            ReloadUnloadedDrivers();
            return false;
        }
    }
    // Reached only when no step failed; from here ReloadFirewireLibrary has work to do.
    mDriversLoaded = false;
    return true;
}

bool MacDownloader::ReloadFirewireLibrary()
{
    if (mDriversLoaded)
        return true;
    return ReloadUnloadedDrivers();
}

// Does the reload without looking at mDriversLoaded. UnloadFirewireLibrary needs this when it
// fails halfway: the flag is still true then, and ReloadFirewireLibrary would return at once.
bool MacDownloader::ReloadUnloadedDrivers()
{
    const bool anyUnloaded = std::find(mUnloaded.begin(), mUnloaded.end(), true) != mUnloaded.end();
    // Nothing was taken out, so there is nothing to wait for and no rights are needed.
    if (!anyUnloaded) {
        mDriversLoaded = true;
        return true;
    }
    Sleep(kReloadSettleMs);
    // On refusal mUnloaded keeps its marks, so a later call still knows which drivers to load.
    if (!AuthorizeUser()) {
        CLog::log.LogMessage("%s : no rights to load the drivers again\n", kReloadSignature);
        return false;
    }
    platform::DriverControl& drivers = platform::GetDriverControl();
    bool allLoaded = true;
    // Records a failure and carries on, so one driver that does not load does not keep the next
    // from being tried.
    auto load = [&](FireWireAudioDriver driver, platform::DriverLoadMode mode) {
        const DriverResult result = drivers.LoadDriver(driver, mode);
        if (result != DriverResult::Done) {
            CLog::log.LogMessage("%s : loading the %s failed (%s)\n", kReloadSignature,
                                 platform::DriverName(driver), platform::DriverResultName(result));
            allLoaded = false;
        }
    };
    // The order is the reverse of kUnloadSteps: FireWireAudio comes back before MLanAudio. It is
    // loaded plainly first and then again with StartMatching, with a wait after each.
    if (mUnloaded[DriverIndex(FireWireAudioDriver::FireWireAudio)]) {
        load(FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::Plain);
        Sleep(kLoadSettleMs);
        load(FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::StartMatching);
        Sleep(kLoadSettleMs);
    }
    if (mUnloaded[DriverIndex(FireWireAudioDriver::MLanAudio)])
        load(FireWireAudioDriver::MLanAudio, platform::DriverLoadMode::Plain);
    // The marks are cleared whatever the loads returned; a failure shows in the result and the
    // log.
    mUnloaded.fill(false);
    mDriversLoaded = true;
    return allLoaded;
}

bool MacDownloader::Open()
{
    // An open unit is kept, which lets ConnectToLast1394Device and GetHardwareBCDInfo call this
    // freely.
    if (mDevice)
        return true;
    if (!UnloadFirewireLibrary())
        return false;
    platform::FireWireDevices& devices = platform::GetFireWireDevices();
    const std::vector<platform::FireWireService> services = devices.Match(IOServiceMatchingCorvane());
    // With several units connected, the first one in the order of the match is taken.
    auto unit = std::find_if(services.begin(), services.end(),
                             [](const platform::FireWireService& service) { return is_corvane(&service); });
    std::unique_ptr<platform::FireWireDevice> device;
    // An interface that could not be opened is dropped here, so Close only waits for an open one.
    if (unit == services.end() || devices.CreateDeviceInterface(*unit, device) != kIOReturnSuccess ||
        !device || device->Open() != kIOReturnSuccess) {
        // mDevice is still empty here, so Close skips its waits and only loads the drivers again.
        Close();
        return false;
    }
    mService = *unit;
    mDevice = std::move(device);
    Sleep(kOpenSettleMs);
    // Taken after the settle wait; Read and Write pass this generation along with each transfer.
    mGeneration = mDevice->GetBusGeneration();
    return true;
}

bool MacDownloader::Close()
{
    // Serialises closing: a second caller waits, then finds mDevice empty and does not close it
    // twice.
    std::lock_guard lock(mCloseMutex);
    if (mDevice) {
        Sleep(kCloseSettleMs);
        mDevice->Close();
        mDevice.reset();
        Sleep(kCloseSettleMs);
    }
    // Must follow the release of the unit, so that the drivers find it free. It also runs when no
    // unit was open, which is how a failed Open gets the drivers back.
    ReloadFirewireLibrary();
    return true;
}

bool MacDownloader::ConnectToLast1394Device()
{
    if (!Open())
        return false;
    if (GetHardwareBCDInfo() != kIOReturnSuccess)
        return false;
    mSequence = 1;
    return true;
}

IOReturn MacDownloader::Read(const platform::FireWireAddress& address, void* buffer, uint32_t size,
                             bool failOnReset)
{
    if (!mDevice)
        return kIOReturnError;
    // Goes in as the size wanted and is compared afterwards as the size moved: 64 asked and 32
    // moved is an error even if the transfer reports success.
    uint32_t moved = size;
    IOReturn result = mDevice->Read(address, buffer, moved, failOnReset, mGeneration);
    // A short block would leave stale bytes in the record that follow.
    return result == kIOReturnSuccess && moved != size ? kIOReturnError : result;
}

IOReturn MacDownloader::Write(const platform::FireWireAddress& address, const void* buffer, uint32_t size,
                              bool failOnReset)
{
    if (!mDevice)
        return kIOReturnError;
    uint32_t moved = size;
    IOReturn result = mDevice->Write(address, buffer, moved, failOnReset, mGeneration);
    return result == kIOReturnSuccess && moved != size ? kIOReturnError : result;
}

IOReturn MacDownloader::GetHardwareBCDInfo()
{
    if (!Open())
        return kIOReturnError;
    // Read into a local block, so a failed transfer or a wrong signature leaves the last good
    // mBootInfo in place.
    std::array<uint8_t, bootloader::kBootInfoSize> block{};
    const IOReturn result = Read(At(bootloader::kBootInfoAddress), block.data(), block.size(), false);
    if (result != kIOReturnSuccess)
        return result;
    // Shows that the unit really answered with its boot-information block before any word in it is
    // used.
    if (std::memcmp(block.data(), bootloader::kBootInfoSignature.data(), bootloader::kBootInfoSignature.size()) != 0)
        return kIOReturnError;
    mBootInfo = block;
    // Later requests carry this word, so the block must have been read before the first
    // WriteRequest.
    mProtocolWord = bootloader::ReadLe32(&block[bootloader::kProtocolWordOffset]);
    // Reset reads the block again, so numbering starts over at 1 after every successful reset.
    mSequence = 1;
    return kIOReturnSuccess;
}

IOReturn MacDownloader::WriteRequest(bootloader::Request& request)
{
    // Stamps the caller's own request, because Answers later compares the response with that
    // sequence. The number is used up even when the write fails, so a second try carries a new
    // one.
    request.protocolWord = mProtocolWord;
    request.sequence = mSequence++;
    const bootloader::Record record = bootloader::EncodeRequest(request);
    return Write(At(bootloader::kRequestAddress), record.data(), record.size(), false);
}

IOReturn MacDownloader::ReadResponse(bootloader::Response& response)
{
    bootloader::Record record{};
    const IOReturn result = Read(At(bootloader::kResponseAddress), record.data(), record.size(), false);
    // A failed read leaves the caller's response as it was.
    if (result == kIOReturnSuccess)
        response = bootloader::DecodeResponse(record);
    return result;
}

IOReturn MacDownloader::WriteRequestData(const void* data, uint32_t length)
{
    // Fills the data window only; the boot loader learns of the data from the send-block request
    // that follows.
    return Write(At(bootloader::kRequestDataAddress), data, length, false);
}

IOReturn MacDownloader::Reset(uint32_t resetType)
{
    CLog::log.LogMessage("%s : Enter\n", kResetSignature);
    if (!mDevice) {
        CLog::log.LogMessage("%s : device not open!\n", kResetSignature);
        return kIOReturnError;
    }
    // The reset type travels as the only operand; success is judged later from the state the unit
    // comes back in.
    bootloader::Request request = bootloader::MakeRequest(bootloader::kCmdReset, {resetType});
    IOReturn result = WriteRequest(request);
    if (result != kIOReturnSuccess) {
        CLog::log.LogMessage("%s : WriteRequest returned error 0x%x\n", kResetSignature, Hex(result));
        return result;
    }
    Sleep(kResetSettleMs);
    // Reads may fail while the unit restarts, so only the last result counts. The first success
    // ends the loop and has refreshed mBootInfo, the protocol word and the sequence.
    for (int read = 0; read < kBootInfoReads; ++read) {
        result = GetHardwareBCDInfo();
        if (result == kIOReturnSuccess)
            break;
        Sleep(kBootInfoRetryMs);
    }
    if (result != kIOReturnSuccess) {
        CLog::log.LogMessage("%s : GetHardwareBCDInfo() returned error 0x%x\n", kResetSignature, Hex(result));
        return result;
    }
    // A nonzero word means that the boot loader is running. Halting needs it nonzero and starting
    // the application needs it zero; a readable block alone does not prove that the reset did what
    // was asked.
    const bool inBootLoader = bootloader::ReadLe32(&mBootInfo[bootloader::kBootLoaderWordOffset]) != 0;
    if (resetType == bootloader::kResetHaltInBootLoader) {
        if (!inBootLoader) {
            CLog::log.LogMessage("%s : could not halt in bootloader mode\n", kResetSignature);
            return kIOReturnError;
        }
    } else if (resetType == bootloader::kResetStartApplication) {
        if (inBootLoader) {
            CLog::log.LogMessage("%s : could not start application\n", kResetSignature);
            return kIOReturnError;
        }
    } else {
        return kIOReturnError;
    }
    CLog::log.LogMessage("%s : returning 0x%x\n", kResetSignature, Hex(kIOReturnSuccess));
    return kIOReturnSuccess;
}

IOReturn MacDownloader::BeginUpdate(unsigned int selector)
{
    // Selector 1 is the first start request and 3 the second; others are refused. The size test
    // covers the header words read below.
    if (!mDevice || (selector != 1 && selector != 3) || mImage.size() < firmware::kHeaderSize)
        return kIOReturnError;
    const uint8_t* header = mImage.data();
    auto word = [header](size_t offset) { return firmware::HeaderWord(header, offset); };
    const bool first = selector == 1;
    // Both requests carry ten operands. Selector 1 sends 0, the six common words and the three
    // first-start words; selector 3 sends 1, the same six words, a 0 and the two second-start
    // words.
    bootloader::Request request = bootloader::MakeRequest(
        bootloader::kCmdBeginUpdate,
        {first ? 0u : 1u, word(firmware::kStartOperandOffsets[0]), word(firmware::kStartOperandOffsets[1]),
         word(firmware::kStartOperandOffsets[2]), word(firmware::kStartOperandOffsets[3]),
         word(firmware::kStartOperandOffsets[4]), word(firmware::kStartOperandOffsets[5]),
         first ? word(firmware::kFirstStartOffsets[0]) : 0u,
         first ? word(firmware::kFirstStartOffsets[1]) : word(firmware::kSecondStartOffsets[0]),
         first ? word(firmware::kFirstStartOffsets[2]) : word(firmware::kSecondStartOffsets[1])});
    // Tested before anything is written, so an unsupported header does not reach the boot loader.
    if (!firmware::HeaderVersionSupported(word(firmware::kHeaderVersionOffset)))
        return kIOReturnError;

    IOReturn result = WriteRequest(request);
    if (result != kIOReturnSuccess) {
        CLog::log.LogMessage("%s : WriteRequest failed with error 0x%x\n", kBeginSignature, Hex(result));
        return result;
    }
    bootloader::Response response;
    // The response record may still hold an older answer, so it is read until sequence and command
    // both match. A failed read ends the wait at once, unlike in EndUpdate.
    for (int poll = 0; poll < kStartPolls; ++poll) {
        result = ReadResponse(response);
        if (result != kIOReturnSuccess) {
            CLog::log.LogMessage("%s : ReadResponse failed with error 0x%x\n", kBeginSignature, Hex(result));
            return result;
        }
        if (bootloader::Answers(response, request)) {
            // Each start overwrites this, so the download uses the block size from the second
            // answer.
            mMaxBlockSize = response.resultA;
            CLog::log.LogMessage("%s : Got response to request!! Maximum block size = %d\n", kBeginSignature,
                                 static_cast<int>(response.resultA));
            return kIOReturnSuccess;
        }
        CLog::log.LogMessage("%s : no response yet...\n", kBeginSignature);
        Sleep(kStartPollMs);
    }
    CLog::log.LogMessage("%s : TIMEOUT\n", kBeginSignature);
    return kIOReturnTimeout;
}

IOReturn MacDownloader::SendBlock(uint32_t blockNumber, uint32_t offset, const void* data, uint32_t length)
{
    // The data must be in the window before the request that names it, or the boot loader could
    // take the previous block's bytes.
    IOReturn result = WriteRequestData(data, length);
    if (result != kIOReturnSuccess)
        return result;
    bootloader::Request request = bootloader::MakeRequest(bootloader::kCmdSendBlock, {blockNumber, offset, length});
    for (int attempt = 1;; ++attempt) {
        // Every try goes out with a fresh sequence number.
        result = WriteRequest(request);
        if (result == kIOReturnSuccess)
            break;
        // Only a busy unit is tried again. The twentieth failure returns without sleeping, so
        // there are at most 19 waits, or 1.9 seconds. The data is not sent again, as it is already
        // in the window.
        if (result != kIOReturnBusy || attempt == kBlockWriteTries) {
            CLog::log.LogMessage("%s : WriteRequest returned error code 0x%x\n", kSendBlockSignature, Hex(result));
            return result;
        }
        Sleep(kBusyRetryMs);
    }
    bootloader::Response response;
    for (int poll = 0; poll < kBlockPolls; ++poll) {
        result = ReadResponse(response);
        if (result == kIOReturnBusy) {
            CLog::log.LogMessage("%s : ReadResponse - device busy...\n", kSendBlockSignature);
            continue;
        }
        if (result != kIOReturnSuccess) {
            CLog::log.LogMessage("%s : ReadResponse returned error code 0x%x\n", kSendBlockSignature, Hex(result));
            return result;
        }
        // Still the answer to an earlier request, so wait a moment and read again.
        if (!bootloader::Answers(response, request)) {
            Sleep(kBlockPollMs);
            continue;
        }
        // For this command resultA is the block number, where a start response has the block size.
        // An answer naming another block means the two sides disagree, so the block counts as
        // failed.
        if (response.resultA == blockNumber)
            return kIOReturnSuccess;
        CLog::log.LogMessage("%s : sequence number mismatch in response\n", kSendBlockSignature);
        return kIOReturnError;
    }
    return kIOReturnTimeout;
}

IOReturn MacDownloader::EndUpdate()
{
    bootloader::Request request = bootloader::MakeRequest(bootloader::kCmdEndUpdate, {});
    IOReturn result = WriteRequest(request);
    if (result != kIOReturnSuccess) {
        CLog::log.LogMessage("%s : WriteRequest failed with error 0x%x\n", kEndSignature, Hex(result));
        return result;
    }
    // The boot loader gets 4 seconds before the first poll, and each poll sleeps first, so a
    // missing answer takes about 14 seconds plus the reads.
    Sleep(kEndSettleMs);
    bootloader::Response response;
    for (int poll = 0; poll < kEndPolls; ++poll) {
        Sleep(kEndPollMs);
        result = ReadResponse(response);
        // A failed read uses up one poll but does not end the wait; if none succeeds, the result
        // is a timeout.
        if (result != kIOReturnSuccess) {
            CLog::log.LogMessage("%s : ReadResponse failed with error 0x%x\n", kEndSignature, Hex(result));
            continue;
        }
        if (!bootloader::Answers(response, request)) {
            CLog::log.LogMessage("%s : no response yet...\n", kEndSignature);
            continue;
        }
        CLog::log.LogMessage("%s : Got response to request!\n", kEndSignature);
        // A matching answer only shows that the request was handled; a negative status in it says
        // the download failed.
        if (response.statusB < 0) {
            CLog::log.LogMessage("%s : download failed (0x%x)\n", kEndSignature,
                                 static_cast<unsigned>(response.statusB));
            return kIOReturnError;
        }
        return kIOReturnSuccess;
    }
    CLog::log.LogMessage("%s : TIMEOUT\n", kEndSignature);
    return kIOReturnTimeout;
}

IOReturn MacDownloader::RestoreNormalOperation()
{
    bootloader::Request request = bootloader::MakeRequest(bootloader::kCmdRestoreNormalOperation, {0});
    // No response is read, so the result only says whether the request was written. The wait
    // follows either way.
    const IOReturn result = WriteRequest(request);
    Sleep(kRestoreSettleMs);
    return result;
}

SWDownloadError MacDownloader::DownloadBCDOver1394()
{
    // Without an image there is nothing to load: leave the unit's firmware running.
    if (mImage.size() < firmware::kHeaderSize) {
        CLog::log.LogMessage("%s : no firmware image\n", kDownloadSignature);
        return kSWDownloadStartFailed;
    }
    Report(0, 0);
    // Has to succeed before any start request, as those are meant for the boot loader and not for
    // the running application.
    if (Reset(bootloader::kResetHaltInBootLoader) != kIOReturnSuccess)
        return kSWDownloadStartFailed;

    Report(0, 1);
    Report(1, 0);
    // The second start goes out only after the first was answered, and both must succeed before
    // data is sent.
    IOReturn result = BeginUpdate(1);
    if (result == kIOReturnSuccess)
        result = BeginUpdate(3);
    // A block size of 0 would never finish the image; one beyond the data window would overwrite
    // the response record.
    if (result == kIOReturnSuccess && (mMaxBlockSize == 0 || mMaxBlockSize > bootloader::kRequestDataWindow)) {
        CLog::log.LogMessage("%s : unusable maximum block size %u\n", kDownloadSignature, mMaxBlockSize);
        result = kIOReturnError;
    }
    if (result != kIOReturnSuccess) {
        std::puts("Download aborted, start download failed.");
        // No block has been sent yet, so the unit is asked to go back to normal operation.
        RestoreNormalOperation();
        return kSWDownloadStartFailed;
    }

    Report(1, 1);
    Report(2, 0);
    const uint32_t size = mImageSize.load();
    uint32_t sent = 0;
    for (uint32_t block = 0; sent < size; ++block) {
        // The last block takes what is left: 1000 bytes with a maximum of 512 go as block 0 at
        // offset 0 with 512 bytes and block 1 at offset 512 with 488.
        const uint32_t length = std::min(size - sent, mMaxBlockSize);
        result = SendBlock(block, sent, mImage.data() + sent, length);
        if (result != kIOReturnSuccess) {
            CLog::log.LogMessage("%s : SendBlock returned error 0x%x\n", kDownloadSignature, Hex(result));
            // The end request alone, no restore: the boot loader keeps the half-written image and stays
            // ready to take a new download.
            EndUpdate();
            return kSWDownloadBlockFailed;
        }
        sent += length;
        // The value is the number of bytes sent so far, so the last report of this stage equals
        // the image size.
        Report(2, sent);
    }

    Report(3, 0);
    result = EndUpdate();
    // A failed end, unlike a failed block, is followed by the restore request.
    if (result != kIOReturnSuccess) {
        std::printf("End Update with Error 0x%x\n", Hex(result));
        RestoreNormalOperation();
        return kSWDownloadEndFailed;
    }

    Report(3, 1);
    Report(4, 0);
    // The end request does not start the new firmware; this reset does, and it also checks that
    // the unit left the boot loader.
    if (Reset(bootloader::kResetStartApplication) != kIOReturnSuccess)
        return kSWDownloadStartFailed;
    Report(4, 1);
    // Only a complete download closes the unit here. The error returns above leave it open, for
    // CloseAndDeAuthorize or the destructor to release.
    Close();
    return kSWDownloadSuccess;
}

void MacDownloader::Report(unsigned long stage, unsigned long value)
{
    // Runs on the thread that called the download, so a slow callback delays the next transfer.
    if (mProgressCallback)
        mProgressCallback(mProgressContext, stage, value);
}

void MacDownloader::Sleep(uint64_t ms)
{
    platform::GetClock().SleepMs(ms);
}

IDownloader& GetDownloader()
{
    // Built on the first call and shared by all callers; at normal program exit its destructor
    // closes the unit and loads the drivers again.
    static MacDownloader downloader;
    return downloader;
}
