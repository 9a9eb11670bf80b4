/*
 * Exercises the simulated unit directly, without a bus: register, block and AV/C transfers go in,
 * and the tests check the answers, the unit's state, its files and its trace. The fixture gives
 * each test a scratch folder, a tracing unit that keeps its state there, and a virtual clock, so
 * restarts and latencies pass only when the clock is moved. Tests of persistence build a second
 * unit on the same folder, which stands for a later run of the simulation. Expected values are
 * written out as literals, so that an error in the unit's own constants cannot cancel itself out.
 */
#include "sim/SimUnit.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::sim::SimTransfer;
using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

// Register addresses written out here rather than taken from the code under test.
constexpr uint16_t kHi = 0x0001;
// Each register is one quadlet of 4 bytes, so register 84 is at 336, or 0x150.
constexpr uint32_t Lo(uint32_t coeff) { return coeff * 4; }

class SimUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane-simunit-XXXXXX";
        // mkdtemp writes the chosen name into the array, which is why the pattern is not a string
        // literal. If it fails, the fatal assertion ends SetUp and the test body does not run.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        // Built here and not in an initialiser, because Config() needs mDir.
        mUnit = std::make_unique<SimUnit>(Config());
    }
    void TearDown() override { fs::remove_all(mDir); }

    SimUnit::Config Config() const
    {
        SimUnit::Config config;
        // The subfolder is not created here, so a test can tell from its absence that the unit has
        // stored nothing. A test that plants files must create it first.
        config.stateDir = (mDir / "unit").string();
        config.trace = true;
        return config;
    }
    uint32_t Read(uint32_t coeff)
    {
        // A filler that shows up in the comparison if a read reports success without storing a
        // value.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(mUnit->ReadQuadlet(kHi, Lo(coeff), &value), kIOReturnSuccess) << coeff;
        return value;
    }
    // Hands the result back unchecked, because some tests script a failure and others write values
    // the unit ignores.
    IOReturn Write(uint32_t coeff, uint32_t value) { return mUnit->WriteQuadlet(kHi, Lo(coeff), value); }
    std::string FileText(const char* name) const
    {
        // A file that is missing or cannot be opened gives an empty string, not a failure of its
        // own.
        std::ifstream in(mDir / "unit" / name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    platform::VirtualClock mClock;
    platform::ScopedClock mScopedClock{mClock};
    fs::path mDir;
    std::unique_ptr<SimUnit> mUnit;
};

TEST_F(SimUnitTest, DefaultUnitIsAnXLAt44100)
{
    EXPECT_TRUE(mUnit->IsXL());
    EXPECT_EQ(mUnit->Guid(), 0x0C0A7E0100030A2FULL);   // serial 2607, model 3, 0x01, company 0x0A7E
    EXPECT_EQ(mUnit->NodeId(), 0xFFC1u);
    EXPECT_EQ(mUnit->RateCode(), 1);
    EXPECT_EQ(mUnit->RateHz(), 44100);
    EXPECT_EQ(Read(110), 0x7u);                        // running, locked, write OK
    EXPECT_EQ(mUnit->Name(), "Deck XL");
    EXPECT_EQ(mUnit->FirmwareVersion(), 0x01040118u);

    SimUnit::Config sl = Config();
    sl.xl = false;
    sl.serial = 7;
    SimUnit slUnit(sl);
    EXPECT_EQ(slUnit.Guid(), 0x0C0A7E0100060007ULL);
    // Word 6 is byte 24 of the boot information, the model id: 0x14 for the SL where the XL has
    // 0x13.
    EXPECT_EQ(slUnit.BootInfoWord(6), 0x14u);
}

TEST_F(SimUnitTest, DefaultStateFolderIsNamedAfterTheGuid)
{
    SimUnit::Config config;
    // Lets the default folder name be worked out without anything being stored in the real state
    // folder.
    config.persistent = false;
    SimUnit unit(config);
    const std::string suffix = "/sim/unit-0c0a7e0100030a2f/";
    // Fatal because the next line subtracts the sizes: with a shorter path the unsigned result
    // would wrap round and substr would throw. Only the end of the path is compared, as its start
    // depends on the environment.
    ASSERT_GE(unit.StateDir().size(), suffix.size());
    EXPECT_EQ(unit.StateDir().substr(unit.StateDir().size() - suffix.size()), suffix);
}

TEST_F(SimUnitTest, WithNoHomeFolderTheUnitKeepsItsStateInMemory)
{
    ScopedEnv home("HOME", nullptr);
    ScopedEnv stateHome("XDG_STATE_HOME", nullptr);
    // Removes the last source of a home folder once both variables are unset. The lookup is global
    // to the process, so the old one is put back straight after the constructor, before any
    // assertion.
    const platform::HomeLookup previous = platform::SetHomeLookup([] { return std::string(); });
    SimUnit unit{SimUnit::Config{}};
    platform::SetHomeLookup(previous);
    // The real lookup is back by now, so an empty result also shows that the folder was settled
    // during construction.
    EXPECT_EQ(unit.StateDir(), "");
    EXPECT_EQ(unit.Name(), "Deck XL");
}

TEST_F(SimUnitTest, RateWriteWithinTheBandJustChangesTheRate)
{
    int restarts = 0;
    mUnit->onRestart = [&](SimUnit&) { ++restarts; };
    // From code 1 (44100) to code 2 (48000), which belong to the same band.
    EXPECT_EQ(Write(84, 2), kIOReturnSuccess);
    EXPECT_EQ(mUnit->RateHz(), 48000);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(mUnit->IsRestarting());
    EXPECT_EQ(Read(84), 2u);
}

TEST_F(SimUnitTest, RateWriteToAnotherBandRestartsTheUnitForAWhile)
{
    int restarts = 0;
    mUnit->onRestart = [&](SimUnit& unit) {
        ++restarts;
        // The callback must find the new rate already in place.
        EXPECT_EQ(unit.RateCode(), 4);
    };
    // One second of virtual time. Since nothing else moves the clock, the unit stays away until
    // the Advance below.
    mUnit->SetRestartDurationUs(1'000'000);
    EXPECT_EQ(Write(84, 4), kIOReturnSuccess);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(mUnit->IsRestarting());
    uint32_t value = 0;
    EXPECT_EQ(mUnit->ReadQuadlet(kHi, Lo(84), &value), kIOReturnDeviceRemoved);
    EXPECT_EQ(mUnit->Open(), kIOReturnDeviceRemoved);

    // Changes the answer in the middle of a restart; it applies to the very next transfer.
    mUnit->SetRestartAnswer(kIOReturnTimeout);
    EXPECT_EQ(mUnit->ReadQuadlet(kHi, Lo(84), &value), kIOReturnTimeout);
    // Advances by exactly the restart's duration, which pins the boundary: the unit is back at
    // that instant, not one microsecond later.
    mClock.Advance(1'000'000);
    EXPECT_FALSE(mUnit->IsRestarting());
    EXPECT_EQ(Read(84), 4u);
    EXPECT_EQ(mUnit->Restarts(), 1);
}

TEST_F(SimUnitTest, ModelSwitchingSettingsRestartOnlyWhenTheyChange)
{
    struct Row {
        uint32_t coeff;
        uint32_t value;
        // The running total after this row, not the restarts this row causes.
        int restarts;
    };
    // The rows build on each other, so their order matters. Register 103 goes off, on, on, off,
    // giving 1 and then 2 restarts; 112 goes from 0 to 5 (3), stays on at 1, and goes off at 0
    // (4); rate code 7 is in another band than 1 (5).
    const Row rows[] = {
        {103, 0, 0}, {103, 1, 1}, {103, 1, 1}, {103, 2, 2},   // AC3: exactly 1 is on
        {112, 0, 2}, {112, 5, 3}, {112, 1, 3}, {112, 0, 4},   // reduced model: non-zero is on
        {84, 7, 5},  {84, 0, 5},  {84, 8, 5},                  // 0 and 8 are not codes
    };
    int restarts = 0;
    mUnit->onRestart = [&](SimUnit&) { ++restarts; };
    // With no duration the unit is back at once. Otherwise the clock, which stands still here,
    // would keep it away and the following rows would be refused.
    mUnit->SetRestartDurationUs(0);
    for (const Row& row : rows) {
        Write(row.coeff, row.value);
        EXPECT_EQ(restarts, row.restarts) << row.coeff << " := " << row.value;
    }
    // The refused codes 0 and 8 leave the last valid one in place.
    EXPECT_EQ(mUnit->RateCode(), 7);
}

TEST_F(SimUnitTest, StandaloneGuardTakesTheUnitOutOfStandalone)
{
    mUnit->SetStandalone(true);
    // Standalone adds bit 3 to the usual 0x7.
    EXPECT_EQ(Read(110), 0xFu);
    Write(114, 0x1234);
    EXPECT_TRUE(mUnit->IsStandalone());
    // The one value in this test that register 114 acts on; the write before it shows that others
    // do nothing.
    Write(114, 0x6A5C);
    EXPECT_FALSE(mUnit->IsStandalone());
    EXPECT_EQ(Read(110), 0x7u);
}

TEST_F(SimUnitTest, StatusWordReflectsRunningWriteOKAndLockFields)
{
    using UnitRegisters::LockInput;
    mUnit->SetWriteOK(false);
    mUnit->SetLockField(LockInput::SPDIF, 1);
    // Losing write OK turns 0x7 into 0x3, and an SPDIF field of 1 adds 0x100.
    EXPECT_EQ(Read(110), 0x103u);
    mUnit->SetLockField(LockInput::SPDIF, 3);
    mUnit->SetLockField(LockInput::ADAT1, 1);
    mUnit->SetLockField(LockInput::ADAT2, 2);
    mUnit->SetRunningLocked(false);
    // SPDIF 3 gives 0x300, ADAT1 1 gives 0x10000 and ADAT2 2 gives 0x02000000; the two low bits
    // went with running and locked.
    EXPECT_EQ(Read(110), 0x02010300u);
    Write(110, 0xFFFFFFFF);   // read-only
    EXPECT_EQ(Read(110), 0x02010300u);
}

TEST_F(SimUnitTest, ClockSourceWriteKeepsTheSyncStatus)
{
    mUnit->SetSyncStatus(5);
    Write(93, 2);
    // The sync status sits above the clock code: 5 gives 0x500, and the written code 2 fills the
    // low byte.
    EXPECT_EQ(Read(93), 0x502u);
    Write(93, 0xFFFF0003);   // only bits 0-7 carry the code
    EXPECT_EQ(Read(93), 0x503u);
}

TEST_F(SimUnitTest, FrontPanelKnobDimAndMute)
{
    // Sets the register from the inside, past the rule that transfers may not change it. The upper
    // half is filled to show that turning the knob replaces only the low byte: 200 is 0xC8.
    mUnit->SetCoefficient(86, 0xABCD0000);
    mUnit->TurnKnob(200);
    EXPECT_EQ(Read(86), 0xABCD00C8u);
    Write(86, 0);   // the knob is not the computer's to turn
    EXPECT_EQ(Read(86) & 0xFF, 200u);

    mUnit->PressDim();
    EXPECT_EQ(Read(87), 1u);
    mUnit->PressDim();
    EXPECT_EQ(Read(87), 0u);
    Write(88, 1);   // the panel mirrors its mute into the unit
    EXPECT_TRUE(mUnit->Mute());
    mUnit->PressMute();
    EXPECT_FALSE(mUnit->Mute());
    EXPECT_EQ(Read(88), 0u);
}

TEST_F(SimUnitTest, NameIsFourRegistersOfFourBytes)
{
    // The bytes read from the highest down: "Stud", then "io", 0xE9 and a zero that ends the name.
    // The 0xE9 must come back as that single byte, not converted to UTF-8.
    const uint32_t words[] = {0x53747564, 0x696FE900, 0, 0};
    for (uint32_t k = 0; k < 4; ++k)
        Write(94 + k, words[k]);
    EXPECT_EQ(mUnit->Name(), "Studio\xE9");
}

TEST_F(SimUnitTest, SaveRequestPersistsTheSettingsAcrossRestartsOfTheSimulation)
{
    Write(94, 0x42656E63);   // "Benc"
    Write(95, 0x68000000);   // "h"
    Write(96, 0);
    Write(97, 0);
    Write(98, 1);
    Write(84, 2);
    Write(0, 0x1234);
    // The knob's position is not part of what is saved; the second unit below starts with 0 in
    // register 86.
    mUnit->TurnKnob(99);
    Write(108, 1);   // only 0 asks for a save
    EXPECT_EQ(mUnit->Saves(), 0);
    EXPECT_FALSE(fs::exists(mDir / "unit" / "settings"));
    Write(108, 0);
    EXPECT_EQ(mUnit->Saves(), 1);
    Write(99, 1);   // after the save: lost with the power

    // Takes over the folder while the first unit still exists, so it can only know what the save
    // put on disk.
    SimUnit again(Config());
    EXPECT_EQ(again.Name(), "Bench");
    EXPECT_EQ(again.Coefficient(98), 1u);
    EXPECT_EQ(again.Coefficient(99), 0u);
    EXPECT_EQ(again.Coefficient(0), 0x1234u);
    EXPECT_EQ(again.RateCode(), 2);
    EXPECT_EQ(again.Coefficient(86), 0u);
    EXPECT_EQ(again.Coefficient(110), 0x7u);
}

TEST_F(SimUnitTest, FirmwareVersionFileIsSharedWithTheBootLoader)
{
    mUnit->SetFirmwareVersion(0x0A0B0C0D);
    // The file holds eight lower-case hex digits and a line end, with leading zeros kept.
    EXPECT_EQ(FileText("firmware-version"), "0a0b0c0d\n");
    EXPECT_EQ(SimUnit(Config()).FirmwareVersion(), 0x0A0B0C0Du);

    // Another process (the updater) stores a new version; the unit boots it at its next restart.
    std::ofstream(mDir / "unit" / "firmware-version") << "02000001\n";
    // The file alone changes nothing in a running unit; it is read again at the restart.
    EXPECT_EQ(mUnit->FirmwareVersion(), 0x0A0B0C0Du);
    mUnit->Restart();
    EXPECT_EQ(mUnit->FirmwareVersion(), 0x02000001u);
    // Word 13 of the boot information must follow the version, or the two would disagree after an
    // update.
    EXPECT_EQ(mUnit->BootInfoWord(13), 0x02000001u);
}

// A FIFO whose writer, a child process, sends `text` once a reader opens it: a plain read takes the
// text and ends, so the unit would apply it; a read that first checks for a regular file never does.
class FedFifo {
public:
    FedFifo(const fs::path& path, const std::string& text)
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        mChild = ::fork();
        // The child makes only system calls and leaves through _exit, so it neither returns into
        // the test nor flushes the output buffers it inherited. Its open blocks until some reader
        // opens the FIFO.
        if (mChild == 0) {
            const int fd = ::open(path.c_str(), O_WRONLY);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 1);
        }
    }
    // The writer may still wait for a reader that never came; it is ended either way.
    ~FedFifo()
    {
        // After a failed fork mChild is -1, and kill with -1 would signal every process this user
        // may signal.
        if (mChild <= 0)
            return;
        ::kill(mChild, SIGKILL);
        ::waitpid(mChild, nullptr, 0);
    }

