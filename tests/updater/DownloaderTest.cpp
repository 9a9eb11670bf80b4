/*
 * Runs whole firmware updates with MacDownloader against a simulated unit, bus, clock and driver
 * control, and compares the requests, waits, progress reports and log lines. An update halts the
 * unit in its boot loader, sends two start requests, sends the image in blocks, ends the update,
 * starts the new firmware and closes the unit. Faults are set on the unit before the run, and each
 * one must lead to its own result and follow-up requests. The unit, clock and log live in the
 * fixture, so tests that loop over cases put them back after each.
 */
#include "sim/SimDriverControl.h"
#include "updater/MacDownloader.h"

#include "UpdaterFixture.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

using platform::sim::SimBootTransfer;
using Reports = std::vector<std::pair<unsigned long, unsigned long>>;

namespace {

constexpr uint32_t kImageVersion = 0x01050000;
// Two and a half blocks of the second start's size.
constexpr uint32_t kFirstBlockSize = 0x1000;
constexpr uint32_t kBlockSize = 0x3000;
constexpr size_t kImageSize = 0x7800;

const char* const kReset = "IOReturn MacDownloader::Reset(BCOFWDL_RESET_TYPE)";
const char* const kBegin = "IOReturn MacDownloader::BeginUpdate(unsigned int)";
const char* const kSendBlock = "IOReturn MacDownloader::SendBlock(UInt32, UInt32, void*, UInt32)";
const char* const kEnd = "IOReturn MacDownloader::EndUpdate()";
const char* const kDownload = "virtual SWDownloadError MacDownloader::DownloadBCDOver1394()";

// Builds the log line as the downloader writes it: the method's signature, a colon and the
// message. The signature strings above must match the logged text exactly.
std::string Line(const char* signature, const char* rest)
{
    return std::string(signature) + " : " + rest;
}

// The context pointer is the Reports vector that Run hands over, so each progress call becomes one
// pair of stage and value.
void RecordReport(void* context, unsigned long stage, unsigned long value)
{
    static_cast<Reports*>(context)->emplace_back(stage, value);
}

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

size_t Count(const std::vector<uint64_t>& sleeps, uint64_t ms)
{
    return static_cast<size_t>(std::count(sleeps.begin(), sleeps.end(), ms));
}

} // namespace

class Download : public SimWorld {
protected:
    // Opens the unit and hands over an image; `edit` may change the image first.
    void Prepare(size_t size = kImageSize, const std::function<void(std::vector<uint8_t>&)>& edit = {})
    {
        image = platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, kImageVersion, size);
        if (edit)
            edit(image);
        ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
        unsigned long version = 0;
        ASSERT_EQ(downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &version), kSWDownloadSuccess);
        // Opening the unit makes traffic, waits and driver calls of its own. They are dropped here
        // so that a test sees only what the update does.
        unit->ClearTrace();
        clock.Forget();
        drivers.ClearCalls();
        CLog::log.Clear();
    }

    // The callback is set here and not in Prepare, so a test can call DownloadBCDOver1394 directly
    // to run without one.
    SWDownloadError Run()
    {
        downloader.mProgressCallback = &RecordReport;
        downloader.mProgressContext = &reports;
        return downloader.DownloadBCDOver1394();
    }

    // Runs with the unit failing transfers that `fail` picks: the n-th such transfer (from 1) is
    // passed its count.
    void FailWhere(std::function<bool(const SimBootTransfer&)> pick, std::function<IOReturn(int)> answer)
    {
        // The fault function outlives this call and may be copied, so the count is shared through
        // a pointer and not captured by value.
        auto count = std::make_shared<int>(0);
        // Only transfers that the pick accepts are counted: with a pick for block requests, n == 2
        // means the second block request, whatever other traffic lies between.
        unit->SetFault([=](const SimBootTransfer& t) { return pick(t) ? answer(++*count) : kIOReturnSuccess; });
    }

    static bool IsRequest(const SimBootTransfer& t, uint8_t command)
    {
        // Byte 6 of a request record is the command. The size is tested first so that a short
        // write is not indexed past its end.
        return t.kind == SimBootTransfer::Write && t.addressLo == bootloader::kRequestAddress && t.bytes.size() > 6 &&
               t.bytes[6] == command;
    }

    std::vector<uint8_t> image;
    Reports reports;
    MacDownloader downloader;
};

