// The simulated world as the updater finds it: the same units as the registry shows, each behind its
// own boot loader, and the world both programs build from the environment.
#include "sim/SimWorld.h"

#include "platform/SimulatedWorld.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;
using namespace platform::sim;

namespace {

// GUIDs written out by hand: company 0x0C0A7E, 0x01, model field (3 XL, 6 SL), serial.
constexpr uint64_t kXL3107 = 0x0C0A7E0100030C23;
// The serials are the low 16 bits: 0x0C23 is 3107 and 0x08A2 is 2210.
constexpr uint64_t kSL2210 = 0x0C0A7E01000608A2;
// What a unit reports when neither the scenario nor a stored file names a version.
constexpr uint32_t kDefaultVersion = 0x01040118;

// The XL has index 0 and the SL index 1 in the world. The firmware argument goes to the XL alone,
// so the SL can serve as the control.
SimScenario TwoUnits(uint32_t firmware = 0)
{
    SimScenario scenario;
    scenario.units.push_back({true, 3107, 44100, 0, firmware, ""});
    scenario.units.push_back({false, 2210, 48000, 0xFFC5, 0, ""});
    return scenario;
}

std::vector<uint64_t> UpdaterGUIDs(SimFireWireDevices& devices)
{
    std::vector<uint64_t> guids;
    for (const FireWireService& service : devices.Match(UnitIdentity::kVendorId))
        guids.push_back(service.guid.value_or(0));
    // Sorted, so that the order in which services are found plays no part.
    std::sort(guids.begin(), guids.end());
    return guids;
}

std::vector<uint64_t> RegistryGUIDs(SimWorld& world)
{
    std::vector<uint64_t> guids;
    for (size_t i = 0; i < world.UnitCount(); ++i) {
        int64_t guid = 0;
        // Unplugged units keep their index, so they have to be skipped here. The registry holds
        // numbers as signed 64-bit values, hence the cast back.
        if (world.IsPlugged(i) && world.Registry().GetNumberProperty(world.DeviceEntry(i), kGUIDKey, &guid))
            guids.push_back(static_cast<uint64_t>(guid));
    }
    std::sort(guids.begin(), guids.end());
    return guids;
}

TEST(SimWorldDevices, TheUpdaterFindsTheUnitsTheRegistryShowsAndLosesThemWithTheCable)
{
    SimBus bus;
    SimWorld world(TwoUnits(), bus, false);
    const std::vector<uint64_t> both{kXL3107, kSL2210};
    EXPECT_EQ(UpdaterGUIDs(world.Devices()), both);
    EXPECT_EQ(RegistryGUIDs(world), both);

    const uint32_t generation = world.Devices().BusGeneration();
    world.Unplug(1);
    EXPECT_EQ(UpdaterGUIDs(world.Devices()), std::vector<uint64_t>{kXL3107});
    EXPECT_EQ(RegistryGUIDs(world), std::vector<uint64_t>{kXL3107});
    // Pulling the cable must raise the generation, since that is how a user of the devices notices
    // the change.
    EXPECT_GT(world.Devices().BusGeneration(), generation) << "a bus reset";

    world.Replug(1);
    EXPECT_EQ(UpdaterGUIDs(world.Devices()), both);
    EXPECT_EQ(RegistryGUIDs(world), both);

    // The updater's interface reaches the boot loader of the unit it was made for.
    for (const FireWireService& service : world.Devices().Match(UnitIdentity::kVendorId)) {
        std::unique_ptr<FireWireDevice> device;
        ASSERT_EQ(world.Devices().CreateDeviceInterface(service, device), kIOReturnSuccess);
        ASSERT_EQ(device->Open(), kIOReturnSuccess);
        uint8_t block[bootloader::kBootInfoSize] = {};
        uint32_t size = sizeof block;
        // Asks for the generation at the time of the read, since the unplugging and replugging
        // above have already changed it.
        ASSERT_EQ(device->Read({0, bootloader::kAddressHi, bootloader::kBootInfoAddress}, block, size, false,
                               device->GetBusGeneration()),
                  kIOReturnSuccess);
        // Byte 0x18 of the block is the model id, which tells whether the interface reached the
        // right one of the two units.
        const uint32_t expectedModel = *service.guid == kXL3107 ? 0x13 : 0x14;
        EXPECT_EQ(block[0x18], expectedModel) << std::hex << *service.guid;
    }
}

TEST(SimWorldDevices, EachBootLoaderStartsFromItsUnitsFirmwareVersion)
{
    ScratchDir state;
    // Points the default state folder into the scratch folder, because these worlds are persistent
    // in most rows.
    ScopedEnv stateHome("XDG_STATE_HOME", state.Path().c_str());
    struct Row {
        const char* name;
        uint32_t scenarioFirmware;   // 0: the unit's default
        const char* stateFile;       // the unit's kept version; null: none kept
        bool persistent;
        uint32_t version;
    };
    const Row rows[] = {
        {"default", 0, nullptr, true, kDefaultVersion},
        {"the scenario's", 0x01030005, nullptr, true, 0x01030005},
        {"a kept one wins over the scenario's", 0x01030005, "01050000\n", true, 0x01050000},
        {"a world that keeps nothing reads nothing", 0x01030005, "01050000\n", false, 0x01030005},
    };
    // The XL's folder, named after its GUID in lower-case hex.
    const std::string unitFolder = state.Path() + "/corvane-control-deck/sim/unit-0c0a7e0100030c23";
    for (const Row& row : rows) {
        // Clears what the row before left behind; a stored version would otherwise win over this
        // row's scenario.
        std::filesystem::remove_all(unitFolder);
        if (row.stateFile) {
            std::filesystem::create_directories(unitFolder);
            WriteAll(unitFolder + "/firmware-version", row.stateFile);
        }
        // A new bus for each row, so that units of the previous world are not still plugged into
        // it.
        SimBus bus;
        SimWorld world(TwoUnits(row.scenarioFirmware), bus, row.persistent);
        EXPECT_EQ(world.BootLoader(0)->FirmwareVersion(), row.version) << row.name;
        EXPECT_EQ(world.Unit(0)->FirmwareVersion(), row.version) << row.name;
        // The XL's scenario version and stored file must not spill over to the other unit.
        EXPECT_EQ(world.BootLoader(1)->FirmwareVersion(), kDefaultVersion) << row.name;
    }

    // A version the unit takes by other means is the one its boot loader reports.
    SimBus bus;
    SimWorld world(TwoUnits(), bus, false);
    world.Unit(1)->SetFirmwareVersion(0x02000001);
    EXPECT_EQ(world.BootLoader(1)->FirmwareVersion(), 0x02000001u);
    const std::array<uint8_t, bootloader::kBootInfoSize> block = world.BootLoader(1)->BootInfoBlock();
    // Bytes 0x34 to 0x37 are word 13, lowest byte first, so 0x02000001 reads 01 00 00 02.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 0x34, block.begin() + 0x38),
              (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x02}));
}