private:
    pid_t mChild = -1;
};

TEST_F(SimUnitTest, StateFilesThatAreNoRegularFileAreIgnoredAndNeverWaitedOn)
{
    // The values a unit has when no file is there. Each odd file must leave exactly these, so
    // ignoring it is the same as not having it.
    const uint32_t defaultVersion = mUnit->FirmwareVersion();
    const uint32_t defaultCoefficient = mUnit->Coefficient(0);
    fs::create_directories(mDir / "unit");
    struct File {
        const char* name;
        const char* content;   // well formed: read, it would change what is checked
    };
    const File files[] = {{"settings", "0 00001234\n"}, {"firmware-version", "0a0b0c0d\n"}};
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const fs::path path = mDir / "unit" / file.name;
        fs::remove(path);
        {
            FedFifo fifo(path, file.content);
            // The constructor is where the files are read. Being declared after the FIFO, the unit
            // is destroyed first, and then the writer is ended.
            SimUnit unit(Config());
            // Checked first and fatal: a plain read would then hang on the FIFO without a writer below.
            ASSERT_EQ(unit.FirmwareVersion(), defaultVersion);
            ASSERT_EQ(unit.Coefficient(0), defaultCoefficient);
        }
        fs::remove(path);
        // A FIFO without a writer blocks a plain open for ever; /dev/zero never ends.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // The check is also that the constructor returns at all.
        EXPECT_EQ(SimUnit(Config()).FirmwareVersion(), defaultVersion);
        fs::remove(path);
        // Reached through a link, so a look at the directory entry and a look at its target both
        // find something other than a regular file.
        fs::create_symlink("/dev/zero", path);
        SimUnit unit(Config());
        EXPECT_EQ(unit.FirmwareVersion(), defaultVersion);
        EXPECT_EQ(unit.Coefficient(0), defaultCoefficient);
        fs::remove(path);
    }
}