TEST_F(Download, AGoodUpdateMakesExactlyThisTraffic)
{
    // One size for each start request: the first answer offers 0x1000 and the second 0x3000. The
    // blocks below are cut to the second.
    unit->SetMaxBlockSizes({kFirstBlockSize, kBlockSize});
    Prepare();
    EXPECT_EQ(downloader.GetHardwareModelID(), 0x13u);
    EXPECT_EQ(downloader.GetDeviceSoftwareVersion(), platform::sim::kSimDefaultFirmwareVersion);

    ASSERT_EQ(Run(), kSWDownloadSuccess);

    auto word = [this](size_t offset) { return bootloader::ReadLe32(&image[offset]); };
    // The two starts carry the same model, size and version but differ in their first operand and
    // in the last three.
    const std::vector<uint32_t> firstStart = {0, 0x13, 0x7800, word(0x10), 0x00010000, 0x00000100, kImageVersion,
                                              0x00000020, 0x10000000, 0x00400000};
    const std::vector<uint32_t> secondStart = {1, 0x13, 0x7800, word(0x10), 0x00010000, 0x00000100, kImageVersion,
                                               0, 0x10400000, 0x00040000};
    // Every good read of the boot-information block starts the numbering again at 1.
    const std::vector<std::tuple<uint16_t, uint8_t, std::vector<uint32_t>>> expected = {
        {1, 2, {1}},
        {1, 4, firstStart},
        {2, 4, secondStart},
        {3, 5, {0, 0, 0x3000}},
        {4, 5, {1, 0x3000, 0x3000}},
        {5, 5, {2, 0x6000, 0x1800}},
        {6, 6, {}},
        {7, 2, {0}},
    };
    const auto requests = Requests();
    // The size is asserted first because the loop indexes the requests by the expected count.
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].sequence, std::get<0>(expected[i])) << "request " << i;
        EXPECT_EQ(requests[i].command, std::get<1>(expected[i])) << "request " << i;
        EXPECT_EQ(requests[i].operands, std::get<2>(expected[i])) << "request " << i;
    }

    // Each block's data goes just behind the request record, before its request.
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const SimBootTransfer& t : unit->Trace()) {
        if (t.kind == SimBootTransfer::Write)
            writes.emplace_back(t.addressLo, t.length);
    }
    // Eight request records and three data writes. The last block writes only the 0x1800 bytes
    // that remain and is not padded to the block size.
    const std::vector<std::pair<uint32_t, uint32_t>> expectedWrites = {
        {0xC8021000, 64}, {0xC8021000, 64}, {0xC8021000, 64}, {0xC8021040, 0x3000}, {0xC8021000, 64},
        {0xC8021040, 0x3000}, {0xC8021000, 64}, {0xC8021040, 0x1800}, {0xC8021000, 64}, {0xC8021000, 64},
        {0xC8021000, 64},
    };
    EXPECT_EQ(writes, expectedWrites);

    // Stages 0, 1, 3 and 4 report 0 when they begin and 1 when they succeed, for the halt, the
    // starts, the end and the restart. Stage 2 reports the bytes sent so far. After a failure the
    // last report is therefore that of the stage that did not finish.
    const Reports expectedReports = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 0x3000}, {2, 0x6000},
                                     {2, 0x7800}, {3, 0}, {3, 1}, {4, 0}, {4, 1}};
    EXPECT_EQ(reports, expectedReports);

    // Halt, end, start, then the closing: device, then the drivers' reload.
    const std::vector<uint64_t> expectedSleeps = {2000, 4000, 500, 2000, 1000, 1000, 1000, 2000, 2000};
    // The waits add up to 15.5 s: 2 s for the halt, 4.5 s for the end, 2 s for the restart and 7 s
    // for closing. A 1 ms or 500 ms wait more would mean an answer was not there at the expected
    // poll.
    EXPECT_EQ(clock.SleepsMs(), expectedSleeps);

    using Call = platform::sim::SimDriverControl::Call;
    const std::vector<Call> expectedCalls = {
        {Call::Load, platform::FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::Plain},
        {Call::Load, platform::FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::StartMatching},
        {Call::Load, platform::FireWireAudioDriver::MLanAudio, platform::DriverLoadMode::Plain},
    };
    EXPECT_EQ(drivers.Calls(), expectedCalls);
    // A successful update closes the unit itself. After a failed block or restart it is still open
    // and closing is left to the caller.
    EXPECT_FALSE(downloader.IsOpen());

    const std::vector<std::string> expectedLog = {
        Line(kReset, "Enter\n"),
        Line(kReset, "returning 0x0\n"),
        Line(kBegin, "Got response to request!! Maximum block size = 4096\n"),
        Line(kBegin, "Got response to request!! Maximum block size = 12288\n"),
        Line(kEnd, "Got response to request!\n"),
        Line(kReset, "Enter\n"),
        Line(kReset, "returning 0x0\n"),
    };
    // Good blocks leave no lines, so the log of a clean update does not grow with the image.
    EXPECT_EQ(CLog::log.Lines(), expectedLog);

    EXPECT_EQ(unit->FirmwareStore(), image);
    EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
    EXPECT_FALSE(unit->InBootLoader());

    // The caller's close afterwards finds nothing left to do.
    clock.Forget();
    drivers.ClearCalls();
    // The close still returns true although the unit is closed already, and it neither waits nor
    // loads drivers again.
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_TRUE(clock.SleepsMs().empty());
    EXPECT_TRUE(drivers.Calls().empty());
}

