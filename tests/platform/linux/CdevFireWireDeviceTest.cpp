// The updater's device access over the FireWire character device, against the fake of its ABI.
#include "platform/Clock.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "tests/support/SimFireWireCdev.h"
#include "sim/SimBootLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;

namespace {

// The upper 24 bits, 0x0C0A7E, are the vendor id the tests pass to Match; the second entry of
// mNodes must spell this same GUID, or Open sees another device.
constexpr uint64_t kGuid = 0x0C0A7E0100030042ull;
constexpr FireWireAddress kBootInfo{0, 0xFFFF, 0xC8020000};

// Each test gets its own fake character device with one boot loader target, a node list it may
// edit, and a log of what the device layer reports. The callbacks given to mDevices read mNodes
// and mLog through this at the time of the call, so a change to mNodes shows in the next Match.
class CdevDevice : public ::testing::Test {
protected:
    CdevDevice()
    {
        mLoader = std::make_shared<sim::SimBootLoader>(kGuid, mFolder);
        mPath = mCdev.AddTarget(MakeBootLoaderTarget(mLoader, 0xFFC1));
        // One node of another vendor that Match must skip, the loader's own, and one of the right
        // vendor with an unreadable GUID. Match(0x0C0A7E) therefore gives two services, the loader
        // first.
        mNodes = {{"/dev/fw0", "0x0011d1", "0x0011d1fffe00a1b2"},
                  {mPath, "0x0c0a7e", "0x0c0a7e0100030042"},
                  {"/dev/fw7", "0x0c0a7e", "garbage"}};
    }
    ~CdevDevice() override
    {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::unique_ptr<FireWireDevice> Interface(const FireWireService& service)
    {
        std::unique_ptr<FireWireDevice> device;
        EXPECT_EQ(mDevices.CreateDeviceInterface(service, device), kIOReturnSuccess);
        return device;
    }

    VirtualClock mClock;
    // Declared after mClock, which it refers to, so it is also destroyed first.
    ScopedClock mScopedClock{mClock};
    // The process id keeps test processes running at the same time out of each other's folder.
    std::string mFolder = (std::filesystem::temp_directory_path() / ("corvane-cdev-" + std::to_string(::getpid()))).string();
    SimFireWireCdev mCdev;
    std::shared_ptr<sim::SimBootLoader> mLoader;
    std::string mPath;
    std::vector<FireWireNodeInfo> mNodes;
    std::vector<std::string> mLog;
    CdevFireWireDevices mDevices{mCdev, [this] { return mNodes; }, [this](const std::string& line) { mLog.push_back(line); }};
};

TEST_F(CdevDevice, MatchListsTheVendorsDevicesWithTheirGuidsAndKeepsTheirIds)
{
    const std::vector<FireWireService> first = mDevices.Match(0x0C0A7E);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].guid, std::optional<uint64_t>(kGuid));
    EXPECT_EQ(first[1].guid, std::nullopt);   // a GUID that does not parse is none
    const std::vector<FireWireService> again = mDevices.Match(0x0C0A7E);
    EXPECT_EQ(again[0].id, first[0].id);
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_TRUE(mDevices.Match(0x123456).empty());
}

TEST_F(CdevDevice, BlocksMoveByteForByteInTheGenerationOfTheOpen)
{
    std::unique_ptr<FireWireDevice> device = Interface(mDevices.Match(0x0C0A7E)[0]);
    ASSERT_EQ(device->Open(), kIOReturnSuccess);
    const uint32_t generation = device->GetBusGeneration();
    std::array<uint8_t, 104> block{};
    // Read takes the wanted length in size and writes the transferred length back, 0 after the
    // failure below, so it is refilled before the next read.
    uint32_t size = block.size();
    ASSERT_EQ(device->Read(kBootInfo, block.data(), size, false, generation), kIOReturnSuccess);
    EXPECT_EQ(size, 104u);
    EXPECT_EQ(block, mLoader->BootInfoBlock());

    // After a bus reset a transfer that must not cross one fails; one that may goes on.
    mCdev.ResetBus();
    EXPECT_EQ(device->Read(kBootInfo, block.data(), size, true, generation), kIOReturnBusGeneration);
    EXPECT_EQ(size, 0u);
    size = block.size();
    // The generation is now stale by one, yet with the flag false the read still succeeds.
    EXPECT_EQ(device->Read(kBootInfo, block.data(), size, false, generation), kIOReturnSuccess);
    EXPECT_EQ(device->GetBusGeneration(), generation + 1);
    device->Close();
    EXPECT_EQ(mCdev.OpenFiles(), 0u);
}

TEST_F(CdevDevice, OpenFailuresSayWhyAndAreLogged)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        IOReturn result;
        const char* logged;
    };
    // The removal must stay last: the resets at the end of the loop undo the first two rows only.
    const Row rows[] = {
        {"no rights", [this] { mCdev.SetPermissionDenied(mPath, true); }, kIOReturnNotPermitted, "no permission to open"},
        {"another device took the node", [this] { mNodes[1].guid = "0x0c0a7e0100030043"; }, kIOReturnDeviceRemoved,
         "could not be opened"},
        {"gone and shut down",
         [this] {
             mCdev.Remove(mPath);
             mClock.Advance(SimFireWireCdev::kShutdownDelayUs);
         },
         kIOReturnDeviceRemoved, "could not be opened"},
    };
    for (const Row& row : rows) {
        row.arrange();
        // Cleared after arranging, so the single line expected below comes from this row's
        // attempt.
        mLog.clear();
        std::unique_ptr<FireWireDevice> device = Interface(mDevices.Match(0x0C0A7E)[0]);
        EXPECT_EQ(device->Open(), row.result) << row.name;
        ASSERT_EQ(mLog.size(), 1u) << row.name;
        EXPECT_NE(mLog[0].find(row.logged), std::string::npos) << mLog[0];
        EXPECT_NE(mLog[0].find(mPath), std::string::npos) << mLog[0];
        mCdev.SetPermissionDenied(mPath, false);
        mNodes[1].guid = "0x0c0a7e0100030042";
    }
}

} // namespace