TEST_F(SimUnitTest, ASettingsFileLongerThanOneLineForEachRegisterIsIgnored)
{
    fs::create_directories(mDir / "unit");
    // The longest line the format allows: a ten-digit register number, a space, eight hex digits.
    const std::string line = "0000000000 00001234\n";
    ASSERT_EQ(line.size(), 20u);
    std::string atTheLimit;
    // One line for each of the 128 registers: 128 times 20 is 2560 bytes, the longest file that is
    // accepted. The lines all name register 0, so a repeated register is no reason to refuse.
    for (int k = 0; k < 128; ++k)
        atTheLimit += line;
    struct Case {
        std::string text;
        uint32_t coefficient0;
    };
    // One more line end makes 2561 bytes, and the whole file is dropped, not just its tail:
    // register 0 keeps its default.
    const Case cases[] = {
        {atTheLimit, 0x1234},
        {atTheLimit + "\n", mUnit->Coefficient(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        WriteAll((mDir / "unit" / "settings").string(), c.text);
        EXPECT_EQ(SimUnit(Config()).Coefficient(0), c.coefficient0);
    }
}

TEST_F(SimUnitTest, WithoutPersistenceNothingIsWritten)
{
    SimUnit::Config config = Config();
    config.persistent = false;
    SimUnit unit(config);
    unit.WriteQuadlet(kHi, Lo(108), 0);
    unit.SetFirmwareVersion(0x01000000);
    // The request still counts as a save, although no folder appears.
    EXPECT_EQ(unit.Saves(), 1);
    EXPECT_FALSE(fs::exists(mDir / "unit"));
}

TEST_F(SimUnitTest, BootInformationBlockIsLittleEndianWordsOnTheBus)
{
    uint32_t quadlet = 0;
    ASSERT_EQ(mUnit->ReadQuadlet(0xFFFF, 0xC8020000, &quadlet), kIOReturnSuccess);
    EXPECT_EQ(quadlet, 0x62726964u);   // "brid" as a big-endian quadlet
    // 104 bytes, or 0x68, is the block's full size, which is why 0xC8020068 is the first address
    // refused below.
    uint8_t block[104] = {};
    ASSERT_EQ(mUnit->ReadBlock(0xFFFF, 0xC8020000, block, sizeof block), kIOReturnSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), "bridgeCo");
    // Little-endian, the word is stored as 01 00 02 00, so its two non-zero bytes are at 8 and 10.
    EXPECT_EQ(block[8], 0x01);         // protocol word 0x00020001
    EXPECT_EQ(block[10], 0x02);
    EXPECT_EQ(block[12], 0x00);        // boot-loader word: the firmware runs
    EXPECT_EQ(block[24], 0x13);        // model id: XL
    // Version 0x01040118 with its lowest byte first, at byte 52, which is word 13.
    const uint8_t version[4] = {0x18, 0x01, 0x04, 0x01};
    EXPECT_TRUE(std::equal(version, version + 4, block + 52));
    EXPECT_EQ(mUnit->ReadQuadlet(0xFFFF, 0xC8020068, &quadlet), kIOReturnError);   // past the block
    EXPECT_EQ(mUnit->WriteQuadlet(0xFFFF, 0xC8020000, 0), kIOReturnError);         // read-only
}

TEST_F(SimUnitTest, BlockListWriteAppliesBigEndianPairs)
{
    // Two pairs: register 87 becomes 1 and register 5 becomes 0x12345678.
    const uint8_t pairs[] = {0, 0, 0, 87, 0, 0, 0, 1, 0, 0, 0, 5, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(mUnit->WriteBlock(kHi, 0x10000, pairs, sizeof pairs), kIOReturnSuccess);
    EXPECT_TRUE(mUnit->Dim());
    EXPECT_EQ(mUnit->Coefficient(5), 0x12345678u);
    // A half pair or an unknown register refuses the whole block.
    EXPECT_EQ(mUnit->WriteBlock(kHi, 0x10000, pairs, 12), kIOReturnError);
    // The first pair is valid and the second names register 256. Register 6 must still be 0
    // afterwards, so every pair has to be checked before the first is applied.
    const uint8_t unknown[] = {0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(mUnit->WriteBlock(kHi, 0x10000, unknown, sizeof unknown), kIOReturnError);
    EXPECT_EQ(mUnit->Coefficient(6), 0u);
    // Registers are also a plain quadlet space for block writes.
    const uint8_t word[] = {0xCA, 0xFE, 0xBA, 0xBE};
    EXPECT_EQ(mUnit->WriteBlock(kHi, Lo(3), word, sizeof word), kIOReturnSuccess);
    EXPECT_EQ(mUnit->Coefficient(3), 0xCAFEBABEu);
}

// Builds an AV/C frame: type, 0xFF, 0x00, three bytes of company id, command 3 and the number of
// pairs, then each register and value as big-endian words. One pair {87, 1} gives 16 bytes, ending
// in 00 00 00 57 00 00 00 01. The count is a single byte, so more than 255 pairs would not fit. It
// serves for requests and expected responses alike.
std::vector<uint8_t> Frame(uint8_t type, std::initializer_list<std::pair<uint32_t, uint32_t>> pairs,
                           uint32_t company = 0x0C0A7E)
{
    std::vector<uint8_t> frame = {type, 0xFF, 0x00, static_cast<uint8_t>(company >> 16),
                                  static_cast<uint8_t>(company >> 8), static_cast<uint8_t>(company), 0x03,
                                  static_cast<uint8_t>(pairs.size())};
    for (auto [id, value] : pairs)
        for (uint32_t word : {id, value})
            for (int shift = 24; shift >= 0; shift -= 8)
                frame.push_back(static_cast<uint8_t>(word >> shift));
    return frame;
}

TEST_F(SimUnitTest, AVCControlSetsAndStatusAnswersThePairs)
{
    auto control = Frame(0x00, {{87, 1}, {1, 0x7FFF}});
    std::vector<uint8_t> response(64, 0xAA);
    uint32_t length = static_cast<uint32_t>(response.size());
    ASSERT_EQ(mUnit->ExecuteAVC(control.data(), static_cast<uint32_t>(control.size()), response.data(), &length),
              kIOReturnSuccess);
    // The 8-byte header and two pairs of 8 bytes.
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(response[0], 0x09);   // ACCEPTED
    EXPECT_TRUE(mUnit->Dim());
    EXPECT_EQ(mUnit->Coefficient(1), 0x7FFFu);

    // The values in a status request are placeholders: the 0xFFFFFFFF for register 84 is neither
    // stored nor echoed.
    auto status = Frame(0x01, {{1, 0}, {84, 0xFFFFFFFF}});
    // The last call left the response's length here, so the buffer's size has to be set again.
    length = static_cast<uint32_t>(response.size());
    ASSERT_EQ(mUnit->ExecuteAVC(status.data(), static_cast<uint32_t>(status.size()), response.data(), &length),
              kIOReturnSuccess);
    auto expected = Frame(0x0C, {{1, 0x7FFF}, {84, 1}});   // STABLE
    // Compares only the bytes reported; the rest of the buffer is still filler.
    EXPECT_EQ(std::vector<uint8_t>(response.begin(), response.begin() + length), expected);
}

TEST_F(SimUnitTest, AVCFramesTheUnitDoesNotTakeChangeNothing)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> frame;
        uint8_t answer;
    };
    auto shortCount = Frame(0x00, {{87, 1}});
    // Byte 7 is the count: it now promises two pairs where the frame carries one.
    shortCount[7] = 2;
    auto otherCommand = Frame(0x00, {{87, 1}});
    // Byte 6 is the command.
    otherCommand[6] = 0x04;
    // Two kinds of refusal: 0x08 (NOT IMPLEMENTED) for frames that are not this unit's business,
    // 0x0A (REJECTED) for its own command with contents it cannot take. The last row starts with a
    // valid pair, so Dim staying off shows that nothing is applied in part.
    const Row rows[] = {
        {"another company", Frame(0x00, {{87, 1}}, 0x00ABCD), 0x08},
        {"another command", otherCommand, 0x08},
        {"specific inquiry", Frame(0x02, {{87, 1}}), 0x08},
        {"count and length disagree", shortCount, 0x0A},
        {"unknown register", Frame(0x00, {{87, 1}, {128, 1}}), 0x0A},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> response(64);
        uint32_t length = static_cast<uint32_t>(response.size());
        // The transfer itself succeeds even for a refused frame; the refusal is in the first byte
        // of the response.
        EXPECT_EQ(mUnit->ExecuteAVC(row.frame.data(), static_cast<uint32_t>(row.frame.size()), response.data(),
                                    &length),
                  kIOReturnSuccess)
            << row.what;
        EXPECT_EQ(response[0], row.answer) << row.what;
        EXPECT_FALSE(mUnit->Dim()) << row.what;
    }
    // With this id the unit takes the very frame that the first row had refused.
    mUnit->SetCompanyId(0x00ABCD);
    auto frame = Frame(0x00, {{87, 1}}, 0x00ABCD);
    std::vector<uint8_t> response(64);
    uint32_t length = 64;
    mUnit->ExecuteAVC(frame.data(), static_cast<uint32_t>(frame.size()), response.data(), &length);
    EXPECT_TRUE(mUnit->Dim());
}

TEST_F(SimUnitTest, AVCResponsesAreCutToTheBufferAndTheLimit)
{
    auto status = Frame(0x01, {{84, 0}, {87, 0}});
    std::vector<uint8_t> response(64, 0xAA);
    // The full answer would be 24 bytes. Given room for 12, the unit must report 12 and leave byte
    // 12 of the buffer alone.
    uint32_t length = 12;
    mUnit->ExecuteAVC(status.data(), static_cast<uint32_t>(status.size()), response.data(), &length);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(response[12], 0xAA);
    // The unit's own limit holds even where the buffer has room: 16 of 24 bytes, although 64 are
    // offered.
    mUnit->SetAVCResponseLimit(16);
    length = 64;
    mUnit->ExecuteAVC(status.data(), static_cast<uint32_t>(status.size()), response.data(), &length);
    EXPECT_EQ(length, 16u);
}

TEST_F(SimUnitTest, ScriptedResultsAnswerWithoutEffect)
{
    // Two scripted answers, then normal service; the scripted writes must not reach the register.
    mUnit->Script(TransferKind::QuadletWrite, kIOReturnBusy, 2);
    EXPECT_EQ(Write(87, 1), kIOReturnBusy);
    EXPECT_EQ(Write(87, 1), kIOReturnBusy);
    EXPECT_FALSE(mUnit->Dim());
    EXPECT_EQ(Write(87, 1), kIOReturnSuccess);
    EXPECT_TRUE(mUnit->Dim());

    // Bound to one address and without a count, so it holds until ClearScripts, while the
    // neighbouring word at 0xC8020004 answers as usual.
    mUnit->Script(TransferKind::QuadletRead, 0xFFFF, 0xC8020008, kIOReturnTimeout, SimUnit::kAlways);
    uint32_t value = 0x55;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mUnit->ReadQuadlet(0xFFFF, 0xC8020008, &value), kIOReturnTimeout);
    // A failed read leaves the caller's variable untouched.
    EXPECT_EQ(value, 0x55u);
    EXPECT_EQ(mUnit->ReadQuadlet(0xFFFF, 0xC8020004, &value), kIOReturnSuccess);
    mUnit->ClearScripts();
    EXPECT_EQ(mUnit->ReadQuadlet(0xFFFF, 0xC8020008, &value), kIOReturnSuccess);
}