TEST_F(Download, TheFirstRequestRecordIsLaidOutByteForByte)
{
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    const std::vector<SimBootTransfer> trace = unit->Trace();
    // The first transfer to the request address is the halt request; the reads before it go to
    // other addresses.
    auto request = std::find_if(trace.begin(), trace.end(),
                                [](const SimBootTransfer& t) { return t.addressLo == 0xC8021000; });
    ASSERT_NE(request, trace.end());
    std::vector<uint8_t> expected(64, 0);
    // Little-endian fields: protocol word 0x00020001, sequence number 1, command 2, one operand,
    // and that operand with the value 1. The other 52 bytes stay zero.
    const uint8_t head[12] = {0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(request->bytes, expected);
}

TEST_F(Download, ImagesAreSplitIntoBlocksOfTheOfferedSize)
{
    struct Case {
        size_t size;
        uint32_t blockSize;
        std::vector<std::vector<uint32_t>> blocks;  // number, offset, length
    } cases[] = {
        {0x3000, 0x3000, {{0, 0, 0x3000}}},
        {0x7800, 0x3000, {{0, 0, 0x3000}, {1, 0x3000, 0x3000}, {2, 0x6000, 0x1800}}},
        {0x61, 0x60, {{0, 0, 0x60}, {1, 0x60, 1}}},
        {0x7FC0, 0x7FC0, {{0, 0, 0x7FC0}}},  // the largest block the data window holds
    };
    // The same fixture and downloader serve every row, so the size offered and the reports are set
    // anew each time. For 0x61 bytes in blocks of 0x60, the second block starts at offset 0x60 and
    // is one byte long.
    for (const Case& c : cases) {
        unit->SetMaxBlockSizes({c.blockSize});
        reports.clear();
        Prepare(c.size);
        ASSERT_EQ(Run(), kSWDownloadSuccess) << c.size;
        std::vector<std::vector<uint32_t>> blocks;
        for (const auto& r : Requests()) {
            if (r.command == bootloader::kCmdSendBlock)
                blocks.push_back(r.operands);
        }
        EXPECT_EQ(blocks, c.blocks) << c.size;
        // The last block's report is followed by the end request's.
        auto last = std::find(reports.begin(), reports.end(), std::make_pair(3ul, 0ul));
        ASSERT_NE(last, reports.begin());
        // The report just before the end stage must equal the image size, also when the last block
        // is short.
        EXPECT_EQ(*(last - 1), std::make_pair(2ul, static_cast<unsigned long>(c.size)));
    }
}

// The boot loader would refuse the start requests only after the unit was halted in it.
TEST_F(Download, ABadHeaderVersionIsRefusedBeforeTheUnitIsTouched)
{
    // Prepare is not used here because it asserts that the image is accepted.
    image = platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, kImageVersion, kImageSize);
    bootloader::WriteLe32(&image[0x28], 2);
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    unit->ClearTrace();
    CLog::log.Clear();
    unsigned long version = 0;
    EXPECT_EQ(downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &version), kSWDownloadBadImage);
    // The version is handed out even though the image is refused.
    EXPECT_EQ(version, kImageVersion);
    // A refused image must not be kept for the download: the run fails without sending a single
    // command.
    EXPECT_EQ(Run(), kSWDownloadStartFailed);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(unit->InBootLoader());
    EXPECT_TRUE(unit->FirmwareStore().empty());
}

