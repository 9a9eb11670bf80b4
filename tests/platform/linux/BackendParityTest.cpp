// The upper layers run unchanged over both backends: the same scenarios over the simulated bus and
// over the cdev transport (on the fake character device) give the unit the same register traffic.
#include "tests/support/SimFixture.h"

#include "model/CorvanePlugin.h"
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "platform/linux/CdevFireWireAudio.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "tests/support/SimFireWireCdev.h"
#include "unit/AVCIO.h"
#include "unit/CorvaneHAL.h"
#include "unit/DebugLog.h"
#include "unit/kvAVC.h"
#include "unit/MixMatrix.h"
#include "updater/CLog.h"
#include "updater/MacDownloader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;
using platform::sim::SimUnit;

namespace {

enum class Backend { Simulated, Cdev };
using Traffic = std::vector<std::string>;

// Two digits per byte without separators: 0x0c, 0xa7 becomes "0ca7". The buffer holds the two
// digits and the terminating zero.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char byte[4] = {};
    for (uint8_t b : bytes) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

// What the unit saw, without the time it saw it.
Traffic Describe(const std::vector<sim::SimTransfer>& trace)
{
    Traffic traffic;
    char line[96] = {};
    for (const sim::SimTransfer& t : trace) {
        // The result is part of the line, so a transfer that asks for the same thing but ends
        // differently on the other backend also counts as a difference.
        std::snprintf(line, sizeof line, "%d %04x:%08x =%08x !%08x ", static_cast<int>(t.kind), t.addressHi,
                      t.addressLo, t.value, static_cast<uint32_t>(t.result));
        traffic.push_back(line + Hex(t.data));
    }
    return traffic;
}

Traffic Describe(const std::vector<sim::SimBootTransfer>& trace)
{
    Traffic traffic;
    char line[64] = {};
    for (const sim::SimBootTransfer& t : trace) {
        // The length of the transfer goes into the line too, so the same data cut into different
        // blocks does not compare equal.
        std::snprintf(line, sizeof line, "%d %08x +%u !%08x ", static_cast<int>(t.kind), t.addressLo, t.length,
                      static_cast<uint32_t>(t.result));
        traffic.push_back(line + Hex(t.bytes));
    }
    return traffic;
}

// The cdev transport on a fake character device over `bus`, installed for the Cdev backend only.
class Transport {
public:
    // The fake device is attached to the bus for both backends, but the transport is installed for
    // Cdev alone. For Simulated, calls keep going to what the caller installed before, which is
    // the bus itself.
    Transport(sim::SimBus& bus, Backend backend)
    {
        mCdev.Attach(bus);
        if (backend == Backend::Cdev)
            mInstalled.emplace(mTransport);
    }

private:
    // The order of these members matters. mTransport uses mCdev, and mInstalled comes last so that
    // it is destroyed first and the earlier interface is back before the transport goes.
    SimFireWireCdev mCdev;
    CdevFireWireAudio mTransport{mCdev, [this] { return mCdev.UnitNodes(); }};
    std::optional<ScopedFireWireAudio> mInstalled;
};

Traffic MixerFirstPass(Backend backend)
{
    VirtualClock clock;
    ScopedClock useClock(clock);
    sim::SimBus bus;
    ScopedFireWireAudio useBus(bus);
    SimUnit::Config config;
    config.persistent = false;
    config.trace = true;
    std::shared_ptr<SimUnit> unit = bus.Plug(config);
    Transport transport(bus, backend);

    kvAVC avc;
    AVCIO* io = new AVCIO(config.nodeId, unit->Guid());
    EXPECT_EQ(avc.Open(io), 0);
    // Drops the creator's reference. The mixer goes on using the link through `avc`, so Open has
    // to have taken a reference of its own.
    io->Release();
    MixMatrix mixer(&avc);
    CorvanePlugin plugin;
    // The hook refers to a local, so it has to be cleared before this function returns.
    MixMatrix::SetCurrentMixerHook([&mixer] { return &mixer; });
    // Leaves the traffic of opening the unit out, so the comparison covers the mixer's pass alone.
    unit->ClearTrace();
    mixer.Update(&plugin);
    MixMatrix::SetCurrentMixerHook(nullptr);
    return Describe(unit->Trace());
}

Traffic RateNegotiation(Backend backend)
{
    SimFixture sim(Scenario({[] {
        sim::SimScenario::Unit unit;
        unit.serial = 42;
        unit.rate = 44100;
        return unit;
    }()}));
    Transport transport(sim.Bus(), backend);
    // Created after the transport is in place, so that whatever it opens goes through the backend
    // under test.
    CorvaneHAL::Create();
    sim.ClearTraces();
    const uint64_t guid = sim.World().UnitGUID(0);
    const AudioDeviceID device = sim.World().AudioDevice(0);
    // The driver runs at 48 kHz: the first open moves the unit there, the second one finds it there.
    sim.World().Audio().SetRateSource(device, [] { return 48000.0; });
    Traffic traffic{"open " + std::to_string(CorvaneHAL::Instance()->Open(guid))};
    // From here the driver reports whatever the unit runs at. `device` is still valid, since going
    // from 44100 to 48000 stays in one band and keeps the audio device.
    sim.World().Audio().SetRateSource(device, [unit = sim.World().Unit(0)] { return double(unit->RateHz()); });
    traffic.push_back("open " + std::to_string(CorvaneHAL::Instance()->Open(guid)));
    // Comes before the accesses are read, so traffic made while shutting down is compared as well.
    CorvaneHAL::Destroy();
    for (const std::string& step : Steps(sim.Accesses()))
        traffic.push_back(step);
    return traffic;
}

// `withVendor` false: the boot loader's configuration ROM has no vendor entry, so sysfs shows no
// "vendor" attribute for it (drivers/firewire/core-device.c).
Traffic FullDownload(Backend backend, bool withVendor)
{
    VirtualClock clock;
    ScopedClock useClock(clock);
    std::string folder = (std::filesystem::temp_directory_path() / "corvane-parity-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return {"no scratch folder"};
    const uint64_t guid = sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042);
    char guidText[24] = {};
    // "0x" and sixteen digits take 18 characters, which fit the buffer with their terminating
    // zero.
    std::snprintf(guidText, sizeof guidText, "0x%016llx", static_cast<unsigned long long>(guid));

    sim::SimFireWireDevices simulated;
    std::shared_ptr<sim::SimBootLoader> loader;
    SimFireWireCdev cdev;
    std::string devnode;
    if (backend == Backend::Simulated) {
        loader = simulated.AddUnit(guid, folder, withVendor ? std::optional<uint32_t>(UnitIdentity::kVendorId) : std::nullopt);
    } else {
        loader = std::make_shared<sim::SimBootLoader>(guid, folder);
        devnode = cdev.AddTarget(MakeBootLoaderTarget(loader, 0xFFC1));
    }
    const std::optional<std::string> vendorText = withVendor ? std::optional<std::string>("0x0c0a7e") : std::nullopt;
    // Built for both backends but installed for Cdev alone; with Simulated, devnode stays empty
    // and the list goes unused. The lambda refers to locals that are declared earlier and so
    // outlive it.
    CdevFireWireDevices overCdev(cdev, [&] { return std::vector<FireWireNodeInfo>{{devnode, vendorText, guidText}}; });
    // The cast gives both branches the common base type, which the conditional needs to yield a
    // reference.
    ScopedFireWireDevices useDevices(backend == Backend::Simulated ? static_cast<FireWireDevices&>(simulated) : overCdev);
    sim::SimDriverControl drivers;
    ScopedDriverControl useDrivers(drivers);
    // Blocks no larger than one FireWire payload, as a unit offers them.
    loader->SetMaxBlockSizes({0x400, 0x800});
    CLog::log.Clear();

    Traffic traffic;
    {
        // The inner scope ends the downloader before the trace is read, so transfers made by its
        // destructor are included.
        MacDownloader downloader;
        const std::vector<uint8_t> image = sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, 0x01050000, 0x1900);
        traffic.push_back("open " + std::to_string(downloader.OpenAndAuthorize()));
        unsigned long version = 0;
        traffic.push_back("image " + std::to_string(downloader.OpenBcdFile(image.data(), long(image.size()), &version)));
        traffic.push_back("download " + std::to_string(downloader.DownloadBCDOver1394()));
    }
    for (const std::string& line : Describe(loader->Trace()))
        traffic.push_back(line);
    // Adds the outcome to the traffic: both loaders must also end up with the same firmware
    // version.
    traffic.push_back("firmware " + std::to_string(loader->FirmwareVersion()));
    CLog::log.Clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return traffic;
}