TEST_F(SimUnitTest, DisabledKindsAnswerError)
{
    mUnit->SetCapability(TransferKind::BlockWrite, false);
    const uint8_t pair[] = {0, 0, 0, 87, 0, 0, 0, 1};
    EXPECT_EQ(mUnit->WriteBlock(kHi, 0x10000, pair, sizeof pair), kIOReturnError);
    EXPECT_FALSE(mUnit->Dim());
    // Only the block kind is switched off; the same register still takes a quadlet write.
    EXPECT_EQ(Write(87, 1), kIOReturnSuccess);
    mUnit->SetCapability(TransferKind::BlockWrite, true);
    EXPECT_EQ(mUnit->WriteBlock(kHi, 0x10000, pair, sizeof pair), kIOReturnSuccess);
}

TEST_F(SimUnitTest, SlowAnswersAdvanceTheClock)
{
    mUnit->SetLatencyUs(1500);
    const uint64_t before = mClock.NowUs();
    Read(90);
    Write(87, 1);
    // Two transfers of 1500 microseconds each. The unit moves the virtual clock itself, so the sum
    // is exact.
    EXPECT_EQ(mClock.NowUs() - before, 3000u);
}

TEST_F(SimUnitTest, TraceRecordsEveryTransfer)
{
    // Makes the first read fail, to show that a refused transfer is recorded too, with its result.
    mUnit->Script(TransferKind::QuadletRead, kIOReturnBusy);
    uint32_t value = 0;
    mUnit->ReadQuadlet(kHi, Lo(84), &value);
    mUnit->ReadQuadlet(kHi, Lo(84), &value);
    mClock.Advance(10);
    Write(87, 1);
    const uint8_t pair[] = {0, 0, 0, 88, 0, 0, 0, 1};
    mUnit->WriteBlock(kHi, 0x10000, pair, sizeof pair);

    const std::vector<SimTransfer> trace = mUnit->Trace();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0].kind, TransferKind::QuadletRead);
    EXPECT_EQ(trace[0].result, kIOReturnBusy);
    EXPECT_EQ(trace[1].addressLo, 0x150u);
    EXPECT_EQ(trace[1].value, 1u);
    EXPECT_EQ(trace[1].result, kIOReturnSuccess);
    EXPECT_EQ(trace[2].kind, TransferKind::QuadletWrite);
    EXPECT_EQ(trace[2].value, 1u);
    // Transfers take no virtual time here, so the difference is exactly the 10 the test advanced
    // by.
    EXPECT_EQ(trace[2].timeUs, trace[1].timeUs + 10);
    EXPECT_EQ(trace[3].kind, TransferKind::BlockWrite);
    EXPECT_EQ(trace[3].addressLo, 0x10000u);
    EXPECT_EQ(trace[3].data, std::vector<uint8_t>(pair, pair + 8));
    mUnit->ClearTrace();
    EXPECT_TRUE(mUnit->Trace().empty());
}