// The offered size becomes the step through the image, so 0 would never advance, and anything
// above 0x7FC0 does not fit the data window. 0x7FC1 is 32705, one byte too many.
TEST_F(Download, UnusableBlockSizesAreAFailedStart)
{
    struct Case {
        uint32_t offered;
        const char* line;
    } cases[] = {
        {0, "unusable maximum block size 0\n"},
        {0x7FC1, "unusable maximum block size 32705\n"},
        {0xFFFFFFFF, "unusable maximum block size 4294967295\n"},
    };
    for (const Case& c : cases) {
        // The first start gets a usable size, so the failure comes with the second. That is why
        // two start requests are expected before the restore.
        unit->SetMaxBlockSizes({0x1000, c.offered});
        Prepare();
        testing::internal::CaptureStdout();
        EXPECT_EQ(Run(), kSWDownloadStartFailed) << c.offered;
        testing::internal::GetCapturedStdout();
        const std::vector<uint8_t> expected = {bootloader::kCmdReset, bootloader::kCmdBeginUpdate,
                                               bootloader::kCmdBeginUpdate, bootloader::kCmdRestoreNormalOperation};
        EXPECT_EQ(Commands(), expected) << c.offered;
        EXPECT_EQ(Count(CLog::log.Lines(), Line(kDownload, c.line)), 1u) << c.offered;
    }
}

// The request is sent once and then only its answer is polled, 20 times with 500 ms waits, about
// 10 s in all. The unit has been halted by then, so the restore request must follow.
TEST_F(Download, AStartRequestThatIsNeverAnsweredTimesOutAfterTwentyPolls)
{
    unit->SetSilent(bootloader::kCmdBeginUpdate, true);
    Prepare();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(), kSWDownloadStartFailed);
    testing::internal::GetCapturedStdout();
    const auto lines = CLog::log.Lines();
    EXPECT_EQ(Count(lines, Line(kBegin, "no response yet...\n")), 20u);
    EXPECT_EQ(Count(lines, Line(kBegin, "TIMEOUT\n")), 1u);
    EXPECT_EQ(Count(clock.SleepsMs(), 500), 20u);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{bootloader::kCmdReset, bootloader::kCmdBeginUpdate,
                                                bootloader::kCmdRestoreNormalOperation}));
}

TEST_F(Download, ASlowStartAnswerIsPolledEveryHalfSecond)
{
    unit->SetResponseLatencyUs(bootloader::kCmdBeginUpdate, 1'200'000);
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    // Each start: read at once, then after 0.5 s and 1 s still nothing, found after 1.5 s.
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kBegin, "no response yet...\n")), 6u);
    EXPECT_EQ(Count(clock.SleepsMs(), 500), 6u + 1u) << "plus the end request's first poll";
}

TEST_F(Download, TheEndRequestRejectingTheImageRestoresNormalOperation)
{
    unit->SetRejectImage(true);
    Prepare();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(), kSWDownloadEndFailed);
    // Standard output shows the error returned by EndUpdate, while the log line below shows the
    // status the unit sent, -1 printed as 0xffffffff.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "End Update with Error 0xe00002bc\n");
    const auto lines = CLog::log.Lines();
    EXPECT_EQ(Count(lines, Line(kEnd, "download failed (0xffffffff)\n")), 1u);
    const std::vector<uint8_t> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], bootloader::kCmdEndUpdate);
    EXPECT_EQ(commands.back(), bootloader::kCmdRestoreNormalOperation);
    // The end stage was begun but never reported as done.
    EXPECT_EQ(reports.back(), std::make_pair(3ul, 0ul));
    EXPECT_EQ(unit->FirmwareVersion(), platform::sim::kSimDefaultFirmwareVersion);
    // The version file must not appear for a rejected image, as the next session would read its
    // version from there.
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/unit/firmware-version"));
}

TEST_F(Download, AnImageDamagedBeforeHandingOverIsRejectedByTheUnit)
{
    // Flips one bit at offset 0x1000. Opening still accepts the image, as Prepare asserts, so the
    // damage is found only when the unit answers the end request.
    Prepare(kImageSize, [](std::vector<uint8_t>& bytes) { bytes[0x1000] ^= 0x01; });
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(), kSWDownloadEndFailed);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(unit->FirmwareStore().empty());
}

TEST_F(Download, AnEndRequestNeverAnsweredTimesOut)
{
    unit->SetSilent(bootloader::kCmdEndUpdate, true);
    Prepare();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(), kSWDownloadEndFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "End Update with Error 0xe00002d6\n");
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kEnd, "no response yet...\n")), 20u);
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kEnd, "TIMEOUT\n")), 1u);
    // The 4 s wait comes once, before the first poll; the 20 polls after it are 500 ms apart.
    EXPECT_EQ(Count(clock.SleepsMs(), 4000), 1u);
    EXPECT_EQ(Count(clock.SleepsMs(), 500), 20u);
}

