// The real backend on a machine without the kernel's FireWire stack.
#include "platform/FireWireAudio.h"
#include "platform/FireWireDevice.h"
#include "platform/MainThread.h"
#include "platform/RegistryStore.h"
#include "platform/linux/LinuxBackend.h"
#include "protocol/Identity.h"
#include "unit/DeviceList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;

namespace {

TEST(LinuxBackend, WithoutTheKernelsFireWireStackNoUnitIsFoundAndTheLogSaysWhy)
{
    ManualPoster main;
    MainThreadPoster* previousMain = SetMainThread(&main);
    RegistryStore earlier;
    DeviceRegistry* previousRegistry = SetDeviceRegistry(&earlier);
    DeviceRegistry& before = GetDeviceRegistry();
    std::vector<std::string> log;
    {
        LinuxBackend backend([&log](const std::string& line) { log.push_back(line); }, "/nonexistent/bus/firewire");
        EXPECT_FALSE(backend.HasFireWire());
        EXPECT_EQ(&GetDeviceRegistry(), &backend.Registry());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("/nonexistent/bus/firewire"), std::string::npos);
        EXPECT_EQ(log[0].back(), '\n');

        DeviceList list(nullptr);
        main.Pump();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_TRUE(GetFireWireDevices().Match(UnitIdentity::kVendorId).empty());
        FWAConnectionRef ref = kNoFWAConnection;
        EXPECT_NE(GetFireWireAudio().Open(0x0c0a7e0100030a2full, 0xFFC1, &ref), kIOReturnSuccess);
    }
    // What was installed before comes back.
    EXPECT_EQ(&GetDeviceRegistry(), &before);
    SetDeviceRegistry(previousRegistry);
    SetMainThread(previousMain);
}

} // namespace

namespace {

TEST(UdevRule, TagsTheMakersDevicesForTheLoggedInUser)
{
    std::ifstream file(CORVANE_UDEV_RULE);
    ASSERT_TRUE(file) << CORVANE_UDEV_RULE;
    std::vector<std::string> rules;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            rules.push_back(line);
    // The vendor attribute as the kernel writes it: "0x" and six lower-case hex digits; the GUID as
    // "0x" and sixteen, of which the company's low 16 bits, the tag 0x01 and the model field count.
    char vendor[16] = {};
    std::snprintf(vendor, sizeof vendor, "0x%06x", UnitIdentity::kVendorId);
    char guids[64] = {};
    std::snprintf(guids, sizeof guids, "0x??%04x%02x%04x????|0x??%04x%02x%04x????", UnitIdentity::kCompanyId & 0xFFFF,
                  UnitIdentity::kGuidTag, UnitIdentity::kModelFieldXL, UnitIdentity::kCompanyId & 0xFFFF,
                  UnitIdentity::kGuidTag, UnitIdentity::kModelFieldSL);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0], std::string("SUBSYSTEM==\"firewire\", ATTR{vendor}==\"") + vendor + "\", TAG+=\"uaccess\"");
    // The GUID alone only for a device without a vendor entry: another maker's device may carry any GUID.
    EXPECT_EQ(rules[1],
              std::string("SUBSYSTEM==\"firewire\", TEST!=\"vendor\", ATTR{guid}==\"") + guids + "\", TAG+=\"uaccess\"");
}

} // namespace