TEST_F(SimUnitTest, TraceIsKeptOnlyWhileTracingIsOn)
{
    // A unit as the programs' world makes it: it answers for hours and must not keep every transfer.
    SimUnit::Config config;
    config.persistent = false;
    SimUnit unit(config);
    EXPECT_FALSE(unit.IsTracing());
    uint32_t value = 0;
    for (int i = 0; i < 1000; ++i)
        unit.ReadQuadlet(kHi, Lo(86), &value);
    EXPECT_TRUE(unit.Trace().empty());

    unit.SetTracing(true);
    unit.ReadQuadlet(kHi, Lo(87), &value);
    unit.SetTracing(false);
    unit.ReadQuadlet(kHi, Lo(88), &value);
    const std::vector<SimTransfer> trace = unit.Trace();
    // Turning tracing off stops the recording but keeps what was recorded.
    ASSERT_EQ(trace.size(), 1u) << "only the transfer made while tracing";
    EXPECT_EQ(trace[0].addressLo, Lo(87));
}

// A minimal address space that takes the place of a device feature at one address: it keeps the
// last data written and answers reads with a fixed byte.
class Mailbox : public platform::sim::SimAddressSpace {
public:
    // Matches the start address only and ignores the length, so a transfer starting at 0xC8021040
    // is not claimed.
    bool Claims(uint16_t hi, uint32_t lo, uint32_t) const override { return hi == 0xFFFF && lo == 0xC8021000; }
    IOReturn Read(SimUnit&, uint16_t, uint32_t, uint8_t* data, uint32_t length) override
    {
        std::fill(data, data + length, 0x5A);
        return kIOReturnSuccess;
    }
    IOReturn Write(SimUnit& unit, uint16_t, uint32_t, const uint8_t* data, uint32_t length) override
    {
        written.assign(data, data + length);
        unit.SetBootInfoWord(3, 1);   // re-entering the unit from inside a transfer is allowed
        return kIOReturnSuccess;
    }
    std::vector<uint8_t> written;
};