// The unit holds half an image: it stays in its boot loader, which can take a new download.
TEST_F(Download, AFaultWritingBlockDataEndsTheUpdateWithTheEndRequestAlone)
{
    unit->SetMaxBlockSizes({kBlockSize});
    // Picks the data writes, so n == 2 is the data of block 1. Data goes before its request, which
    // is why only the request for block 0 appears in the commands below.
    FailWhere([](const SimBootTransfer& t) { return t.addressLo == bootloader::kRequestDataAddress; },
              [](int n) { return n == 2 ? kIOReturnError : kIOReturnSuccess; });
    Prepare();
    EXPECT_EQ(Run(), kSWDownloadBlockFailed);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{bootloader::kCmdReset, bootloader::kCmdBeginUpdate,
                                                bootloader::kCmdBeginUpdate, bootloader::kCmdSendBlock,
                                                bootloader::kCmdEndUpdate}));
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kDownload, "SendBlock returned error 0xe00002bc\n")), 1u);
    // Progress stays at the one block that arrived, 0x3000 bytes.
    EXPECT_EQ(reports.back(), std::make_pair(2ul, static_cast<unsigned long>(kBlockSize)));
    // No restore request is sent in this case, so the unit remains in its boot loader with its old
    // version.
    EXPECT_TRUE(unit->InBootLoader());
    EXPECT_EQ(unit->FirmwareVersion(), platform::sim::kSimDefaultFirmwareVersion);
    EXPECT_TRUE(downloader.IsOpen()) << "the caller closes";
}

// What follows each failure, in the boot loader's own terms: the command codes, results and standard
// output lines of the download's table, written out here rather than taken from the program's names.
TEST_F(Download, EachFailureIsFollowedByItsOwnRequestsAndResult)
{
    // Written as plain numbers so that a changed constant in the program makes this test fail
    // instead of changing along with it.
    constexpr uint8_t kResetCode = 2, kStartCode = 4, kBlockCode = 5, kEndCode = 6, kRestoreCode = 0x11;
    const std::string kStartAborted = "Download aborted, start download failed.\n";
    struct Case {
        const char* name;
        std::function<void()> script;
        uint8_t failing;                    // the command whose last request failed
        std::vector<std::pair<uint8_t, std::vector<uint32_t>>> after;   // requests written after it
        int result;
        std::string out;                    // standard output
    } cases[] = {
        {"halt", [this] { unit->SetHaltFails(true); }, kResetCode, {}, 2, ""},
        {"start request", [this] { unit->SetSilent(bootloader::kCmdBeginUpdate, true); }, kStartCode,
         {{kRestoreCode, {0}}}, 2, kStartAborted},
        // The first start request is answered; the second cannot be written.
        {"second start request",
         [this] {
             FailWhere([](const SimBootTransfer& t) { return IsRequest(t, bootloader::kCmdBeginUpdate); },
                       [](int n) { return n == 2 ? kIOReturnError : kIOReturnSuccess; });
         },
         kStartCode, {{kRestoreCode, {0}}}, 2, kStartAborted},
        {"block",
         [this] {
             // Here the second block request itself cannot be written, although its data has
             // arrived. The end request follows alone, without a restore.
             FailWhere([](const SimBootTransfer& t) { return IsRequest(t, bootloader::kCmdSendBlock); },
                       [](int n) { return n == 2 ? kIOReturnError : kIOReturnSuccess; });
         },
         kBlockCode, {{kEndCode, {}}}, 9, ""},
        {"end", [this] { unit->SetRejectImage(true); }, kEndCode, {{kRestoreCode, {0}}}, 3,
         "End Update with Error 0xe00002bc\n"},
        {"start of the application", [this] { unit->SetStartFails(true); }, kResetCode, {}, 2, ""},
    };
    for (const Case& c : cases) {
        unit->SetMaxBlockSizes({kBlockSize});
        c.script();
        Prepare();
        testing::internal::CaptureStdout();
        EXPECT_EQ(static_cast<int>(Run()), c.result) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
        const auto requests = Requests();
        // Searches from the back for the last request with the failing code. This matters for the
        // reset code, which is sent once to halt the unit and again to start the application: the
        // second one is the failure in the last case.
        auto failed = std::find_if(requests.rbegin(), requests.rend(),
                                   [&](const SeenRequest& r) { return r.command == c.failing; });
        ASSERT_NE(failed, requests.rend()) << c.name;
        std::vector<std::pair<uint8_t, std::vector<uint32_t>>> after;
        // The base of a reverse iterator points to the element after the one found, so this loop
        // collects exactly the requests that followed the failed one.
        for (auto r = failed.base(); r != requests.end(); ++r)
            after.emplace_back(r->command, r->operands);
        EXPECT_EQ(after, c.after) << c.name;

        // The unit is shared by all cases. Each switch is put back whether or not this case used
        // it, so that a fault cannot reach the next one.
        unit->SetHaltFails(false);
        unit->SetSilent(bootloader::kCmdBeginUpdate, false);
        unit->SetFault(nullptr);
        unit->SetRejectImage(false);
        unit->SetStartFails(false);
        downloader.Close();
        clock.Advance(20'000'000);  // until the unit is back on the bus
    }
}

