// The FireWire devices the updater finds through udev, against umockdev's testbed and the fake
// FireWire character device. Runs under umockdev-wrapper.
#include "platform/Clock.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "tests/support/SimCdevTargets.h"
#include "tests/support/SimFireWireCdev.h"
#include "updater/MacDownloader.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;

namespace {

class UpdaterDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTestbed = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run it through umockdev-wrapper";
        // The host's own controller: another vendor, never a unit.
        AddNode("fw0", "0x0011d1", "0x0011d1fffe00a1b2", "/dev/fw0");
    }

    void TearDown() override
    {
        if (mTestbed)
            g_object_unref(mTestbed);
        mTestbed = nullptr;
    }

    // A device of the "firewire" subsystem with the attributes drivers/firewire/core-device.c makes:
    // "guid" always, "vendor" only when the configuration ROM's root directory has a vendor entry
    // (null here), "0x" and six hex digits.
    void AddNode(const std::string& name, const char* vendor, const char* guid, const std::string& devnode)
    {
        std::vector<const gchar*> attributes = {"guid", guid};
        if (vendor)
            attributes.insert(attributes.end(), {"vendor", vendor});
        attributes.push_back(nullptr);
        const gchar* properties[] = {"DEVNAME", devnode.c_str(), nullptr};
        gchar* path = umockdev_testbed_add_devicev(mTestbed, "firewire", name.c_str(), nullptr,
                                                   const_cast<gchar**>(attributes.data()), const_cast<gchar**>(properties));
        ASSERT_NE(path, nullptr);
        g_free(path);
    }

    VirtualClock mClock;
    ScopedClock mScopedClock{mClock};
    SimFireWireCdev mCdev;
    UMockdevTestbed* mTestbed = nullptr;
};

TEST_F(UpdaterDevices, TheMakersUnitsAndTheirBootLoaderWhichMayHaveNoVendorAreFoundAndNoOtherMakersDevice)
{
    struct Row {
        const char* vendor;   // null: no vendor entry in the configuration ROM
        const char* guid;
        bool matched;         // the vendor id, or without one the GUID test
        bool counted;         // and a unit of the family by its GUID
    };
    // An independent reading of the GUID test: company bits 40-55, 0x01 in bits 32-39, model 3 or 6.
    const Row rows[] = {
        {"0x0c0a7e", "0x0c0a7e0100030a2f", true, true},     // an XL unit
        {"0x0c0a7e", "0x0c0a7e0100060001", true, true},     // an SL unit
        {"0x0C0A7E\n", "0x0c0a7e0100030a2f", true, true},   // upper-case text
        {nullptr, "0x0c0a7e0100030a2f", true, true},        // an XL unit's boot loader
        {nullptr, "0x0c0a7e0100060001", true, true},        // an SL unit's boot loader
        {nullptr, "0xff0a7e0100030001", true, true},        // bits 56-63 are not looked at
        {nullptr, "0x0c0a7e0100040a2f", false, false},      // model field 4
        {nullptr, "0x0c0a7e0200030a2f", false, false},      // 0x02 in bits 32-39
        {nullptr, "0x0c0b7e0100030a2f", false, false},      // another company in bits 40-55
        {nullptr, "0x00130e0100030a2f", false, false},      // another maker's GUID
        {nullptr, "not a guid", false, false},
        {"0x0c0a7e", "0x0c0a7e0100040a2f", true, false},    // the maker's other device, by the vendor
        {"0x00130e", "0x00130e0100030a2f", false, false},   // another maker's device
        {"0x00130e", "0x0c0a7e0100030a2f", false, false},   // another vendor is never taken, whatever its GUID
        {"0x1000c0a7e", "0x0c0a7e0100030a2f", false, false},  // wider than a vendor id
        {"none", "0x0c0a7e0100030a2f", false, false},       // a vendor that does not read as one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.vendor ? row.vendor : "(no vendor)") + " " + row.guid);
        TearDown();
        SetUp();
        AddNode("fw1", row.vendor, row.guid, "/dev/fw1");
        CdevFireWireDevices devices(mCdev, UdevFireWireNodes);
        const std::vector<FireWireService> services = devices.Match(IOServiceMatchingCorvane());
        EXPECT_EQ(services.size(), row.matched ? 1u : 0u);
        if (row.matched && services.size() == 1) {
            EXPECT_EQ(services[0].vendorId.has_value(), row.vendor != nullptr);
            EXPECT_EQ(services[0].guid, std::optional<uint64_t>(std::strtoull(row.guid, nullptr, 16)));
        }
        ScopedFireWireDevices useDevices(devices);
        MacDownloader downloader;
        EXPECT_EQ(downloader.CountCorvanes(), row.counted ? 1 : 0);
    }
}

TEST_F(UpdaterDevices, ABootLoaderWithoutAVendorIsOpenedAndItsBootInformationRead)
{
    constexpr uint64_t kGuid = 0x0c0a7e0100060042ull;
    auto loader = std::make_shared<sim::SimBootLoader>(kGuid);
    AddNode("fw1", nullptr, "0x0c0a7e0100060042", mCdev.AddTarget(MakeBootLoaderTarget(loader, 0xFFC1)));
    CdevFireWireDevices devices(mCdev, UdevFireWireNodes);
    const std::vector<FireWireService> services = devices.Match(IOServiceMatchingCorvane());
    ASSERT_EQ(services.size(), 1u);
    std::unique_ptr<FireWireDevice> device;
    ASSERT_EQ(devices.CreateDeviceInterface(services[0], device), kIOReturnSuccess);
    ASSERT_EQ(device->Open(), kIOReturnSuccess);
    std::array<uint8_t, bootloader::kBootInfoSize> block{};
    uint32_t size = block.size();
    const FireWireAddress bootInfo{bootloader::kNodeId, bootloader::kAddressHi, bootloader::kBootInfoAddress};
    ASSERT_EQ(device->Read(bootInfo, block.data(), size, false, device->GetBusGeneration()), kIOReturnSuccess);
    EXPECT_EQ(block, loader->BootInfoBlock());
}

} // namespace