TEST(SimWorldDevices, TheWorldFromTheEnvironmentIsTheScenarioNamedWithItsStateInTheStateFolder)
{
    ScratchDir dir;
    ScopedEnv stateHome("XDG_STATE_HOME", (dir.Path() + "/state").c_str());
    const std::string twoUnits = dir.File("two.scenario");
    // The same two units as TwoUnits, this time through the scenario file's text.
    WriteAll(twoUnits, "unit model=XL serial=3107\nunit model=SL serial=2210 node=0xFFC5\n");
    struct Row {
        const char* variable;   // null: unset
        std::vector<uint64_t> units;
    };
    const Row rows[] = {
        {nullptr, {kXL3107}},
        {"", {kXL3107}},
        {twoUnits.c_str(), {kXL3107, kSL2210}},
        {"/nonexistent/corvane.scenario", {kXL3107}},   // reported, and the built-in one used
    };
    for (const Row& row : rows) {
        ScopedEnv variable(kSimulationVariable, row.variable);
        SimBus bus;
        std::unique_ptr<SimWorld> world = SimWorld::FromEnvironment(bus);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(UpdaterGUIDs(world->Devices()), row.units) << (row.variable ? row.variable : "(unset)");
        // Checks the bus as well, so that a unit listed by the world but never plugged in would be
        // noticed.
        EXPECT_EQ(bus.Units().size(), row.units.size());
        for (size_t i = 0; i < world->UnitCount(); ++i) {
            // The text takes 54 characters, 16 of them the GUID's digits, so 64 leaves room for
            // the terminator.
            char folder[64];
            std::snprintf(folder, sizeof folder, "/state/corvane-control-deck/sim/unit-%016llx/",
                          static_cast<unsigned long long>(world->UnitGUID(i)));
            EXPECT_EQ(world->Unit(i)->StateDir(), dir.Path() + folder);
            // The unit and its boot loader must name the same folder, since the stored firmware
            // version is how an update reaches the unit.
            EXPECT_EQ(world->BootLoader(i)->StateDir(), dir.Path() + folder);
        }
    }
}

} // namespace