TEST_F(Download, BusyBlockRequestsAreRetriedWithFreshSequenceNumbers)
{
    unit->SetMaxBlockSizes({kBlockSize});
    // The first three attempts are refused as busy and the fourth is accepted, all for block 0.
    FailWhere([](const SimBootTransfer& t) { return IsRequest(t, bootloader::kCmdSendBlock); },
              [](int n) { return n <= 3 ? kIOReturnBusy : kIOReturnSuccess; });
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    std::vector<std::pair<uint16_t, IOReturn>> blockWrites;
    for (const auto& r : Requests()) {
        if (r.command == bootloader::kCmdSendBlock)
            blockWrites.emplace_back(r.sequence, r.result);
    }
    // The two starts used numbers 1 and 2. Each attempt takes a new number, so block 0 is accepted
    // as 6 and the next blocks go on with 7 and 8. Reusing a number would make the answers to
    // different attempts look alike.
    const std::vector<std::pair<uint16_t, IOReturn>> expected = {
        {3, kIOReturnBusy}, {4, kIOReturnBusy}, {5, kIOReturnBusy}, {6, kIOReturnSuccess},
        {7, kIOReturnSuccess}, {8, kIOReturnSuccess}};
    EXPECT_EQ(blockWrites, expected);
    // One 100 ms wait follows each busy attempt.
    EXPECT_EQ(Count(clock.SleepsMs(), 100), 3u);
    EXPECT_EQ(unit->FirmwareStore(), image);
}

TEST_F(Download, ABlockRequestBusyTwentyTimesFails)
{
    FailWhere([](const SimBootTransfer& t) { return IsRequest(t, bootloader::kCmdSendBlock); },
              [](int) { return kIOReturnBusy; });
    Prepare();
    EXPECT_EQ(Run(), kSWDownloadBlockFailed);
    // Twenty attempts have nineteen waits between them; after the last one the busy code is
    // returned at once.
    EXPECT_EQ(Count(clock.SleepsMs(), 100), 19u);
    const auto lines = CLog::log.Lines();
    EXPECT_EQ(Count(lines, Line(kSendBlock, "WriteRequest returned error code 0xe0008014\n")), 1u);
    EXPECT_EQ(Count(lines, Line(kDownload, "SendBlock returned error 0xe0008014\n")), 1u);
}

TEST_F(Download, BlockResponsesArePolled)
{
    struct Case {
        const char* name;
        std::function<void(platform::sim::SimBootLoader&)> script;
        SWDownloadError result;
        size_t pollWaits;  // 1 ms waits between reads
        std::vector<std::string> lines;
    } cases[] = {
        {"slow answers: the previous block's answer is no answer",
         [](auto& u) { u.SetResponseLatencyUs(bootloader::kCmdSendBlock, 2500); }, kSWDownloadSuccess, 9, {}},
        {"answers echoing the previous sequence number", [](auto& u) { u.SetStaleEcho(bootloader::kCmdSendBlock, true); },
         kSWDownloadBlockFailed, 20, {Line(kDownload, "SendBlock returned error 0xe00002d6\n")}},
        {"an answer for another block", [](auto& u) { u.SetMisnumberedBlock(1); }, kSWDownloadBlockFailed, 0,
         {Line(kSendBlock, "sequence number mismatch in response\n"),
          Line(kDownload, "SendBlock returned error 0xe00002bc\n")}},
    };
    // With 0x3000 per block the image makes three blocks. An answer after 2.5 ms is missed at 0, 1
    // and 2 ms and found at 3 ms, so each block waits three times and the total is 9. A stale
    // number is polled 20 times until the timeout, while an answer naming another block fails
    // without waiting.
    for (const Case& c : cases) {
        unit->SetMaxBlockSizes({kBlockSize});
        c.script(*unit);
        Prepare();
        EXPECT_EQ(Run(), c.result) << c.name;
        EXPECT_EQ(Count(clock.SleepsMs(), 1), c.pollWaits) << c.name;
        for (const std::string& line : c.lines)
            EXPECT_EQ(Count(CLog::log.Lines(), line), 1u) << c.name << ": " << line;
        // Sets the unit's answers back to normal and closes it, because Prepare opens it again for
        // the next case.
        unit->SetResponseLatencyUs(bootloader::kCmdSendBlock, 0);
        unit->SetStaleEcho(bootloader::kCmdSendBlock, false);
        unit->SetMisnumberedBlock(std::nullopt);
        downloader.Close();
    }
}