TEST_F(SimUnitTest, AddressSpacesServeTheirRegion)
{
    // Shared with the unit, so that the test can still look at what was written.
    auto mailbox = std::make_shared<Mailbox>();
    mUnit->AddAddressSpace(mailbox);
    const uint8_t request[] = {1, 2, 3, 4};
    EXPECT_EQ(mUnit->WriteBlock(0xFFFF, 0xC8021000, request, sizeof request), kIOReturnSuccess);
    EXPECT_EQ(mailbox->written, std::vector<uint8_t>(request, request + 4));
    EXPECT_EQ(mUnit->BootInfoWord(3), 1u);
    uint8_t answer[2] = {};
    EXPECT_EQ(mUnit->ReadBlock(0xFFFF, 0xC8021000, answer, sizeof answer), kIOReturnSuccess);
    EXPECT_EQ(answer[1], 0x5A);
    // Nothing claims this address, and the boot information ends well below it.
    EXPECT_EQ(mUnit->WriteBlock(0xFFFF, 0xC8021040, request, sizeof request), kIOReturnError);
}

TEST_F(SimUnitTest, TransfersFromSeveralThreadsAreSerialised)
{
    // Each thread has a register of its own, so the final values do not depend on how the two
    // interleave. Both must end at 199, the last of 200 writes.
    auto writer = [&](uint32_t coeff) {
        for (uint32_t i = 0; i < 200; ++i)
            Write(coeff, i);
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(mUnit->Coefficient(1), 199u);
    EXPECT_EQ(mUnit->Coefficient(2), 199u);
    // Both threads append to the same trace, where an unguarded append could lose entries: 2 times
    // 200 must all be there.
    EXPECT_EQ(mUnit->Trace().size(), 400u);
}

} // namespace