TEST(BackendParity, TheSameScenariosGiveTheUnitTheSameTrafficOverBothBackends)
{
    const int logMode = DebugLog::GetMode();
    DebugLog::SetMode(DebugLog::kOff);
    struct Scenario {
        const char* name;
        std::function<Traffic(Backend)> run;
        // Guards against two runs that fail alike and so compare equal. A download that cannot
        // make its scratch folder returns one line on both backends; the comparison passes, but 1
        // is below 20 and the test fails.
        size_t atLeast;   // transfers a scenario that ran at all makes
    };
    const Scenario scenarios[] = {
        {"mixer's first pass", MixerFirstPass, 10},
        {"unit manager's rate negotiation", RateNegotiation, 12},
        {"updater's full download", [](Backend backend) { return FullDownload(backend, true); }, 20},
        {"updater's full download to a boot loader without a vendor",
         [](Backend backend) { return FullDownload(backend, false); }, 20},
    };
    for (const Scenario& scenario : scenarios) {
        const Traffic simulated = scenario.run(Backend::Simulated);
        const Traffic cdev = scenario.run(Backend::Cdev);
        EXPECT_GE(simulated.size(), scenario.atLeast) << scenario.name;
        EXPECT_EQ(cdev, simulated) << scenario.name;
    }
    DebugLog::SetMode(logMode);
}

} // namespace