TEST_F(Download, BusyResponseReadsAreReadAgainAtOnce)
{
    // The first two response reads belong to the start requests, so reads 3 and 4 are those for
    // block 0. Busy reads are logged and repeated without the 1 ms wait that a missing answer
    // gets.
    FailWhere([](const SimBootTransfer& t) { return t.kind == SimBootTransfer::Read && t.addressLo == bootloader::kResponseAddress; },
              [](int n) { return n == 3 || n == 4 ? kIOReturnBusy : kIOReturnSuccess; });
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kSendBlock, "ReadResponse - device busy...\n")), 2u);
    EXPECT_EQ(Count(clock.SleepsMs(), 1), 0u);
}

TEST_F(Download, AFailedResponseReadEndsTheBlock)
{
    // The third response read is the one for block 0. An error other than busy is not retried,
    // even if its code is that of a timeout.
    FailWhere([](const SimBootTransfer& t) { return t.kind == SimBootTransfer::Read && t.addressLo == bootloader::kResponseAddress; },
              [](int n) { return n == 3 ? kIOReturnTimeout : kIOReturnSuccess; });
    Prepare();
    EXPECT_EQ(Run(), kSWDownloadBlockFailed);
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kSendBlock, "ReadResponse returned error code 0xe00002d6\n")), 1u);
}

TEST_F(Download, ResetFailures)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        std::vector<uint8_t> commands;
        std::vector<std::string> lines;
        std::vector<uint64_t> firstSleeps;
    } cases[] = {
        {"the unit stays in its firmware", [this] { unit->SetHaltFails(true); },
         {bootloader::kCmdReset},
         {Line(kReset, "Enter\n"), Line(kReset, "could not halt in bootloader mode\n")},
         {2000}},
        {"the unit stays off the bus", [this] { unit->SetResetUnavailableUs(15'000'000); },
         {bootloader::kCmdReset},
         {Line(kReset, "Enter\n"), Line(kReset, "GetHardwareBCDInfo() returned error 0xe00002d6\n")},
         {2000, 500, 500, 500}},
        {"the reset request cannot be written",
         [this] {
             // The request still appears in the commands because the trace records refused writes
             // too. No wait follows, since the unit was never told to reset.
             FailWhere([](const SimBootTransfer& x) { return IsRequest(x, bootloader::kCmdReset); },
                         [](int) { return kIOReturnError; });
         },
         {bootloader::kCmdReset},
         {Line(kReset, "Enter\n"), Line(kReset, "WriteRequest returned error 0xe00002bc\n")},
         {}},
    };
    for (const Case& c : cases) {
        c.script();
        Prepare();
        EXPECT_EQ(Run(), kSWDownloadStartFailed) << c.name;
        EXPECT_EQ(Commands(), c.commands) << c.name;
        EXPECT_EQ(CLog::log.Lines(), c.lines) << c.name;
        const auto sleeps = clock.SleepsMs();
        // Only the first waits are compared, as later ones depend on how long polling goes on. The
        // size is checked first because std::equal reads as many elements as the expected list
        // has.
        ASSERT_GE(sleeps.size(), c.firstSleeps.size()) << c.name;
        EXPECT_TRUE(std::equal(c.firstSleeps.begin(), c.firstSleeps.end(), sleeps.begin())) << c.name;
        unit->SetHaltFails(false);
        unit->SetResetUnavailableUs(platform::sim::kSimDefaultResetUs);
        unit->SetFault(nullptr);
        // The unit must be closed and then given 20 s to return to the bus, longer than the 15 s
        // absence in the second case; otherwise the next Prepare could not open it.
        downloader.Close();
        clock.Advance(20'000'000);  // until the unit is back on the bus
    }
}

