#include "updater/MacDownloader.h"

#include "UpdaterFixture.h"

TEST(UnitMatching, GuidTest)
{
    struct Case {
        uint64_t guid;
        bool unit;
    } cases[] = {
        {0x0C0A7E0100030042, true},   // XL
        {0x0C0A7E0100060001, true},   // SL
        {0x000A7E010003FFFF, true},   // top byte and serial number are not looked at
        {0xFF0A7E0100060000, true},
        {0x0C0A7E0100040042, false},  // model field 4
        {0x0C0A7E0100000042, false},
        {0x0C0A7E0200030042, false},  // not 0x01 in bits 32-39
        {0x0C0A7F0100030042, false},  // another company
        {0x0C1A7E0100030042, false},
        {0x0C0A7E0100130042, false},  // model field must be 3 exactly, not just its low bits
    };
    for (const Case& c : cases) {
        platform::FireWireService service{1, 0x0C0A7E, c.guid};
        EXPECT_EQ(is_corvane(&service), c.unit) << std::hex << c.guid;
    }
    platform::FireWireService noGuid{1, 0x0C0A7E, std::nullopt};
    EXPECT_FALSE(is_corvane(&noGuid));
    EXPECT_FALSE(is_corvane(nullptr));
}

TEST(UnitMatching, DevicesAreMatchedOnTheCompanyIdAsVendorId)
{
    EXPECT_EQ(IOServiceMatchingCorvane(), 0x0C0A7Eu);
}

TEST(UnitMatching, OnlyUnitsOfTheFamilyAreCounted)
{
    ScratchDir dir;
    platform::sim::SimFireWireDevices bus;
    bus.AddUnit(0x0C0A7E0100030042, dir.Path() + "/a");
    bus.AddDevice(0x0C0A7E, 0x0C0A7E0100040042);  // the maker's, but model field 4
    bus.AddDevice(0x0C0A7E, std::nullopt);
    bus.AddDevice(0x00ABCD, 0x0C0A7E0100030043);  // another vendor id
    bus.AddUnit(0x0C0A7E0100060001, dir.Path() + "/b");
    platform::ScopedFireWireDevices useBus(bus);
    MacDownloader downloader;
    EXPECT_EQ(downloader.CountCorvanes(), 2);
    EXPECT_EQ(bus.InterfacesMade(), 0u) << "counting opens nothing";
}

TEST(UnitMatching, ABootLoaderWithoutAVendorIsMatchedByItsGuidAndNoOtherMakersDeviceIs)
{
    struct Row {
        std::optional<uint32_t> vendor;   // none: the configuration ROM has no vendor entry
        std::optional<uint64_t> guid;
        bool matched;
        bool counted;
    };
    const Row rows[] = {
        {0x0C0A7E, 0x0C0A7E0100030042, true, true},
        {std::nullopt, 0x0C0A7E0100030042, true, true},    // an XL unit's boot loader
        {std::nullopt, 0x0C0A7E0100060001, true, true},    // an SL unit's boot loader
        {std::nullopt, 0x0C0A7E0100040042, false, false},  // model field 4
        {std::nullopt, 0x00ABCD0100030042, false, false},  // another maker's GUID
        {std::nullopt, std::nullopt, false, false},
        {0x0C0A7E, 0x0C0A7E0100040042, true, false},       // the maker's other device
        {0x0C0A7E, std::nullopt, true, false},
        {0x00ABCD, 0x0C0A7E0100030042, false, false},      // another vendor, whatever its GUID
    };
    for (const Row& row : rows) {
        platform::sim::SimFireWireDevices bus;
        bus.AddDevice(row.vendor, row.guid);
        EXPECT_EQ(bus.Match(IOServiceMatchingCorvane()).size(), row.matched ? 1u : 0u) << std::hex << row.guid.value_or(0);
        platform::ScopedFireWireDevices useBus(bus);
        MacDownloader downloader;
        EXPECT_EQ(downloader.CountCorvanes(), row.counted ? 1 : 0) << std::hex << row.guid.value_or(0);
    }
}