TEST_F(Download, TheUnitOffTheBusForAWhileIsReadAgainEveryHalfSecond)
{
    // The unit is away for 3.2 s. After the 2 s wait it is read at 2, 2.5 and 3 s without success
    // and found at 3.5 s, which gives three waits of 500 ms.
    unit->SetResetUnavailableUs(3'200'000);
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    const auto sleeps = clock.SleepsMs();
    ASSERT_GE(sleeps.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(sleeps.begin(), sleeps.begin() + 4), (std::vector<uint64_t>{2000, 500, 500, 500}));
}

TEST_F(Download, AUnitThatDoesNotStartItsFirmwareIsLeftToTheCaller)
{
    unit->SetStartFails(true);
    Prepare();
    EXPECT_EQ(Run(), kSWDownloadStartFailed);
    EXPECT_EQ(Count(CLog::log.Lines(), Line(kReset, "could not start application\n")), 1u);
    // The image was accepted before the restart failed, so the new version is in place although
    // the result is an error.
    EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
    EXPECT_EQ(reports.back(), std::make_pair(4ul, 0ul));
    const std::vector<uint8_t> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], bootloader::kCmdEndUpdate);
    // The last command is the second reset; no restore request is added after it.
    EXPECT_EQ(commands.back(), bootloader::kCmdReset);
    EXPECT_TRUE(downloader.IsOpen()) << "the caller closes";
}

TEST_F(Download, WithoutACallbackNothingIsReported)
{
    Prepare();
    // Called directly and not through Run, so no callback is set and the downloader has to cope
    // with a null one.
    EXPECT_EQ(downloader.DownloadBCDOver1394(), kSWDownloadSuccess);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
}

TEST_F(Download, NeitherAClosedUnitNorAMissingImageIsTouched)
{
    MacDownloader fresh;
    // The image is checked before the connection: with neither present, the log names only the
    // missing image.
    EXPECT_EQ(fresh.DownloadBCDOver1394(), kSWDownloadStartFailed);
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{Line(kDownload, "no firmware image\n")});

    CLog::log.Clear();
    image = platform::sim::MakeSimFirmwareImage(0x13, kImageVersion, kImageSize);
    // An image can be loaded without an open unit, and the version pointer may be null. The next
    // run then gets as far as the reset, which refuses because the device is not open.
    ASSERT_EQ(fresh.OpenBcdFile(image.data(), static_cast<long>(image.size()), nullptr), kSWDownloadSuccess);
    EXPECT_EQ(fresh.DownloadBCDOver1394(), kSWDownloadStartFailed);
    EXPECT_EQ(CLog::log.Lines(), (std::vector<std::string>{Line(kReset, "Enter\n"), Line(kReset, "device not open!\n")}));
    EXPECT_TRUE(unit->Trace().empty());
}

TEST_F(Download, TheStoredVersionIsWhatTheNextSessionReads)
{
    Prepare();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    std::ifstream in(scratch.Path() + "/unit/firmware-version", std::ios::binary);
    // The version is stored as eight hexadecimal digits and a newline.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "01050000\n");

    // A second bus with a new unit on the same folder plays the next session. The version it
    // reports can only come from what the update stored there.
    platform::sim::SimFireWireDevices nextBus;
    nextBus.AddUnit(unit->Guid(), scratch.Path() + "/unit");
    platform::ScopedFireWireDevices useNext(nextBus);
    MacDownloader next;
    ASSERT_EQ(next.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_EQ(next.GetDeviceSoftwareVersion(), kImageVersion);
}

TEST_F(Download, AFourMegabyteImageMeetsTheProtocolFloor)
{
    constexpr size_t kSize = 4u * 1024u * 1024u;
    // Keeps the 4 MiB of block data from being recorded in the trace as well.
    unit->SetTraceEnabled(false);
    Prepare(kSize);
    // Taken after Prepare, so the time spent on opening the unit is not counted. The clock is the
    // simulated one, so the waits are not really spent.
    const uint64_t before = clock.NowUs();
    ASSERT_EQ(Run(), kSWDownloadSuccess);
    EXPECT_EQ(unit->FirmwareStore().size(), kSize);
    // 256 blocks of 16 KiB; only the fixed waits remain: halt 2 s, end 4.5 s, start 2 s, close 7 s.
    EXPECT_EQ(clock.NowUs() - before, 15'500'000u);
    // Stages 0, 1, 3 and 4 report twice each, which makes 8. The block stage adds its opening 0
    // and one report for each of the 256 blocks, 265 in all.
    EXPECT_EQ(reports.size(), 8u + 1u + 256u);
}
